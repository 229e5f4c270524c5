#pragma once

#include "RKMExport.h"

class RKMPolyUniformRandomGenerator;

/// Normally distributed doubles of mean μ and standard deviation σ drawn from a uniform generator that
/// the caller owns and keeps alive. Every Rand first draws two uniform doubles and discards them; the
/// polar and Box–Muller methods make two values per round and return the second on the next call.
///
/// Without a working source (Randmax 0), with a method other than the three, or when a rejection loop
/// fails 1000 rounds in a row (below 10^−500 for a working source), Rand returns μ and caches nothing.
class RKM_EXPORT RKMPolyNormalRandomGenerator
{
public:
  enum Type : int
  {
    TypePolar = 0,
    TypeBoxMuller = 1,
    TypeRatioOfUniforms = 2,
  };

  RKMPolyNormalRandomGenerator(double mu, double sigma, RKMPolyUniformRandomGenerator &uniform, Type method);

  double Rand();
  /// Resets the uniform generator with seed and its current type, and drops a cached value, so that a
  /// seed always gives the same stream.
  void Reset(unsigned int seed);
  /// The method.
  Type GetType() const { return m_method; }

private:
  /// The linear congruential source stepped inline.
  struct LCGDraws;

  /// One value by the method from the uniform doubles of u (the generic facade or a concrete source).
  /// Hidden: called within the library only, directly rather than through the symbol table.
  template <class Draws>
  __attribute__((visibility("hidden"))) double Draw(Draws &u);
  /// Whether a rejection loop about to start the given round (from 2) should give up.
  bool Stuck(int round) const;

  /// Rounds a rejection loop may take before it gives up.
  static constexpr int kMaxRounds = 1000;

  double m_mu;
  double m_sigma;
  Type m_method;
  RKMPolyUniformRandomGenerator *m_uniform;
  bool m_hasCached = false;
  double m_cached = 0.0;
};
