#include "RKMMath3x3SymMatrix.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{
constexpr int kMaxSweeps = 16;
constexpr std::uint64_t kMagnitudeBits = 0x7FFFFFFFFFFFFFFFull;
// Bits of 2^512: an entry at least this large has a square that overflows.
constexpr std::uint64_t kTooLargeBits = std::uint64_t(1023 + 512) << 52;

std::uint64_t Bits(double v)
{
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

double FromBits(std::uint64_t b)
{
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// One Jacobi rotation in the plane (P, Q): app, aqq, apq are the entries of that plane, arp and arq those
// joining it to the third index; each off-diagonal value comes with its square (apq2, ...). v[k] is the
// k-th column of the accumulated rotation.
//
// With d = aqq − app the angle φ has tan 2φ = 2·apq / d. With r = √(d² + 4apq²) and u = |d| + r,
// t = tan φ = 2·apq·sign(d) / u is the smaller root of t² + (d/apq)·t − 1 = 0, and 1 + t² = 2r/u: cos²φ =
// u / 2r comes from a division beside that of t, where 1 / (1 + t²) would need one after it.
//
// The squares are carried because the next rotation's r needs only the square of its apq, which is
// cos²φ·w² here (w the value before the factor cos φ): the square root giving cos φ then runs beside the
// next rotation instead of ahead of it. The vectors are turned in the form v + s·(...) with
// τ = tan(φ/2) = s / (1 + c): the small late rotations then add rounding errors in proportion to s
// rather than to 1, which halves the loss of orthogonality.
//
// An off-diagonal value within the tolerance is taken as zero: the rotation is then the identity
// exactly, and r = 1 only keeps 0/0 out of the unused quotients.
template <int P, int Q>
inline void Rotate(double &app, double &aqq, double &apq, double &apq2, double &arp, double &arp2, double &arq,
                   double &arq2, double (&v)[3][3], double tol2)
{
  const bool turn = apq2 > tol2;
  const double d = aqq - app;
  const double r = turn ? std::sqrt(d * d + 4.0 * apq2) : 1.0;
  const double u = std::fabs(d) + r;
  const double t = turn ? 2.0 * apq / std::copysign(u, d) : 0.0;
  const double c2 = turn ? u / (2.0 * r) : 1.0;
  const double c = std::sqrt(c2);
  const double s = t * c;
  const double tau = s / (1.0 + c);
  const double ta = t * apq;
  app -= ta;
  aqq += ta;
  apq = 0.0;
  apq2 = 0.0;
  const double wp = arp - t * arq, wq = t * arp + arq;
  arp = c * wp;
  arq = c * wq;
  arp2 = c2 * (wp * wp);
  arq2 = c2 * (wq * wq);
  for (int i = 0; i < 3; ++i)
  {
    const double vp = v[P][i], vq = v[Q][i];
    v[P][i] = vp - s * (vq + tau * vp);
    v[Q][i] = vq + s * (vp - tau * vq);
  }
}

unsigned char Settled(double q01, double q02, double q12, double tol2)
{
  return std::fmax(q01, std::fmax(q02, q12)) <= tol2;
}
} // namespace

HRESULT RKMMath3x3SymMatrix::EigenVectors(int &count, double values[3], unsigned char simple[3],
                                          RKMMathVector vectors[3], unsigned char &accurate) const
{
  // Magnitudes compare as integers, NaN above infinity above every finite value: one maximum finds the
  // largest entry and rejects the input that cannot be decomposed.
  std::uint64_t largest = 0;
  for (int i = 0; i < 6; ++i)
  {
    const std::uint64_t b = Bits(m[i]) & kMagnitudeBits;
    largest = b > largest ? b : largest;
  }
  if (largest >= kTooLargeBits)
  {
    count = 0;
    accurate = 0;
    for (int i = 0; i < 3; ++i)
    {
      values[i] = 0.0;
      simple[i] = 0;
      vectors[i] = RKMMathVector(i == 0, i == 1, i == 2);
    }
    return E_INVALIDARG;
  }

  // With the largest entry's biased exponent e (0 for subnormals and zero), 2^(1022−e) brings it into
  // [0.5, 1) (or [2⁻⁵², 1) from a subnormal), and 2^(e−1022) brings the eigenvalues back. Both are normal
  // for e ≤ 1534, so the scaling is exact but for entries over 2¹⁰²⁰ times smaller than the largest.
  const std::uint64_t e = largest >> 52;
  const double scale = FromBits((2045 - e) << 52);
  const double unscale = FromBits((e + 1) << 52);
  const double tol = DBL_EPSILON * (FromBits(largest) * scale);

  double d0 = m[0] * scale, d1 = m[2] * scale, d2 = m[5] * scale;
  double o01 = m[1] * scale, o02 = m[3] * scale, o12 = m[4] * scale;
  double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The largest scaled entry is at least 2⁻⁵², so tol² is a normal number (or 0 for the zero matrix).
  const double tol2 = tol * tol;
  double q01 = o01 * o01, q02 = o02 * o02, q12 = o12 * o12;
  // Convergence is checked after every rotation: the last sweep often needs only one or two.
  accurate = Settled(q01, q02, q12, tol2);
  for (int sweep = 0; sweep < kMaxSweeps && !accurate; ++sweep)
  {
    Rotate<0, 1>(d0, d1, o01, q01, o02, q02, o12, q12, v, tol2);
    if ((accurate = Settled(q01, q02, q12, tol2)))
      break;
    Rotate<0, 2>(d0, d2, o02, q02, o01, q01, o12, q12, v, tol2);
    if ((accurate = Settled(q01, q02, q12, tol2)))
      break;
    Rotate<1, 2>(d1, d2, o12, q12, o01, q01, o02, q02, v, tol2);
    accurate = Settled(q01, q02, q12, tol2);
  }

  // Sorting permutes the columns of a rotation; an odd permutation is undone in handedness by turning
  // the last vector round.
  const double lambda[3] = {d0, d1, d2};
  int i0 = 0, i1 = 1, i2 = 2;
  bool odd = false;
  if (lambda[i0] < lambda[i1])
  {
    std::swap(i0, i1);
    odd = !odd;
  }
  if (lambda[i1] < lambda[i2])
  {
    std::swap(i1, i2);
    odd = !odd;
  }
  if (lambda[i0] < lambda[i1])
  {
    std::swap(i0, i1);
    odd = !odd;
  }
  const double l0 = lambda[i0], l1 = lambda[i1], l2 = lambda[i2];
  const double flip = odd ? -1.0 : 1.0;
  values[0] = l0 * unscale;
  values[1] = l1 * unscale;
  values[2] = l2 * unscale;
  vectors[0] = RKMMathVector(v[i0][0], v[i0][1], v[i0][2]);
  vectors[1] = RKMMathVector(v[i1][0], v[i1][1], v[i1][2]);
  vectors[2] = RKMMathVector(flip * v[i2][0], flip * v[i2][1], flip * v[i2][2]);

  const double same = RKMMath3x3SymMatrix::kEigenValueTolerance * std::fmax(std::fabs(l0), std::fabs(l2));
  const bool apart01 = l0 - l1 > same, apart12 = l1 - l2 > same;
  count = 1 + apart01 + apart12;
  simple[0] = apart01;
  simple[1] = apart01 && apart12;
  simple[2] = apart12;
  return S_OK;
}
