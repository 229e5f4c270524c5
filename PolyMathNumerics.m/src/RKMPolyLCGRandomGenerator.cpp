/*
 * Routes the generator interface to the stepping helpers Next, NextDouble and SkipTwoDoubles. The
 * seed is held both in m_state and by the base class.
 */
#include "RKMPolyLCGRandomGenerator.h"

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
  return NextDouble();
}

void RKMPolyLCGRandomGenerator::ProtectedSkipDoubles(unsigned int count)
{
  for (unsigned int i = 0; i < count / 2; ++i)
    SkipTwoDoubles();
  // An odd count's last double is skipped as two Next calls.
  if (count % 2)
  {
    Next();
    Next();
  }
}

RKMPolyUniformRandomGenerator *RKMPolyLCGRandomGenerator::CloneSource() const
{
  return new (std::nothrow) RKMPolyLCGRandomGenerator(*this);
}
