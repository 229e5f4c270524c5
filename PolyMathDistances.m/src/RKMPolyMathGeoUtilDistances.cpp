/*
 * Computes squared distances from a point to the line through two points or to the plane through
 * three, and cosines of angles between directions and vectors. Planes that are nearly flat fall
 * back to a line, and zero-length vectors give a cosine of 1.
 */
#include "RKMMathDirection.h"
#include "RKMMathPoint.h"
#include "RKMPolyDistanceKernel.h"
#include "RKMPolyMathGeoUtil.h"

#include <algorithm>

namespace
{
// Rounding can push a dot product of unit vectors just past ±1, for example to 1.0000000002;
// clamping keeps the result a valid cosine.
double ClampCosine(double c) { return std::max(-1.0, std::min(1.0, c)); }
} // namespace

double RKMPolyMathGeoUtil::ComputeSquareDistance(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &p)
{
  const RKMMathVector u = b - a, w = p - a;
  // L is zero when a equals b, and the distance is then to a itself.
  const double L = u * u;
  // |w × u|²/|u|² rather than |w − (w·u/|u|²)·u|²: no cancellation when p is near the line.
  return L > 0.0 ? (w ^ u).SquareNorm() / L : w.SquareNorm();
}

double RKMPolyMathGeoUtil::ComputeSquareDistance(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                                 const RKMMathPoint &p)
{
  const RKMMathVector e0 = b - a, e1 = c - a;
  const RKMMathVector n = e0 ^ e1;
  const double nn = n * n;
  // |n|² / (|e0|²·|e1|²) is the squared sine of the angle at a, so the plane is used only when
  // that exceeds kFlat.
  if (nn > RKMPolyDistanceKernel::kFlat * (e0 * e0) * (e1 * e1))
  {
    const double delta = (p - a) * n;
    return delta * delta / nn;
  }
  // Collinear: the line through the two farthest apart of them.
  const double l0 = e0 * e0, l1 = e1 * e1, l2 = (c - b).SquareNorm();
  if (l0 >= l1 && l0 >= l2)
    return ComputeSquareDistance(a, b, p);
  return l1 >= l2 ? ComputeSquareDistance(a, c, p) : ComputeSquareDistance(b, c, p);
}

double RKMPolyMathGeoUtil::ComputeCosineOfAngleBetweenVectors(const RKMMathDirection &u, const RKMMathDirection &v)
{
  return ClampCosine(u * v);
}

double RKMPolyMathGeoUtil::ComputeCosineOfAngleBetweenVectors(const RKMMathDirection &u, const RKMMathVector &v)
{
  const double lv = v.Norm();
  // A zero v has no direction, and it counts as aligned.
  return lv > 0.0 ? ClampCosine((u * v) / lv) : 1.0;
}

double RKMPolyMathGeoUtil::ComputeCosineOfAngleBetweenVectors(const RKMMathVector &u, const RKMMathVector &v)
{
  const double lu = u.Norm(), lv = v.Norm();
  return lu > 0.0 && lv > 0.0 ? ClampCosine(((u / lu) * (v / lv))) : 1.0;
}
