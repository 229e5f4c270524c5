#pragma once

#include "RKMPolyUniformRandomGenerator.h"

/// 32-bit linear congruential source: state ← state·1664525 + 1013904223 (mod 2^32), returned; Randmax is
/// 4294967294. The state is the seed, at creation and on Reset.
class RKM_EXPORT RKMPolyLCGRandomGenerator final : public RKMPolyUniformRandomGenerator
{
public:
  explicit RKMPolyLCGRandomGenerator(unsigned int seed);

  void Reset(unsigned int seed, Type type) override;
  unsigned int Rand() override;
  unsigned int Randmax() override;
  Type GetType() override { return TypeLCG; }

protected:
  /// Doubles from two integers r1, r2 as int32(r1)·2^−32 + 0.5000000000000001 + (r2 AND 0xFFFFF)·2^−52.
  double ProtectedDoubleRand() override;
  void ProtectedSkipDoubles(unsigned int count) override;
  RKMPolyUniformRandomGenerator *CloneSource() const override;

private:
  unsigned int Next();

  unsigned int m_state;
};
