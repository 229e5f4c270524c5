#pragma once

#include "RKMExport.h"

/// Reproducible uniform pseudo-random integers and doubles in [0, 1] from one of three interchangeable
/// sources chosen by a type. The generator owns its source and forwards to it; a seed gives the same
/// stream on every machine, whatever else the process draws. Types 0 and 1 mean no source: Rand and
/// Randmax give 0, GetType 0 and DoubleRand 0.0.
///
/// The sources derive from this class and are used through it, though each also works on its own.
class RKM_EXPORT RKMPolyUniformRandomGenerator
{
public:
  enum Type : int
  {
    TypeStd = 2,  ///< RKMPolyStdRandomGenerator: 15-bit integers (Randmax 32767).
    TypeLCG = 3,  ///< RKMPolyLCGRandomGenerator: 32-bit linear congruential.
    TypeAdvM = 4, ///< RKMPolyAdvMRandomGenerator: the minimal-standard generator of RKMMathTools::Rand.
  };

  /// Creates the source for type: none for 0 and 1, TypeLCG and TypeAdvM theirs, and the standard one
  /// for any other value.
  explicit RKMPolyUniformRandomGenerator(unsigned int seed = 0, Type type = TypeStd);
  virtual ~RKMPolyUniformRandomGenerator();
  /// The copy owns a copy of the source, which continues the same stream independently.
  RKMPolyUniformRandomGenerator(const RKMPolyUniformRandomGenerator &other);
  RKMPolyUniformRandomGenerator &operator=(const RKMPolyUniformRandomGenerator &other);

  /// Replaces the source when type names another source (types 0 and 1 keep the current one), then
  /// resets the source with seed and stores the seed.
  virtual void Reset(unsigned int seed, Type type);
  /// The next integer of the stream, in [0, Randmax()].
  virtual unsigned int Rand();
  virtual unsigned int Randmax();
  /// The source's type, 0 without a source.
  virtual Type GetType();

  /// The next double of the stream, in [0, 1]; each source builds it from its own integers.
  double DoubleRand() { return m_source ? m_source->ProtectedDoubleRand() : ProtectedDoubleRand(); }
  /// Advances the stream exactly as count calls of DoubleRand would, without making the doubles.
  void SkipDoubles(unsigned int count)
  {
    if (m_source)
      m_source->ProtectedSkipDoubles(count);
    else
      ProtectedSkipDoubles(count);
  }
  /// The seed of the last construction or Reset.
  unsigned int GetSeed() const { return m_seed; }

protected:
  struct NoSource
  {
  };
  /// For the sources themselves: a generator without a source of its own (a source that created one
  /// would recurse without end).
  RKMPolyUniformRandomGenerator(NoSource, unsigned int seed) : m_seed(seed) {}

  /// 0.0 here, the source's doubles in the sources.
  virtual double ProtectedDoubleRand();
  /// Nothing here; the sources step their state as ProtectedDoubleRand would.
  virtual void ProtectedSkipDoubles(unsigned int count);
  /// A copy of this source (null here).
  virtual RKMPolyUniformRandomGenerator *CloneSource() const;

  void SetSeed(unsigned int seed) { m_seed = seed; }

private:
  // The normal generator looks up the concrete source once a call to step it without virtual calls.
  friend class RKMPolyNormalRandomGenerator;

  static RKMPolyUniformRandomGenerator *CreateSource(unsigned int seed, Type type);
  /// The object that makes the doubles: the source this generator forwards to, or itself.
  RKMPolyUniformRandomGenerator &Source() { return m_source ? *m_source : *this; }

  RKMPolyUniformRandomGenerator *m_source = nullptr;
  unsigned int m_seed = 0;
};
