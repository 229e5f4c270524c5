#include "RKMPolyFitPlaneToPointsOper.h"

#include <cmath>

#include "RKMMath3x3SymMatrix.h"
#include "RKMMathPlane.h"
#include "RKMMathPoint.h"
#include "RKMTolerance.h"

namespace
{
/// Two doubles operated on lane by lane, in one vector register where the target has them (a GCC and
/// Clang extension): the sums of two points at a time, where scalar code would need twice the
/// instructions for the same loads.
typedef double Lanes __attribute__((vector_size(16)));

/// Sums of the products of the deviations from c, in the order xx, xy, yy, xz, yz, zz, of the points
/// as seen through at (the identity on the direct path, an exact scaling otherwise), each deviation
/// multiplied by 2^shift.
template <class At>
RKMMath3x3SymMatrix Covariance(const RKMMathPoint *p, int count, const RKMMathPoint &c, const At &at, int shift)
{
  double xx = 0, xy = 0, yy = 0, xz = 0, yz = 0, zz = 0;
  for (int i = 0; i < count; ++i)
  {
    RKMMathVector d = at(p[i]) - c;
    if (shift != 0)
      d = RKMMathVector(std::ldexp(d.x, shift), std::ldexp(d.y, shift), std::ldexp(d.z, shift));
    xx += d.x * d.x;
    xy += d.x * d.y;
    yy += d.y * d.y;
    xz += d.x * d.z;
    yz += d.y * d.z;
    zz += d.z * d.z;
  }
  return RKMMath3x3SymMatrix(xx, xy, yy, xz, yz, zz);
}

template <class At> RKMMathPoint Centroid(const RKMMathPoint *p, int count, const At &at)
{
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < count; ++i)
  {
    const RKMMathPoint q = at(p[i]);
    x += q.x;
    y += q.y;
    z += q.z;
  }
  return {x / count, y / count, z / count};
}

bool Finite(const RKMMathPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

double Largest(const RKMMathVector &v) { return std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))); }

/// The centroid and covariance of points whose direct sums overflow or underflow: the coordinates
/// are brought below 2 by a power of two, the deviations to about 1 by another, both exact (but for
/// coordinates far below the largest, which matter as little as their rounding). false for a
/// non-finite point or points all equal.
bool ScaledMoments(const RKMMathPoint *p, int count, RKMMathPoint &centroid, RKMMath3x3SymMatrix &covariance)
{
  double m = 0.0;
  for (int i = 0; i < count; ++i)
  {
    if (!Finite(p[i]))
      return false;
    m = std::fmax(m, Largest(p[i].AsVector()));
  }
  if (m == 0.0)
    return false;
  // ldexp rather than a factor: 2^-exponent itself overflows when m is subnormal.
  const int exponent = std::ilogb(m);
  const auto at = [exponent](const RKMMathPoint &q)
  { return RKMMathPoint(std::ldexp(q.x, -exponent), std::ldexp(q.y, -exponent), std::ldexp(q.z, -exponent)); };
  const RKMMathPoint c = Centroid(p, count, at);
  double spread = 0.0;
  for (int i = 0; i < count; ++i)
    spread = std::fmax(spread, Largest(at(p[i]) - c));
  if (spread == 0.0)
    return false;
  covariance = Covariance(p, count, c, at, -std::ilogb(spread));
  centroid = RKMMathPoint(std::ldexp(c.x, exponent), std::ldexp(c.y, exponent), std::ldexp(c.z, exponent));
  return true;
}

/// Unit vectors u, v, n, right-handed, with n close to the eigenvector of a's smallest eigenvalue; false
/// when a has no such direction to offer. The adjugate of a is Σ λⱼλₖ·vᵢvᵢᵀ over the three eigenpairs
/// ({i, j, k} = {0, 1, 2}), so its largest row leans to the smallest eigenvalue's vector by the ratio
/// λ₂/λ₁ of the two smallest, and one more product with it squares that lean: a step of inverse
/// iteration without solving anything. a is scaled by its trace first, so that the products neither
/// overflow nor underflow for any plane worth fitting; the square norms are checked against the
/// normal range before a reciprocal square root is taken of them.
bool ApproximateFrame(const RKMMath3x3SymMatrix &a, RKMMathVector frame[3])
{
  constexpr double kSmallest = 0x1p-960;
  const double trace = a(0, 0) + a(1, 1) + a(2, 2);
  if (!(trace > 0.0))
    return false;
  const double k = 1.0 / trace;
  const RKMMathVector r0(a(0, 0) * k, a(0, 1) * k, a(0, 2) * k), r1(a(0, 1) * k, a(1, 1) * k, a(1, 2) * k),
      r2(a(0, 2) * k, a(1, 2) * k, a(2, 2) * k);
  // The rows of the adjugate of a symmetric matrix are the cross products of its other two rows.
  const RKMMathVector c0 = r1 ^ r2, c1 = r2 ^ r0, c2 = r0 ^ r1;
  const double q0 = c0.SquareNorm(), q1 = c1.SquareNorm(), q2 = c2.SquareNorm();
  const double q = std::fmax(q0, std::fmax(q1, q2));
  if (!(q > kSmallest))
    return false;
  const RKMMathVector first = (q == q0 ? c0 : (q == q1 ? c1 : c2)) * (1.0 / std::sqrt(q));
  RKMMathVector n(c0 * first, c1 * first, c2 * first);
  const double nn = n.SquareNorm();
  n = nn > kSmallest ? n * (1.0 / std::sqrt(nn)) : first;
  // As CompleteBasis, with n already of unit length: |v| ≥ 0.6, and u = v × n is then of unit length.
  RKMMathVector v = std::fabs(n.x) <= 0.8 ? RKMMathVector(0.0, n.z, -n.y) : RKMMathVector(-n.z, 0.0, n.x);
  v = v * (1.0 / std::sqrt(v.SquareNorm()));
  frame[0] = v ^ n;
  frame[1] = v;
  frame[2] = n;
  return true;
}
} // namespace

HRESULT RKMPolyFitPlaneToPointsOper::Fit(const RKMMathPoint *points, int count, RKMMathPlane &plane)
{
  if (!points || count < 3)
    return E_FAIL;
  // Direct path: one pass of sums shifted to the first point, whose deviations are of the set's size
  // rather than its distance from the origin, so that removing the mean afterwards cancels little.
  // Its sums are trusted when the centroid is finite and the covariance's trace lies where no
  // product overflowed, none that matters underflowed, and the eigen-solver accepts every entry (it
  // refuses magnitudes of 2^512 and more); anything else, non-finite points included, goes the
  // scaled way.
  const RKMMathPoint &first = points[0];
  Lanes sx = {0, 0}, sy = {0, 0}, sz = {0, 0}, xx = {0, 0}, xy = {0, 0}, yy = {0, 0}, xz = {0, 0}, yz = {0, 0},
        zz = {0, 0};
  const Lanes fx = {first.x, first.x}, fy = {first.y, first.y}, fz = {first.z, first.z};
  // Two points a step, one in each lane; an odd count pairs the last point with the first, whose
  // deviations are zero and add nothing.
  for (int i = 0; i < count; i += 2)
  {
    const RKMMathPoint &a = points[i], &b = points[i + 1 < count ? i + 1 : 0];
    const Lanes dx = Lanes{a.x, b.x} - fx, dy = Lanes{a.y, b.y} - fy, dz = Lanes{a.z, b.z} - fz;
    sx += dx;
    sy += dy;
    sz += dz;
    xx += dx * dx;
    xy += dx * dy;
    yy += dy * dy;
    xz += dx * dz;
    yz += dy * dz;
    zz += dz * dz;
  }
  const double Sx = sx[0] + sx[1], Sy = sy[0] + sy[1], Sz = sz[0] + sz[1];
  const double mx = Sx / count, my = Sy / count, mz = Sz / count;
  RKMMathPoint centroid(first.x + mx, first.y + my, first.z + mz);
  // Σ(d − m)(e − m') = Σde − Σd·m'.
  RKMMath3x3SymMatrix covariance(xx[0] + xx[1] - Sx * mx, xy[0] + xy[1] - Sx * my, yy[0] + yy[1] - Sy * my,
                                 xz[0] + xz[1] - Sx * mz, yz[0] + yz[1] - Sy * mz, zz[0] + zz[1] - Sz * mz);
  const double trace = covariance(0, 0) + covariance(1, 1) + covariance(2, 2);
  if (!(Finite(centroid) && trace >= 0x1p-900 && trace <= 0x1p500) &&
      !ScaledMoments(points, count, centroid, covariance))
    return E_FAIL;

  // The Jacobi solver needs three or four sweeps on a general matrix but only one when the normal
  // is already nearly an axis: the covariance is turned into the frame (u, v, n) of an approximate
  // normal n first, a rotation that leaves the eigenvalues and the decisions on them as they were
  // (to rounding), and the eigenvectors are turned back.
  RKMMathVector frame[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (ApproximateFrame(covariance, frame))
  {
    const RKMMathVector au = covariance * frame[0], av = covariance * frame[1], an = covariance * frame[2];
    covariance =
        RKMMath3x3SymMatrix(frame[0] * au, frame[0] * av, frame[1] * av, frame[0] * an, frame[1] * an, frame[2] * an);
  }
  int distinct = 0;
  double values[3];
  unsigned char simple[3], accurate = 0;
  RKMMathVector turned[3], vectors[3];
  if (FAILED(covariance.EigenVectors(distinct, values, simple, turned, accurate)) || !accurate)
    return E_FAIL;
  for (int i = 0; i < 3; ++i)
    vectors[i] = frame[0] * turned[i].x + frame[1] * turned[i].y + frame[2] * turned[i].z;
  // The normal is the direction of least spread, and it must be alone there: a repeated smallest
  // value leaves it free in a plane (collinear points, or spread alike in every direction). The
  // second value must also stand clearly above zero, in the solver's own sense of equal values.
  if (distinct < 2 || !simple[2] || !(values[1] > RKMMath3x3SymMatrix::kEigenValueTolerance * values[0]))
    return E_FAIL;
  const double smallLength = RKMGetDefaultTolerance().GetSmallLength();
  if (!((vectors[0] ^ vectors[1]).SquareNorm() > smallLength * smallLength))
    return E_FAIL;
  plane.SetOrigin(centroid);
  plane.SetDirections(vectors[0], vectors[1]);
  return S_OK;
}
