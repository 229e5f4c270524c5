#pragma once

#include "RKMPolyUniformRandomGenerator.h"

/// Minimal-standard source (RKMMathTools::Rand); Randmax is 2147483647. The state is the seed, or 42 for seed
/// 0 at creation; Reset stores the seed unchanged (a state 0 is taken as 42 by RKMMathTools::Rand, so the
/// stream is the same).
class RKM_EXPORT RKMPolyAdvMRandomGenerator final : public RKMPolyUniformRandomGenerator
{
public:
  explicit RKMPolyAdvMRandomGenerator(unsigned int seed);

  void Reset(unsigned int seed, Type type) override;
  unsigned int Rand() override;
  unsigned int Randmax() override;
  Type GetType() override { return TypeAdvM; }

protected:
  /// Doubles from two integers r1, r2 as r1·2^−31 + (r2 AND 0xFFFFF)·2^−52.
  double ProtectedDoubleRand() override;
  void ProtectedSkipDoubles(unsigned int count) override;
  RKMPolyUniformRandomGenerator *CloneSource() const override;

private:
  unsigned int Next();

  unsigned int m_state;
};
