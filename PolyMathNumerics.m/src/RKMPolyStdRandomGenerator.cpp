#include "RKMPolyStdRandomGenerator.h"

#include <new>

RKMPolyStdRandomGenerator::RKMPolyStdRandomGenerator(unsigned int seed)
    : RKMPolyUniformRandomGenerator(NoSource(), seed), m_state(seed)
{
}

void RKMPolyStdRandomGenerator::Reset(unsigned int seed, Type)
{
  m_state = seed;
  SetSeed(seed);
}

inline unsigned int RKMPolyStdRandomGenerator::Next()
{
  // Unsigned arithmetic wraps modulo 2^32; the top bit of the state is dropped so that the values stay
  // within the 15 bits Randmax promises.
  m_state = m_state * 214013u + 2531011u;
  return (m_state >> 16) & 0x7FFFu;
}

unsigned int RKMPolyStdRandomGenerator::Rand()
{
  return Next();
}

unsigned int RKMPolyStdRandomGenerator::Randmax()
{
  return 32767u;
}

double RKMPolyStdRandomGenerator::ProtectedDoubleRand()
{
  constexpr double k = 1.0 / 32768.0;
  double x;
  // With 15-bit integers x stays below 1 and the loop runs once; it guards the [0, 1] promise.
  do
  {
    const double r1 = Next(), r2 = Next(), r3 = Next();
    x = (r3 + (r2 + r1 * k) * k) * k;
  } while (x > 1.0);
  return x;
}

void RKMPolyStdRandomGenerator::ProtectedSkipDoubles(unsigned int count)
{
  // Three integers a double: the rejection loop never repeats with 15-bit integers.
  for (unsigned int i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k)
      Next();
}

RKMPolyUniformRandomGenerator *RKMPolyStdRandomGenerator::CloneSource() const
{
  return new (std::nothrow) RKMPolyStdRandomGenerator(*this);
}
