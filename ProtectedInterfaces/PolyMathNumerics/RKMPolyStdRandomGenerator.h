#pragma once

#include "RKMPolyUniformRandomGenerator.h"

/// 15-bit linear congruential generator of its own: state ← state·214013 + 2531011 (mod 2^32), Rand giving
/// bits 30 … 16 of the new state (Randmax 32767). Seed 1 gives 41, 18467, 6334, …; the state is the seed, at
/// creation and on Reset.
class RKM_EXPORT RKMPolyStdRandomGenerator final : public RKMPolyUniformRandomGenerator
{
public:
  explicit RKMPolyStdRandomGenerator(unsigned int seed);

  void Reset(unsigned int seed, Type type) override;
  unsigned int Rand() override;
  unsigned int Randmax() override;
  Type GetType() override { return TypeStd; }

protected:
  /// Doubles from three integers r1, r2, r3 as (r3 + (r2 + r1·k)·k)·k with k = 1/32768.
  double ProtectedDoubleRand() override;
  void ProtectedSkipDoubles(unsigned int count) override;
  RKMPolyUniformRandomGenerator *CloneSource() const override;

private:
  unsigned int Next();

  unsigned int m_state;
};
