#include "RKMMathTools.h"

#include <cstdint>

unsigned int RKMMathTools::Rand(unsigned int &state)
{
  constexpr std::uint32_t m = 2147483647u;
  // 2^32 − 1 = 2m + 1, so two subtractions reduce any 32-bit state modulo m.
  std::uint32_t s = state;
  if (s >= m)
    s -= m;
  if (s >= m)
    s -= m;
  if (s == 0)
    s = 42;
  // p mod (2^31 − 1) by folding the high bits onto the low ones: p < 2^47, so one fold leaves a value
  // below 2m, and one subtraction finishes.
  const std::uint64_t p = static_cast<std::uint64_t>(s) * 48271u;
  std::uint64_t r = (p & m) + (p >> 31);
  if (r >= m)
    r -= m;
  state = static_cast<unsigned int>(r);
  return state;
}
