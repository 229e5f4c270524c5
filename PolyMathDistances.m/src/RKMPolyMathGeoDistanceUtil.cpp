/*
 * Answers RKMPolyMathGeoDistanceUtil's queries on points, lines, half-lines, segments, planes,
 * triangles and boxes: least squared distance with its closest pair, greatest squared distance,
 * and angles. Linear pieces go to RKMPolyDistanceKernel as a start a0, a direction a1 − a0 and the
 * end a1, with a range type that fixes which ends are bounded; triangle cases go to the kernel's
 * triangle solves. The minimum-distance plane cases are worked here, on a copy of n·x = c rescaled
 * by NormalizePlane, and NullPlane answers a normal with no length. Greatest distances compare
 * only vertices or box limits. The one-sided and directional queries forward their arguments
 * unchanged to RKMPolyOneSidedDistance and RKMPolyDirectionalDistance.
 */
#include "RKMPolyMathGeoDistanceUtil.h"

#include "RKMMathBox.h"
#include "RKMMathConstants.h"
#include "RKMMathPoint.h"
#include "RKMPolyDirectionalDistance.h"
#include "RKMPolyDistanceKernel.h"
#include "RKMPolyOneSidedDistance.h"

#include <algorithm>
#include <cmath>

namespace
{
using K = RKMPolyDistanceKernel;

/// A null normal makes no plane: every point is on it when c = 0, none otherwise. Answers the query
/// from p and returns true in that case.
bool NullPlane(const RKMMathVector &n, double c, const RKMMathPoint &p, double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
{
  // A normal whose square norm is zero or NaN fails this test, so a normal with a NaN component
  // counts as null too. Callers may test before or after NormalizePlane, because that scaling
  // leaves a zero normal unchanged.
  if (n * n > 0.0)
    return false;
  // With c = 0 the equation 0 = c holds everywhere, so p is on the set at distance 0. With any
  // other c, NaN included, nothing satisfies it and d2 gets the Unreachable value. Both points are
  // set to p either way, so the outputs are always written.
  d2 = c == 0.0 ? 0.0 : RKMPolyMathGeoDistanceUtil::Unreachable;
  pa = pb = p;
  return true;
}

/// Closest pair of a piece and a plane: its crossing when it has one in range, else the end nearer
/// the plane (a0 on ties and for pieces parallel to the plane by tol) and its foot.
void LinearPlane(const RKMMathPoint &a0, const RKMMathPoint &a1, K::Range r, RKMMathVector n, double c, double tol,
                 double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
{
  // The null test comes first, so NormalizePlane and the divisions by nn below only see a normal
  // with a positive square norm.
  if (NullPlane(n, c, a0, d2, pa, pb))
    return;
  // Rescaling n and c by the same power of two keeps the plane. Example: n = (0, 0, 1024), c =
  // 2048 give m = 1024 = 0.5·2^11, so n becomes (0, 0, 0.5) and c becomes 1, still the plane z =
  // 2.
  K::NormalizePlane(n, c);
  // For a finite normal the largest component now lies in [0.5, 1), so nn lies in [0.25, 3).
  const double nn = n * n;
  const RKMMathVector u = a1 - a0;
  // da is a0's signed offset from the plane times |n|; un is how much that offset changes per unit
  // of s along u.
  const double da = a0.AsVector() * n - c, un = u * n;
  pa = a0;
  // A crossing is sought only when the piece has length (|u|² not below tol) and is not parallel
  // to the plane (un²/nn, the squared part of u along the unit normal, not below tol). IsBelow
  // treats zero and NaN as below, so with tol = 0 a parallel piece never reaches the division by
  // un.
  if (!K::IsBelow(u * u, tol) && !K::IsBelow(un * un / nn, tol))
  {
    // Solving n·(a0 + s·u) = c gives da + s·un = 0. Example: the segment a0 = (0, 0, −1), a1 = (0,
    // 0, 1) against n = (0, 0, 0.5), c = 0 gives da = −0.5 and un = 1, so s = 0.5 and the crossing
    // is the origin.
    const double s = -da / un;
    // The range decides whether the crossing counts: a line takes any s, a half-line s ≥ 0, a
    // segment s in [0, 1]. A crossing outside the range falls through to the nearer end.
    if (s >= r.lo && s <= r.hi)
    {
      d2 = 0.0;
      // When s is exactly 1 the code returns a1 itself rather than a0 + u, which rounding can move
      // off a1.
      pa = pb = s == 1.0 ? a1 : a0 + u * s;
      return;
    }
  }
  // Only a segment has a second end to compare, so a half-line or a line keeps a0. Because the
  // test is a strict <, a0 also stays on ties.
  if (r.hi == 1.0 && std::fabs(a1.AsVector() * n - c) < std::fabs(da))
    pa = a1;
  // pb is the foot of the chosen end on the plane; nn > 0 holds because of the null test above.
  K::PlaneFoot(pa, n, nn, c, pb);
  // d2 is taken from the two returned points, so it always matches the pair.
  d2 = (pb - pa).SquareNorm();
}

/// The farthest of candidates q[0..n): the first unless a later one is strictly farther.
int Farthest(const RKMMathPoint &p, const RKMMathPoint *q, int n, double &d2)
{
  // q must hold at least one point, because q[0] is read before the loop.
  int best = 0;
  d2 = (q[0] - p).SquareNorm();
  for (int i = 1; i < n; ++i)
  {
    const double d = (q[i] - p).SquareNorm();
    // The test is a strict >, so an equal distance keeps the earlier candidate and a NaN distance
    // never replaces the best.
    if (d > d2)
    {
      d2 = d;
      best = i;
    }
  }
  return best;
}

/// Farthest pair between point sets x[0..nx) and y[0..ny), earlier points winning ties.
void FarthestPair(const RKMMathPoint *x, int nx, const RKMMathPoint *y, int ny, double &d2, RKMMathPoint &pa,
                  RKMMathPoint &pb)
{
  // −1 is below any squared distance. With nx = 0 it is what d2 keeps, and pa and pb are left as
  // they were.
  d2 = -1.0;
  for (int i = 0; i < nx; ++i)
  {
    double d;
    // The inner search gives x[i]'s farthest partner among y, the earliest one on ties.
    const int j = Farthest(x[i], y, ny, d);
    // The i == 0 test always takes the first pair, even when its distance is NaN and d > d2 would
    // fail. A later pair replaces it only when strictly farther.
    if (i == 0 || d > d2)
    {
      d2 = d;
      pa = x[i];
      pb = y[j];
    }
  }
}

/// |u × v| and |u·v| give an acute angle without the loss of acos near 0 and π/2.
double AcuteAngle(const RKMMathVector &u, const RKMMathVector &v)
{
  // The result lies in [0, π/2], because fabs folds obtuse angles onto acute ones. Example: u =
  // (1, 0, 0) and v = (1, 1, 0) give |u × v| = 1 and |u·v| = 1, so π/4. A zero vector gives
  // atan2(0, 0) = 0.
  return std::atan2((u ^ v).Norm(), std::fabs(u * v));
}
} // namespace

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_HalfLineHalfLine(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                                const RKMMathPoint &b0, const RKMMathPoint &b1,
                                                                double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                                                double tol)
{
  // The direction is a1 − a0 and a1 is passed as well, so when the solve clamps to an end it
  // returns the caller's point itself. LinearLinearChecked picks the inline or the scaled solve
  // from the sizes of u, v and b0 − a0.
  K::LinearLinearChecked<K::HalfLineRange, K::HalfLineRange>(a0, a1 - a0, a1, b0, b1 - b0, b1, tol, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_HalfLinePlane(const RKMMathPoint &a, const RKMMathPoint &b,
                                                             const RKMMathVector &n, double c, double &d2,
                                                             RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  // LinearPlane takes the half-line from a through b. It returns the crossing when s ≥ 0, else a
  // and its foot.
  LinearPlane(a, b, K::kHalfLine, n, c, tol, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_HalfLineSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                               const RKMMathPoint &b0, const RKMMathPoint &b1,
                                                               double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                                               double tol)
{
  // The same closest-pair solve, with a half-line from a0 through a1 against the segment b0 b1,
  // which is bounded at both ends.
  K::LinearLinearChecked<K::HalfLineRange, K::SegmentRange>(a0, a1 - a0, a1, b0, b1 - b0, b1, tol, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_HalfLineTriangle(const RKMMathPoint &a, const RKMMathPoint &b,
                                                                const RKMMathPoint *t, double &d2, RKMMathPoint &pa,
                                                                RKMMathPoint &pb, double tol, double tolDet)
{
  // t points to three vertices read as one triangle. tol bounds degenerate lengths, and tolDet is
  // the near-parallel threshold of the crossing test.
  K::LinearTriangle(a, b, K::kHalfLine, t, tol, tolDet, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_LineHalfLine(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                            const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
                                                            RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  // The first piece is a whole line through a0 and a1; the second is a half-line from b0.
  K::LinearLinearChecked<K::LineRange, K::HalfLineRange>(a0, a1 - a0, a1, b0, b1 - b0, b1, tol, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_LineLine(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                        const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
                                                        RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  // Both ranges are infinite, so neither parameter is ever clamped to an end.
  K::LinearLinearChecked<K::LineRange, K::LineRange>(a0, a1 - a0, a1, b0, b1 - b0, b1, tol, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_LineLine(const RKMMathPoint &pa0, const RKMMathVector &ua,
                                                        const RKMMathPoint &pb0, const RKMMathVector &ub, double &d2,
                                                        RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  // In the inline solve, with both ranges infinite, an end point is chosen only for a parameter of
  // ±∞, so the base points are passed where a1 and b1 go.
  K::LinearLinearChecked<K::LineRange, K::LineRange>(pa0, ua, pa0, pb0, ub, pb0, tol, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_LinePlane(const RKMMathPoint &a, const RKMMathPoint &b,
                                                         const RKMMathVector &n, double c, double &d2, RKMMathPoint &pa,
                                                         RKMMathPoint &pb, double tol)
{
  // With an unbounded range every finite s is accepted, so a line that passes both tol tests meets
  // the plane and d2 is 0. Otherwise a and its foot are returned.
  LinearPlane(a, b, K::kLine, n, c, tol, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_LineSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                           const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
                                                           RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  K::LinearLinearChecked<K::LineRange, K::SegmentRange>(a0, a1 - a0, a1, b0, b1 - b0, b1, tol, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_LineTriangle(const RKMMathPoint &a, const RKMMathPoint &b,
                                                            const RKMMathPoint *t, double &d2, RKMMathPoint &pa,
                                                            RKMMathPoint &pb, double tol, double tolDet)
{
  // The same as the half-line case, but with both ends open.
  K::LinearTriangle(a, b, K::kLine, t, tol, tolDet, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_PlanePlane(const RKMMathVector &n1In, double c1In,
                                                          const RKMMathVector &n2In, double c2In, double &d2,
                                                          RKMMathPoint &p1, RKMMathPoint &p2, double tol)
{
  RKMMathVector n1 = n1In;
  double c1 = c1In;
  // Only the copies are rescaled, so n1In and c1In are left as they are. Every test below works on
  // the scaled planes.
  K::NormalizePlane(n1, c1);
  RKMMathVector n2 = n2In;
  double c2 = c2In;
  K::NormalizePlane(n2, c2);
  const double nn1 = n1 * n1, nn2 = n2 * n2;
  // This is also true for a NaN normal, whose square norm fails > 0.
  if (!(nn1 > 0.0))
  {
    // The first is all of space (c1 = 0) or nothing: the answer is the second's point nearest the
    // origin, when there is one.
    RKMMathPoint origin;
    // When c1 ≠ 0 the first set is empty, and d2 gets Unreachable without the second plane being
    // looked at. When c1 = 0 and the second normal is null too, NullPlane sets d2 from c2 alone, 0
    // or Unreachable. In both cases both points are the default-constructed origin.
    if (c1 != 0.0 || NullPlane(n2, c2, origin, d2, p1, p2))
    {
      d2 = c1 != 0.0 ? Unreachable : d2;
      p1 = p2 = origin;
      return;
    }
    // n2·c2/|n2|² satisfies n2·p = c2, so it lies on the second plane. Example: n2 = (0, 0, 0.5)
    // and c2 = 1 give (0, 0, 2) on z = 2. Every point is on the first plane, so d2 is 0.
    p1 = p2 = RKMMathPoint(n2 * (c2 / nn2));
    d2 = 0.0;
    return;
  }
  // p1 = n1·c1/|n1|² satisfies n1·p1 = c1. It is both the answer for a null second plane and the
  // starting point of the steps below.
  p1 = RKMMathPoint(n1 * (c1 / nn1));
  // A null second normal is answered from p1: d2 is 0 when c2 = 0, else Unreachable, and both
  // points are p1.
  if (NullPlane(n2, c2, p1, d2, p1, p2))
    return;
  // m runs along the common line when the planes meet, and |m|² = |n1|²·|n2|²·sin²θ, where θ is
  // the angle between the normals.
  const RKMMathVector m = n1 ^ n2;
  const double mm = m * m;
  // This is a relative test on sin²θ. Example: tol = 1e-12 treats planes within about 1e-6 rad of
  // parallel as parallel, whatever the lengths of the normals.
  if (K::IsBelow(mm, tol * nn1 * nn2))
  {
    // For parallel planes the distance runs from p1 to its foot on the second plane; it is 0 when
    // the planes coincide.
    K::PlaneFoot(p1, n2, nn2, c2, p2);
    d2 = (p2 - p1).SquareNorm();
    return;
  }
  // The point of the common line nearest the origin: from the first plane's point nearest the origin
  // across that plane to the second. The closed form over both offsets cancels twice when the planes
  // are nearly parallel; this one stays on both planes.
  const RKMMathVector across = n1 ^ m;
  // across = n1 × m is perpendicular to n1, so p1 + k·across stays on the first plane, and k is
  // solved from n2·(p1 + k·across) = c2. The denominator n2·(n1 × m) equals −|m|², which is
  // nonzero because the parallel case has already returned.
  p1 = p2 = p1 + across * ((c2 - n2 * p1.AsVector()) / (n2 * across));
  d2 = 0.0;
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_PointHalfLine(const RKMMathPoint &p, const RKMMathPoint &a,
                                                             const RKMMathPoint &b, double &d2, RKMMathPoint &q,
                                                             double tol)
{
  d2 = K::PointLinear(p, a, b, K::kHalfLine, tol, q);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_PointLine(const RKMMathPoint &p, const RKMMathPoint &a,
                                                         const RKMMathPoint &b, double &d2, RKMMathPoint &q, double tol)
{
  d2 = K::PointLinear(p, a, b, K::kLine, tol, q);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_PointPlane(const RKMMathPoint &p, const RKMMathVector &nIn, double cIn,
                                                          double &d2, RKMMathPoint &q)
{
  RKMMathVector n = nIn;
  double c = cIn;
  // A scaled copy, as in the other plane cases; the null test can follow it because scaling leaves
  // a zero normal zero.
  K::NormalizePlane(n, c);
  RKMMathPoint same;
  // same receives NullPlane's first point, which is p itself and has no output in this query.
  if (NullPlane(n, c, p, d2, same, q))
    return;
  // delta is p's signed offset times |n|, so q = p − n·delta/nn and d2 = delta²/nn. Example: n =
  // (0, 0, 0.5), c = 1 (the plane z = 2) and p = (0, 0, 5) give delta = 1.5 and nn = 0.25, so q =
  // (0, 0, 2) and d2 = 9.
  const double nn = n * n, delta = p.AsVector() * n - c;
  q = p - n * (delta / nn);
  d2 = delta * delta / nn;
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_PointSegment(const RKMMathPoint &p, const RKMMathPoint &a,
                                                            const RKMMathPoint &b, double &d2, RKMMathPoint &q,
                                                            double tol)
{
  d2 = K::PointLinear(p, a, b, K::kSegment, tol, q);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_PointTriangle(const RKMMathPoint &p, const RKMMathPoint *t, double &d2,
                                                             RKMMathPoint &q)
{
  double s, w;
  int location;
  // s and w receive q's parameters along t[1] − t[0] and t[2] − t[0], and location gets the
  // feature code. Only d2 and q reach the caller.
  d2 = K::PointTriangle(p, t[0], t[1], t[2], K::kFlat, s, w, location, q);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_SegmentPlane(const RKMMathPoint &a, const RKMMathPoint &b,
                                                            const RKMMathVector &n, double c, double &d2,
                                                            RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  LinearPlane(a, b, K::kSegment, n, c, tol, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_SegmentSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                              const RKMMathPoint &b0, const RKMMathPoint &b1,
                                                              double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                                              double tol)
{
  K::LinearLinearChecked<K::SegmentRange, K::SegmentRange>(a0, a1 - a0, a1, b0, b1 - b0, b1, tol, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_SegmentTriangle(const RKMMathPoint &a, const RKMMathPoint &b,
                                                               const RKMMathPoint *t, double &d2, RKMMathPoint &pa,
                                                               RKMMathPoint &pb, double tol, double tolDet)
{
  K::LinearTriangle(a, b, K::kSegment, t, tol, tolDet, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_TrianglePlane(const RKMMathPoint *t, const RKMMathVector &nIn,
                                                             double cIn, double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
{
  RKMMathVector n = nIn;
  double c = cIn;
  K::NormalizePlane(n, c);
  // A null normal is answered from t[0].
  if (NullPlane(n, c, t[0], d2, pa, pb))
    return;
  const double nn = n * n;
  // The signed offsets of the three vertices, each scaled by |n|.
  const double delta[3] = {t[0].AsVector() * n - c, t[1].AsVector() * n - c, t[2].AsVector() * n - c};
  // A vertex exactly on the plane is returned as it is, the lowest index first, before any
  // interpolation can move it by rounding.
  for (int i = 0; i < 3; ++i)
    if (delta[i] == 0.0)
    {
      d2 = 0.0;
      pa = pb = t[i];
      return;
    }
  for (int i = 0; i < 3; ++i)
  {
    const int j = (i + 1) % 3;
    // Ends strictly on opposite sides bracket a crossing (an offset of zero has already returned).
    // The fraction delta[i]/(delta[i] − delta[j]) lies in (0, 1) up to rounding, and its
    // denominator cannot be zero. Example: offsets 1 and −3 give 0.25, a quarter of the way from
    // t[i] to t[j].
    if ((delta[i] < 0.0) != (delta[j] < 0.0))
    {
      d2 = 0.0;
      pa = pb = t[i] + (t[j] - t[i]) * (delta[i] / (delta[i] - delta[j]));
      return;
    }
  }
  // All three vertices lie strictly on one side, so the nearest is the one with the smallest
  // |delta|; the strict < keeps the earliest on ties.
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(delta[i]) < std::fabs(delta[k]))
      k = i;
  pa = t[k];
  // pb is that vertex's foot, and d2 = delta²/nn, as for a single point.
  pb = t[k] - n * (delta[k] / nn);
  d2 = delta[k] * delta[k] / nn;
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMin_TriangleTriangle(const RKMMathPoint *t1, const RKMMathPoint *t2,
                                                                double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                                                double tol, double tolDet)
{
  K::TriangleTriangle(t1, t2, tol, tolDet, d2, pa, pb);
}

double RKMPolyMathGeoDistanceUtil::SqDistanceMax_BoxBox(const RKMMathBox &b1, const RKMMathBox &b2)
{
  double l1[6], l2[6];
  // A failed GetLimits gives −1, which is below any squared distance.
  if (FAILED(b1.GetLimits(l1[0], l1[1], l1[2], l1[3], l1[4], l1[5])) ||
      FAILED(b2.GetLimits(l2[0], l2[1], l2[2], l2[3], l2[4], l2[5])))
    return -1.0;
  double d2 = 0.0;
  for (int i = 0; i < 6; i += 2)
  {
    // The six limits are read as three pairs l[i], l[i+1]. Taking those as low and high, g is the
    // larger of high2 − low1 and high1 − low2, the widest span across both boxes on that axis.
    // Example: [0, 1] and [3, 5] give max(5, −2) = 5.
    const double g = std::max(l2[i + 1] - l1[i], l1[i + 1] - l2[i]);
    d2 += g * g;
  }
  return d2;
}

double RKMPolyMathGeoDistanceUtil::SqDistanceMax_PointBox(const RKMMathPoint &p, const RKMMathBox &box)
{
  double l[6];
  if (FAILED(box.GetLimits(l[0], l[1], l[2], l[3], l[4], l[5])))
    return -1.0;
  double d2 = 0.0;
  for (int i = 0; i < 3; ++i)
  {
    // On each axis the limit farther from p sets the span. Example: p[i] = 2 with limits 0 and 5
    // gives max(2, 3) = 3.
    const double g = std::max(std::fabs(p[i] - l[2 * i]), std::fabs(p[i] - l[2 * i + 1]));
    d2 += g * g;
  }
  return d2;
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMax_PointSegment(const RKMMathPoint &p, const RKMMathPoint &a,
                                                            const RKMMathPoint &b, double &d2, RKMMathPoint &q)
{
  // Distance from p is convex along a segment, so its maximum is at an end; on a tie, a is
  // returned.
  const RKMMathPoint ends[2] = {a, b};
  q = ends[Farthest(p, ends, 2, d2)];
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMax_PointTriangle(const RKMMathPoint &p, const RKMMathPoint *t, double &d2,
                                                             RKMMathPoint &q)
{
  // Over a triangle the maximum is likewise at a vertex, the first of equals.
  q = t[Farthest(p, t, 3, d2)];
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMax_SegmentSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                              const RKMMathPoint &b0, const RKMMathPoint &b1,
                                                              double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
{
  const RKMMathPoint a[2] = {a0, a1}, b[2] = {b0, b1};
  // The farthest pair of two convex pieces is a pair of their vertices, so the four end pairs are
  // enough; the earlier pair wins ties.
  FarthestPair(a, 2, b, 2, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMax_SegmentTriangle(const RKMMathPoint &a, const RKMMathPoint &b,
                                                               const RKMMathPoint *t, double &d2, RKMMathPoint &pa,
                                                               RKMMathPoint &pb)
{
  const RKMMathPoint ends[2] = {a, b};
  // Two ends against three vertices: six pairs.
  FarthestPair(ends, 2, t, 3, d2, pa, pb);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMax_TriangleTriangle(const RKMMathPoint *t1, const RKMMathPoint *t2,
                                                                double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
{
  // Three vertices against three: nine pairs.
  FarthestPair(t1, 3, t2, 3, d2, pa, pb);
}

double RKMPolyMathGeoDistanceUtil::Angle_LineLine(const RKMMathPoint &p1, const RKMMathVector &e1,
                                                  const RKMMathPoint &p2, const RKMMathVector &e2, double tol,
                                                  double theta0)
{
  // L1 and L2 are the square norms, c is the dot product, and tau is the squared tolerance.
  const double L1 = e1 * e1, L2 = e2 * e2, c = e1 * e2, tau = tol * tol;
  // A null direction has no angle; the tests below would divide 0 by 0 with tol = 0.
  if (!(L1 > 0.0) || !(L2 > 0.0) || tau > std::sqrt(L1))
    return 0.0;
  // D = L2 − c²/L1 = |e1 × e2|²/L1, the squared length of e2 across e1. Below tau the lines count
  // as parallel and the angle is 0.
  const double D = L2 - c * c / L1;
  if (K::IsBelow(std::fabs(D), tau))
    return 0.0;
  const RKMMathVector w = p2 - p1;
  // t and s are the parameters of the closest points p2 + t·e2 and p1 + s·e1, found by making
  // their difference perpendicular to both directions.
  const double t = ((c / L1) * (e1 * w) - e2 * w) / D;
  const double s = (t * c + e1 * w) / L1;
  double sigma = c;
  // sigma starts as e1·e2 and changes sign once for each parameter at or past theta0. Example: c =
  // 0.5 with s ≥ theta0 and t < theta0 leaves sigma = −0.5, which selects π − alpha.
  if (s >= theta0)
    sigma = -sigma;
  if (t >= theta0)
    sigma = -sigma;
  // alpha = acos(|c|/√(L1·L2)) is the acute angle, in [0, π/2]; min caps a ratio rounded above 1,
  // where acos would give NaN. Example: e1 = (1, 0, 0) and e2 = (1, 1, 0) give √0.5, so π/4.
  const double alpha = L1 * L2 >= tau * tau ? std::acos(std::min(1.0, std::sqrt(c * c / (L1 * L2)))) : 0.0;
  // When sigma = 0 (perpendicular directions), alpha = π/2 is returned either way.
  return sigma < 0.0 ? RKMPI - alpha : alpha;
}

double RKMPolyMathGeoDistanceUtil::Angle_LinePlane(const RKMMathPoint &, const RKMMathVector &e1, const RKMMathPoint &,
                                                   const RKMMathVector &e2, double tol, double)
{
  // The points and the last argument are not read. A direction no longer than tol, or with a NaN
  // norm, gives 0.
  if (!(e1.Norm() > tol) || !(e2.Norm() > tol))
    return 0.0;
  // The complement of the acute angle: e1 along e2 gives π/2, and e1 perpendicular to e2 gives 0.
  return RKMPIBY2 - AcuteAngle(e1, e2);
}

double RKMPolyMathGeoDistanceUtil::Angle_PlanePlane(const RKMMathPoint &, const RKMMathVector &e1, const RKMMathPoint &,
                                                    const RKMMathVector &e2, double tol, double)
{
  if (!(e1.Norm() > tol) || !(e2.Norm() > tol))
    return 0.0;
  // The acute angle itself, in [0, π/2], whatever the signs of e1 and e2.
  return AcuteAngle(e1, e2);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_HalfLinePoint(const RKMMathPoint &a, const RKMMathPoint &b,
                                                                          const RKMMathPoint &p, double &d2,
                                                                          RKMMathPoint &q, double tol)
{
  // Each one-sided query passes its arguments in order to RKMPolyOneSidedDistance and returns that
  // call's flag unchanged.
  return RKMPolyOneSidedDistance::HalfLinePoint(a, b, p, d2, q, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_HalfLineSegment(
    const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
    RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  return RKMPolyOneSidedDistance::HalfLineSegment(a0, a1, b0, b1, d2, pa, pb, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_HalfLineTriangle(const RKMMathPoint &a,
                                                                             const RKMMathPoint &b,
                                                                             const RKMMathPoint *t, double &d2,
                                                                             RKMMathPoint &pa, RKMMathPoint &pb,
                                                                             double tol)
{
  return RKMPolyOneSidedDistance::HalfLineTriangle(a, b, t, d2, pa, pb, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_LineSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                                        const RKMMathPoint &b0, const RKMMathPoint &b1,
                                                                        double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                                                        double tol)
{
  return RKMPolyOneSidedDistance::LineSegment(a0, a1, b0, b1, d2, pa, pb, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_LineTriangle(const RKMMathPoint &a, const RKMMathPoint &b,
                                                                         const RKMMathPoint *t, double &d2,
                                                                         RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  return RKMPolyOneSidedDistance::LineTriangle(a, b, t, d2, pa, pb, tol);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_PlaneSegment(const RKMMathVector &n, double c, const RKMMathPoint &a,
                                                                const RKMMathPoint &b, double &d2, RKMMathPoint &q,
                                                                RKMMathPoint &e)
{
  // The plane cases return no flag from this wrapper, and q and e are left to the called function.
  RKMPolyOneSidedDistance::PlaneSegment(n, c, a, b, d2, q, e);
}

void RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_PlaneTriangle(const RKMMathVector &n, double c,
                                                                 const RKMMathPoint *t, double &d2, RKMMathPoint &q,
                                                                 RKMMathPoint &e)
{
  RKMPolyOneSidedDistance::PlaneTriangle(n, c, t, d2, q, e);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_PointSegment(const RKMMathPoint &p, const RKMMathPoint &a,
                                                                         const RKMMathPoint &b, double &d2,
                                                                         RKMMathPoint &q)
{
  return RKMPolyOneSidedDistance::PointSegment(p, a, b, d2, q);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_PointTriangle(const RKMMathPoint &p, const RKMMathPoint *t,
                                                                          double &d2, RKMMathPoint &q)
{
  return RKMPolyOneSidedDistance::PointTriangle(p, t, d2, q);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_SegmentPoint(const RKMMathPoint &a, const RKMMathPoint &b,
                                                                         const RKMMathPoint &p, double &d2,
                                                                         RKMMathPoint &q, double tol)
{
  // The argument order is kept: the segment a b comes first and p second, the reverse of
  // PointSegment above.
  return RKMPolyOneSidedDistance::SegmentPoint(a, b, p, d2, q, tol);
}

unsigned char
RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_SegmentSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                             const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
                                                             RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  return RKMPolyOneSidedDistance::SegmentSegment(a0, a1, b0, b1, d2, pa, pb, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_SegmentTriangle(const RKMMathPoint &a,
                                                                            const RKMMathPoint &b,
                                                                            const RKMMathPoint *t, double &d2,
                                                                            RKMMathPoint &pa, RKMMathPoint &pb,
                                                                            double tol)
{
  return RKMPolyOneSidedDistance::SegmentTriangle(a, b, t, d2, pa, pb, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_TrianglePoint(const RKMMathPoint *t, const RKMMathPoint &p,
                                                                          double &d2, RKMMathPoint &q)
{
  return RKMPolyOneSidedDistance::TrianglePoint(t, p, d2, q);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_TriangleSegment(const RKMMathPoint *t,
                                                                            const RKMMathPoint &a,
                                                                            const RKMMathPoint &b, double &d2,
                                                                            RKMMathPoint &pa, RKMMathPoint &pb,
                                                                            double tol, double tolDet, double tolDist)
{
  // The triangle-first cases also take tolDet and tolDist and pass them on.
  return RKMPolyOneSidedDistance::TriangleSegment(t, a, b, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMax1To2_TriangleTriangle(const RKMMathPoint *t1,
                                                                             const RKMMathPoint *t2, double &d2,
                                                                             RKMMathPoint &pa, RKMMathPoint &pb,
                                                                             double tol, double tolDet, double tolDist)
{
  return RKMPolyOneSidedDistance::TriangleTriangle(t1, t2, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_BoxBox(const RKMMathVector &d, const RKMMathBox &b1,
                                                                  const RKMMathBox &b2, double &d2, double tol)
{
  // Each directional query passes d and every other argument in order to
  // RKMPolyDirectionalDistance and returns its flag.
  return RKMPolyDirectionalDistance::BoxBox(d, b1, b2, d2, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_HalfLineHalfLine(
    const RKMMathVector &d, const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
    const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::HalfLineHalfLine(d, a0, a1, b0, b1, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_HalfLinePlane(const RKMMathVector &d, const RKMMathPoint &a,
                                                                         const RKMMathPoint &b, const RKMMathVector &n,
                                                                         double c, double &d2, RKMMathPoint &pa,
                                                                         RKMMathPoint &pb, double tolDet,
                                                                         double tolDist)
{
  return RKMPolyDirectionalDistance::HalfLinePlane(d, a, b, n, c, d2, pa, pb, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_HalfLineSegment(
    const RKMMathVector &d, const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
    const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::HalfLineSegment(d, a0, a1, b0, b1, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_HalfLineTriangle(
    const RKMMathVector &d, const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t, double &d2,
    RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::HalfLineTriangle(d, a, b, t, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_LineHalfLine(const RKMMathVector &d, const RKMMathPoint &a0,
                                                                        const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                                        const RKMMathPoint &b1, double &d2,
                                                                        RKMMathPoint &pa, RKMMathPoint &pb, double tol,
                                                                        double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::LineHalfLine(d, a0, a1, b0, b1, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_LineLine(const RKMMathVector &d, const RKMMathPoint &a0,
                                                                    const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                                    const RKMMathPoint &b1, double &d2,
                                                                    RKMMathPoint &pa, RKMMathPoint &pb, double tol,
                                                                    double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::LineLine(d, a0, a1, b0, b1, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_LinePlane(const RKMMathVector &d, const RKMMathPoint &a,
                                                                     const RKMMathPoint &b, const RKMMathVector &n,
                                                                     double c, double &d2, RKMMathPoint &pa,
                                                                     RKMMathPoint &pb, double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::LinePlane(d, a, b, n, c, d2, pa, pb, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_LineSegment(const RKMMathVector &d, const RKMMathPoint &a0,
                                                                       const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                                       const RKMMathPoint &b1, double &d2,
                                                                       RKMMathPoint &pa, RKMMathPoint &pb, double tol,
                                                                       double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::LineSegment(d, a0, a1, b0, b1, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_LineTriangle(const RKMMathVector &d, const RKMMathPoint &a,
                                                                        const RKMMathPoint &b, const RKMMathPoint *t,
                                                                        double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                                                        double tol, double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::LineTriangle(d, a, b, t, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_PlanePlane(const RKMMathVector &d, const RKMMathVector &n1,
                                                                      double c1, const RKMMathVector &n2, double c2,
                                                                      double &d2, RKMMathPoint &p1, RKMMathPoint &p2,
                                                                      double tol)
{
  // The plane–plane case takes only tol, with no tolDet or tolDist.
  return RKMPolyDirectionalDistance::PlanePlane(d, n1, c1, n2, c2, d2, p1, p2, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_PointBox(const RKMMathVector &d, const RKMMathPoint &p,
                                                                    const RKMMathBox &box, double &d2, double tol)
{
  // The box cases give back only d2 and the flag; no closest points are returned.
  return RKMPolyDirectionalDistance::PointBox(d, p, box, d2, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_PointHalfLine(const RKMMathVector &d, const RKMMathPoint &p,
                                                                         const RKMMathPoint &a, const RKMMathPoint &b,
                                                                         double &d2, RKMMathPoint &q, double tol)
{
  return RKMPolyDirectionalDistance::PointHalfLine(d, p, a, b, d2, q, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_PointLine(const RKMMathVector &d, const RKMMathPoint &p,
                                                                     const RKMMathPoint &a, const RKMMathPoint &b,
                                                                     double &d2, RKMMathPoint &q, double tol)
{
  return RKMPolyDirectionalDistance::PointLine(d, p, a, b, d2, q, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_PointPlane(const RKMMathVector &d, const RKMMathPoint &p,
                                                                      const RKMMathVector &n, double c, double &d2,
                                                                      RKMMathPoint &q, double tolDet, double tolDist)
{
  // The point–plane case takes tolDet and tolDist but no tol.
  return RKMPolyDirectionalDistance::PointPlane(d, p, n, c, d2, q, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_PointSegment(const RKMMathVector &d, const RKMMathPoint &p,
                                                                        const RKMMathPoint &a, const RKMMathPoint &b,
                                                                        double &d2, RKMMathPoint &q, double tol)
{
  return RKMPolyDirectionalDistance::PointSegment(d, p, a, b, d2, q, tol);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_PointTriangle(const RKMMathVector &d, const RKMMathPoint &p,
                                                                         const RKMMathPoint *t, double &d2,
                                                                         RKMMathPoint &q, double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::PointTriangle(d, p, t, d2, q, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_SegmentPlane(const RKMMathVector &d, const RKMMathPoint &a,
                                                                        const RKMMathPoint &b, const RKMMathVector &n,
                                                                        double c, double &d2, RKMMathPoint &pa,
                                                                        RKMMathPoint &pb, double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::SegmentPlane(d, a, b, n, c, d2, pa, pb, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_SegmentSegment(
    const RKMMathVector &d, const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
    const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::SegmentSegment(d, a0, a1, b0, b1, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_SegmentTriangle(const RKMMathVector &d,
                                                                           const RKMMathPoint &a, const RKMMathPoint &b,
                                                                           const RKMMathPoint *t, double &d2,
                                                                           RKMMathPoint &pa, RKMMathPoint &pb,
                                                                           double tol, double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::SegmentTriangle(d, a, b, t, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_TrianglePlane(const RKMMathVector &d, const RKMMathPoint *t,
                                                                         const RKMMathVector &n, double c, double &d2,
                                                                         RKMMathPoint &pa, RKMMathPoint &pb, double tol,
                                                                         double tolDet, double tolDist)
{
  return RKMPolyDirectionalDistance::TrianglePlane(d, t, n, c, d2, pa, pb, tol, tolDet, tolDist);
}

unsigned char RKMPolyMathGeoDistanceUtil::SqDistanceMinDir_TriangleTriangle(const RKMMathVector &d,
                                                                            const RKMMathPoint *t1,
                                                                            const RKMMathPoint *t2, double &d2,
                                                                            RKMMathPoint &pa, RKMMathPoint &pb,
                                                                            double tol, double tolDet, double tolDist)
{
  // Both triangles are passed as pointers to three vertices each, as in the minimum-distance case
  // above.
  return RKMPolyDirectionalDistance::TriangleTriangle(d, t1, t2, d2, pa, pb, tol, tolDet, tolDist);
}
