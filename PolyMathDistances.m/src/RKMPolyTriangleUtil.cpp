/*
 * Triangle and polygon measurements: projection to a coordinate plane, bar lengths, height,
 * cosines and angles, dihedral angles, polygon area and normal orientation tests. Lengths, height
 * and cosines go through RKMPolyBarLengths, and normals and areas through
 * RKMPolyScaledDifferences. Both form vectors on differences from one vertex, scaled by a common
 * power of two, so far or huge coordinates neither overflow nor cancel. Returned sizes are scaled
 * back with ldexp. Non-finite input gives NaN or +∞ lengths and areas, and zero normals.
 */
#include "RKMPolyTriangleUtil.h"

#include <cmath>
#include <limits>

#include "RKMMathConstants.h"
#include "RKMMathPoint.h"
#include "RKMMathPoint2D.h"
#include "RKMMathSetOfPoints.h"
#include "RKMPolyComputeTriangleArea.h"
#include "RKMPolyExactPredicates.h"
#include "RKMPolyScaledDifferences.h"

namespace
{
/// (p − r) × (q − r) scaled by a positive power of two (only its direction is meaningful); the zero
/// vector when every vertex coincides or one is not finite.
RKMMathVector ScaledNormal(const RKMMathPoint &p, const RKMMathPoint &q, const RKMMathPoint &r)
{
  RKMPolyScaledDifferences s;
  const RKMMathPoint others[2] = {p, q};
  // Coincident vertices and non-finite ones both yield the zero vector, which later tests read as
  // sign 0.
  if (s.Choose(r, others, 2) != RKMPolyScaledDifferences::Moderate)
    return {};
  return s.Diff(p, r) ^ s.Diff(q, r);
}

// NaN compares false both ways and gives 0.
int Sign(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

/// The axis (0, 1, 2) of the largest component magnitude: y over x only when strictly larger, z over
/// the winner likewise.
int DominantAxis(const RKMMathVector &n)
{
  // Example: (1, −1, 0.5) gives axis 0, since |y| only ties |x|; (0, 2, −3) gives axis 2.
  int axis = 0;
  if (std::fabs(n.y) > std::fabs(n.x))
    axis = 1;
  if (std::fabs(n.z) > std::fabs(n[axis]))
    axis = 2;
  return axis;
}
} // namespace

int RKMPolyTriangleUtil::GetProjectionDirTo2D(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c)
{
  return RKMPolyGetMainTriangleDirection(a, b, c);
}

int RKMPolyTriangleUtil::GetProjectionDirTo2D(const RKMMathVector &v) { return RKMPolyGetMainAxisDirection(v); }

HRESULT RKMPolyTriangleUtil::ProjectPointTo2D(const RKMMathPoint &p, int code, RKMMathPoint2D &q)
{
  return RKMPolyProjectOntoCartesianPlane(code, p, q);
}

int RKMPolyTriangleUtil::ProjectTriangleTo2D(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                             RKMMathPoint2D &a2, RKMMathPoint2D &b2, RKMMathPoint2D &c2)
{
  // The code is chosen once from the whole triangle and applied to each vertex, so the three 2D
  // points share one frame.
  const int code = RKMPolyGetMainTriangleDirection(a, b, c);
  RKMPolyProjectOntoCartesianPlane(code, a, a2);
  RKMPolyProjectOntoCartesianPlane(code, b, b2);
  RKMPolyProjectOntoCartesianPlane(code, c, c2);
  return code;
}

double RKMPolyTriangleUtil::GetTriangleArea(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c)
{
  return RKMPolyComputeTriangleArea(a, b, c);
}

int RKMPolyTriangleUtil::GetBarLengthsAndHeightAndCosines(const RKMMathPoint &a, const RKMMathPoint &b,
                                                          const RKMMathPoint &c, double &L0, double &L1, double &L2,
                                                          double &h, double &cosA, double &cosB, double &cosC)
{
  const RKMPolyBarLengths bars(a, b, c);
  L0 = bars.L[0];
  L1 = bars.L[1];
  L2 = bars.L[2];
  h = bars.Height();
  double *const cosines[3] = {&cosA, &cosB, &cosC};
  // A cosine that cannot be formed, from a null bar or non-finite input, is reported as 0.
  for (int i = 0; i < 3; ++i)
    if (!bars.Cosine(i, *cosines[i]))
      *cosines[i] = 0.0;
  // The scaled lengths order the bars even where the lengths themselves overflow to the same +∞.
  int opposite = 0;
  // The result is the vertex opposite the longest bar: bar 1 (b c) faces a, bar 2 (c a) faces b
  // and bar 0 (a b) faces c; ties keep bar 1, then bar 2. Example: scaled lengths (3, 4, 5) return
  // 1, the right-angled vertex b.
  double longest = bars.l[1];
  if (bars.l[2] > longest)
  {
    opposite = 1;
    longest = bars.l[2];
  }
  if (bars.l[0] > longest)
    opposite = 2;
  return opposite;
}

void RKMPolyTriangleUtil::GetTriangleEdgeLengths(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                                 double &L0, double &L1, double &L2)
{
  const RKMPolyBarLengths bars(a, b, c);
  L0 = bars.L[0];
  L1 = bars.L[1];
  L2 = bars.L[2];
}

void RKMPolyTriangleUtil::GetTriangleAngleCosines(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                                  double &cosA, double &cosB, double &cosC)
{
  double L0, L1, L2;
  GetTriangleEdgeLengthsAngleCosines(a, b, c, L0, L1, L2, cosA, cosB, cosC);
}

void RKMPolyTriangleUtil::GetTriangleAngles(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                            double &alpha, double &beta, double &gamma)
{
  double L0, L1, L2;
  GetTriangleEdgeLengthsAngles(a, b, c, L0, L1, L2, alpha, beta, gamma);
}

void RKMPolyTriangleUtil::GetTriangleEdgeLengthsAngleCosines(const RKMMathPoint &a, const RKMMathPoint &b,
                                                             const RKMMathPoint &c, double &L0, double &L1, double &L2,
                                                             double &cosA, double &cosB, double &cosC)
{
  const RKMPolyBarLengths bars(a, b, c);
  L0 = bars.L[0];
  L1 = bars.L[1];
  L2 = bars.L[2];
  double *const cosines[3] = {&cosA, &cosB, &cosC};
  for (int i = 0; i < 3; ++i)
    if (!bars.Cosine(i, *cosines[i]))
      *cosines[i] = 0.0;
}

void RKMPolyTriangleUtil::GetTriangleEdgeLengthsAngles(const RKMMathPoint &a, const RKMMathPoint &b,
                                                       const RKMMathPoint &c, double &L0, double &L1, double &L2,
                                                       double &alpha, double &beta, double &gamma)
{
  double cosA, cosB, cosC;
  GetTriangleEdgeLengthsAngleCosines(a, b, c, L0, L1, L2, cosA, cosB, cosC);
  // A cosine reported as 0 for a null bar becomes an angle of π/2 here.
  alpha = std::acos(cosA);
  beta = std::acos(cosB);
  gamma = std::acos(cosC);
}

double RKMPolyTriangleUtil::GetDihedralAngle(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                             const RKMMathPoint &d, const RKMMathPoint &e, const RKMMathPoint &f)
{
  // ScaledNormal(b, c, a) is (b − a) × (c − a) times a positive factor; each triangle may get its
  // own factor, which Normalize removes.
  RKMMathVector n1 = ScaledNormal(b, c, a), n2 = ScaledNormal(e, f, d);
  // A null normal stays null through Normalize, and GetAngleTo then gives 0.
  n1.Normalize();
  n2.Normalize();
  return n1.GetAngleTo(n2);
}

double RKMPolyTriangleUtil::GetPolygonArea(const RKMMathSetOfPoints &points)
{
  const int n = points.GetCount();
  const RKMMathPoint *p = points.GetPoints();
  if (n < 3)
    return 0.0;
  // Newell's sum is the same about any point for a closed polygon; about the first one its terms
  // carry the polygon's size instead of its distance from the origin.
  RKMPolyScaledDifferences s;
  // The scale is chosen from the differences p[i] − p[0], which are exactly the vectors of the fan
  // sum.
  switch (s.Choose(p[0], p + 1, n - 1))
  {
  case RKMPolyScaledDifferences::NotFinite:
    for (int i = 0; i < n; ++i)
      if (RKMPolyScaledDifferences::HasNaN(p[i]))
        return std::numeric_limits<double>::quiet_NaN();
    return std::numeric_limits<double>::infinity();
  case RKMPolyScaledDifferences::AllZero:
    return 0.0;
  case RKMPolyScaledDifferences::Moderate:
    break;
  }
  // The fan sum of (p[i−1] − p[0]) × (p[i] − p[0]) is twice the vector area. Example: the unit
  // square (0,0,0), (1,0,0), (1,1,0), (0,1,0) adds (0,0,1) twice, so twice = 2 and the area is 1.
  RKMMathVector sum, previous = s.Diff(p[1], p[0]);
  for (int i = 2; i < n; ++i)
  {
    const RKMMathVector next = s.Diff(p[i], p[0]);
    sum += previous ^ next;
    previous = next;
  }
  RKMMathVector unit = sum;
  unit.Normalize();
  const double twice = std::fabs(sum * unit);
  // Differences scaled by 2^-e make the cross products carry 2^-2e, hence ldexp by 2·e.
  return 0.5 * (s.Exponent() == 0 ? twice : std::ldexp(twice, 2 * s.Exponent()));
}

int RKMPolyTriangleUtil::CompareOrientationToDirection(const RKMMathPoint &a, const RKMMathPoint &b,
                                                       const RKMMathPoint &c, int code)
{
  // code names a signed axis, ±1, ±2 or ±3 for x, y or z; any other value gives 0.
  if (code == 0 || code < -3 || code > 3)
    return 0;
  const RKMMathVector n = ScaledNormal(a, b, c);
  // Returns +1 when the normal (a − c) × (b − c) points along the signed axis, −1 against it and 0
  // when it is perpendicular or null. Example: a = (0,0,0), b = (1,0,0), c = (0,1,0) give a normal
  // along +z, so code 3 returns 1 and −3 returns −1.
  return Sign(n[(code < 0 ? -code : code) - 1]) * (code < 0 ? -1 : 1);
}

int RKMPolyTriangleUtil::CompareTriangleNormals(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                                const RKMMathPoint &d, const RKMMathPoint &e, const RKMMathPoint &f)
{
  // Normals are compared only on their dominant axis: the result is 0 when those axes differ or
  // either normal is null, else the product of the two signs.
  const RKMMathVector n1 = ScaledNormal(a, b, c), n2 = ScaledNormal(d, e, f);
  const int axis = DominantAxis(n1);
  if (DominantAxis(n2) != axis)
    return 0;
  return Sign(n1[axis]) * Sign(n2[axis]);
}
