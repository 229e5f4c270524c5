#pragma once

#include "RKMExport.h"

/// Small numeric services of the platform layer.
class RKM_EXPORT RKMMathTools
{
public:
  /// One step of the minimal-standard generator: state ← 48271·state mod (2^31 − 1), computed in 64
  /// bits, and returned (in 1 … 2^31 − 2). A state ≡ 0 (mod 2^31 − 1), the generator's fixed point, is
  /// taken as 42 first, so that every seed gives a live stream. Otherwise the stream is that of
  /// std::minstd_rand seeded with the same value.
  static unsigned int Rand(unsigned int &state);
};
