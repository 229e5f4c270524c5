#pragma once

#include <cstdint>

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
  // Draws through the concrete type, inlined, once the normal generator has checked it.
  friend class RKMPolyNormalRandomGenerator;

  unsigned int Next()
  {
    m_state = static_cast<std::uint32_t>(m_state) * 1664525u + 1013904223u;
    return m_state;
  }
  double NextDouble()
  {
    // The signed high part lies in [−0.5, 0.5 − 2^−32], shifted just above 0; the low 20 bits of the
    // second integer fill the mantissa below 2^−32. The sum stays within [0, 1].
    const double a = static_cast<std::int32_t>(Next()) * 0x1p-32 + 0.5000000000000001;
    const double b = (Next() & 0xFFFFFu) * 0x1p-52;
    return a + b;
  }
  /// Steps the state as two doubles would (four steps) in one affine map: a^4 and c·(a^3 + a^2 + a + 1)
  /// modulo 2^32.
  void SkipTwoDoubles() { m_state = static_cast<std::uint32_t>(m_state) * 0x0979E791u + 0xAAF95334u; }

  unsigned int m_state;
};
