/*
 * Random generator whose state advances through RKMMathTools::Rand. Each double takes two
 * successive draws, and skipping a double discards exactly two, so a skipped stream stays in step
 * with a drawn one.
 */
#include "RKMPolyAdvMRandomGenerator.h"

#include <new>

#include "RKMMathTools.h"

RKMPolyAdvMRandomGenerator::RKMPolyAdvMRandomGenerator(unsigned int seed)
    : RKMPolyUniformRandomGenerator(NoSource(), seed), m_state(seed == 0 ? 42u : seed)
{
}

void RKMPolyAdvMRandomGenerator::Reset(unsigned int seed, Type)
{
  // Reset keeps a zero seed, whereas the constructor uses 42.
  m_state = seed;
  SetSeed(seed);
}

inline unsigned int RKMPolyAdvMRandomGenerator::Next()
{
  return RKMMathTools::Rand(m_state);
}

unsigned int RKMPolyAdvMRandomGenerator::Rand()
{
  return Next();
}

unsigned int RKMPolyAdvMRandomGenerator::Randmax()
{
  return 2147483647u;
}

double RKMPolyAdvMRandomGenerator::ProtectedDoubleRand()
{
  const double a = Next() * 0x1p-31;
  // These 20 low bits land below a's step of 2^-31, since b < 2^-32.
  const double b = (Next() & 0xFFFFFu) * 0x1p-52;
  return a + b;
}

void RKMPolyAdvMRandomGenerator::ProtectedSkipDoubles(unsigned int count)
{
  for (unsigned int i = 0; i < count; ++i)
    for (int k = 0; k < 2; ++k)
      Next();
}

RKMPolyUniformRandomGenerator *RKMPolyAdvMRandomGenerator::CloneSource() const
{
  return new (std::nothrow) RKMPolyAdvMRandomGenerator(*this);
}
