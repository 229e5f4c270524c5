/*
 * Wraps a polymorphic source generator chosen by a type tag and forwards integer draws and type
 * queries to it, giving 0 when there is no source. The facade owns its source: copies clone it
 * through CloneSource, and the destructor deletes it. Reset reseeds in place, and replaces the
 * source only when another concrete kind is asked for. The base versions of the protected double
 * hooks produce nothing, so concrete sources must override them to give doubles.
 */
#include "RKMPolyUniformRandomGenerator.h"

#include <new>

#include "RKMPolyAdvMRandomGenerator.h"
#include "RKMPolyLCGRandomGenerator.h"
#include "RKMPolyStdRandomGenerator.h"

// Types 0 and 1 give no source, and any unknown value falls back to the Std generator. Allocation
// is nothrow, so a failed allocation also leaves no source.
RKMPolyUniformRandomGenerator *RKMPolyUniformRandomGenerator::CreateSource(unsigned int seed, Type type)
{
  switch (static_cast<int>(type))
  {
  case 0:
  case 1:
    return nullptr;
  case TypeLCG:
    return new (std::nothrow) RKMPolyLCGRandomGenerator(seed);
  case TypeAdvM:
    return new (std::nothrow) RKMPolyAdvMRandomGenerator(seed);
  default:
    return new (std::nothrow) RKMPolyStdRandomGenerator(seed);
  }
}

RKMPolyUniformRandomGenerator::RKMPolyUniformRandomGenerator(unsigned int seed, Type type)
    : m_source(CreateSource(seed, type)), m_seed(seed)
{
}

RKMPolyUniformRandomGenerator::~RKMPolyUniformRandomGenerator()
{
  delete m_source;
}

RKMPolyUniformRandomGenerator::RKMPolyUniformRandomGenerator(const RKMPolyUniformRandomGenerator &other)
    : m_source(other.m_source ? other.m_source->CloneSource() : nullptr), m_seed(other.m_seed)
{
}

// The clone is made before the old source is deleted. If cloning fails, this object ends up with
// no source rather than a dangling one.
RKMPolyUniformRandomGenerator &RKMPolyUniformRandomGenerator::operator=(const RKMPolyUniformRandomGenerator &other)
{
  if (this != &other)
  {
    RKMPolyUniformRandomGenerator *source = other.m_source ? other.m_source->CloneSource() : nullptr;
    delete m_source;
    m_source = source;
    m_seed = other.m_seed;
  }
  return *this;
}

void RKMPolyUniformRandomGenerator::Reset(unsigned int seed, Type type)
{
  const int t = static_cast<int>(type);
  // Types 0 and 1 keep whatever source exists and only reseed it. For example, an unknown type on
  // a source that is already Std keeps that object.
  if (t != 0 && t != 1)
  {
    const Type wanted = t == TypeLCG || t == TypeAdvM ? type : TypeStd;
    if (GetType() != wanted)
    {
      delete m_source;
      m_source = CreateSource(seed, wanted);
    }
  }
  if (m_source)
    m_source->Reset(seed, type);
  m_seed = seed;
}

unsigned int RKMPolyUniformRandomGenerator::Rand()
{
  return m_source ? m_source->Rand() : 0u;
}

unsigned int RKMPolyUniformRandomGenerator::Randmax()
{
  return m_source ? m_source->Randmax() : 0u;
}

RKMPolyUniformRandomGenerator::Type RKMPolyUniformRandomGenerator::GetType()
{
  // With no source, the reported type is 0, the same as the tags that create none.
  return m_source ? m_source->GetType() : static_cast<Type>(0);
}

// The base class yields 0.0 and skips nothing.
double RKMPolyUniformRandomGenerator::ProtectedDoubleRand()
{
  return 0.0;
}

void RKMPolyUniformRandomGenerator::ProtectedSkipDoubles(unsigned int)
{
}

RKMPolyUniformRandomGenerator *RKMPolyUniformRandomGenerator::CloneSource() const
{
  return nullptr;
}
