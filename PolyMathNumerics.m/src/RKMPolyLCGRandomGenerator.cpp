#include "RKMPolyLCGRandomGenerator.h"

#include <cstdint>
#include <new>

RKMPolyLCGRandomGenerator::RKMPolyLCGRandomGenerator(unsigned int seed)
    : RKMPolyUniformRandomGenerator(NoSource(), seed), m_state(seed)
{
}

void RKMPolyLCGRandomGenerator::Reset(unsigned int seed, Type)
{
  m_state = seed;
  SetSeed(seed);
}

inline unsigned int RKMPolyLCGRandomGenerator::Next()
{
  const std::uint32_t s = static_cast<std::uint32_t>(m_state) * 1664525u + 1013904223u;
  m_state = s;
  return s;
}

unsigned int RKMPolyLCGRandomGenerator::Rand()
{
  return Next();
}

unsigned int RKMPolyLCGRandomGenerator::Randmax()
{
  return 4294967294u;
}

double RKMPolyLCGRandomGenerator::ProtectedDoubleRand()
{
  // The signed high part lies in [−0.5, 0.5 − 2^−32], shifted just above 0; the low 20 bits of the
  // second integer fill the mantissa below 2^−32. The sum stays within [0, 1].
  const double a = static_cast<std::int32_t>(Next()) * 0x1p-32 + 0.5000000000000001;
  const double b = (Next() & 0xFFFFFu) * 0x1p-52;
  return a + b;
}

void RKMPolyLCGRandomGenerator::ProtectedSkipDoubles(unsigned int count)
{
  for (unsigned int i = 0; i < count; ++i)
    for (int k = 0; k < 2; ++k)
      Next();
}

RKMPolyUniformRandomGenerator *RKMPolyLCGRandomGenerator::CloneSource() const
{
  return new (std::nothrow) RKMPolyLCGRandomGenerator(*this);
}
