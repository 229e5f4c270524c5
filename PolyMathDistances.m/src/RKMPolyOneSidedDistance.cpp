/*
 * Computes one-sided maximum distances: for a line, half-line, segment, triangle, plane or point X
 * and a point, segment or triangle Y, it finds the largest squared distance d2 from X to a point
 * of Y whose projection falls inside X. Linear pieces and triangles first cut Y down with Clip to
 * the slab or prism over X. For a segment Y on a linear piece, the admissible parameter interval
 * is solved in closed form instead. Planes and points scan Y's vertices directly. The distance to
 * a line, plane or point is convex along Y, so its maximum over the kept convex part lies at a
 * vertex of that part, which is why only vertices are compared. Each search starts d2 at −1, so a
 * 0 result (or d2 still −1 for the void plane forms) means no point of Y qualified.
 */
#include "RKMPolyOneSidedDistance.h"

#include "RKMMathPoint.h"
#include "RKMPolyDistanceKernel.h"

#include <cmath>

namespace
{
using K = RKMPolyDistanceKernel;

/// Room for a triangle clipped by three half-spaces (each adds at most one vertex), with a margin.
constexpr int kMaxClip = 8;

/// Sutherland–Hodgman: keeps the part of polygon in[0..n) where (y − ref)·m + slack ≥ 0, measured from
/// a point of the boundary so that far from the origin nothing cancels. A two-point polygon is a
/// segment (both its ends are kept in order, a crossing may be repeated).
int Clip(const RKMMathPoint *in, int n, const RKMMathPoint &ref, const RKMMathVector &m, double slack,
         RKMMathPoint *out)
{
  int k = 0;
  for (int i = 0; i < n; ++i)
  {
    // For n = 1, q is p itself, so the single point is kept or dropped by its own sign alone.
    const RKMMathPoint &p = in[i], &q = in[(i + 1) % n];
    // fp and fq are signed offsets from the boundary, scaled by |m|; a positive slack moves the
    // boundary outward by slack/|m|.
    const double fp = (p - ref) * m + slack, fq = (q - ref) * m + slack;
    if (fp >= 0.0)
      out[k++] = p;
    // Exactly one of fp and fq is negative here, so fp − fq is nonzero and the ratio lies in [0,
    // 1], which puts the crossing on the edge p q.
    if ((fp >= 0.0) != (fq >= 0.0))
      out[k++] = p + (q - p) * (fp / (fp - fq));
  }
  return k;
}

/// The largest squared distance from the line a0 + s·u to the points y[0..n), the first on ties;
/// pa its foot, pb the point. 0 with d2 = −1 for no point.
unsigned char FarthestFromLine(const RKMMathPoint &a0, const RKMMathVector &u, double uu, const RKMMathPoint *y, int n,
                               double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
{
  d2 = -1.0;
  for (int i = 0; i < n; ++i)
  {
    // foot is the orthogonal projection of y[i] on the line; uu is nonzero because the callers
    // reject a null piece first.
    const RKMMathPoint foot = a0 + u * (((y[i] - a0) * u) / uu);
    const double d = (y[i] - foot).SquareNorm();
    // Any real distance beats the initial −1, and the strict comparison keeps the first point on
    // ties.
    if (d > d2)
    {
      d2 = d;
      pa = foot;
      pb = y[i];
    }
  }
  // With n = 0 nothing is written to pa or pb, so they keep the values the caller preset.
  return n > 0 ? 1 : 0;
}

/// X is the piece a0 + s·u, s in r; Y the polygon y[0..n) (a segment when n = 2): the points of Y in
/// X's normal zone, where lo·|u|² ≤ (y − a0)·u ≤ hi·|u|².
unsigned char LinearPolygon(const RKMMathPoint &a0, const RKMMathPoint &a1, K::Range r, const RKMMathPoint *y, int n,
                            double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  // Presetting pa to a0 and pb to y[0] leaves defined points even on a 0 return, and it needs n ≥
  // 1.
  d2 = -1.0;
  pa = a0;
  pb = y[0];
  const RKMMathVector u = a1 - a0;
  const double uu = u * u;
  // A piece shorter than the tolerance has no direction, and therefore no normal zone.
  if (K::IsBelow(uu, tol))
    return 0;
  RKMMathPoint buf[2][kMaxClip];
  const RKMMathPoint *cur = y;
  int count = n, which = 0;
  // Only a range that starts exactly at 0 is bounded at a0; this clip keeps (y − a0)·u ≥ 0.
  if (r.lo == 0.0)
  {
    count = Clip(cur, count, a0, u, 0.0, buf[which]);
    cur = buf[which];
    // which flips, so the second clip writes into the other buffer than the one it reads.
    which ^= 1;
  }
  // Only a range that ends exactly at 1 is bounded at a1; this keeps (y − a1)·u ≤ 0 and is skipped
  // once nothing is left.
  if (r.hi == 1.0 && count > 0)
  {
    count = Clip(cur, count, a1, -u, 0.0, buf[which]);
    cur = buf[which];
  }
  return FarthestFromLine(a0, u, uu, cur, count, d2, pa, pb);
}

/// X is the piece, Y the segment b0 b1: the admissible parameters of Y solved in closed form, its ends
/// compared (the upper on ties).
unsigned char LinearSegment(const RKMMathPoint &a0, const RKMMathPoint &a1, K::Range r, const RKMMathPoint &b0,
                            const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  d2 = -1.0;
  pa = a0;
  pb = b0;
  const RKMMathVector u = a1 - a0, v = b1 - b0;
  const double uu = u * u;
  if (K::IsBelow(uu, tol))
    return 0;
  // The projection of b0 + τ·v on the piece has parameter s(τ) = (wu + τ·uv)/uu.
  const double wu = (b0 - a0) * u;
  // A null Y, as the point forms pass with both ends at one point, is judged by b0 alone, and pb
  // stays b0.
  if (K::IsBelow(v * v, tol))
  {
    const double t = wu / uu;
    if (!(t >= r.lo && t <= r.hi))
      return 0;
    pa = a0 + u * t;
    d2 = (b0 - pa).SquareNorm();
    return 1;
  }
  const double uv = u * v;
  double lo = 0.0, hi = 1.0;
  // When u and v are almost orthogonal, s(τ) is constant, so either all of Y is admissible or none
  // of it is.
  if (K::IsBelow(std::fabs(uv), tol))
  {
    if (!(wu >= r.lo * uu && wu <= r.hi * uu))
      return 0;
  }
  else
  {
    // This solves r.lo ≤ s(τ) ≤ r.hi for τ; min and max order the bounds for either sign of uv,
    // then [0, 1] limits them to the segment. Example: a0 = (0,0,0), a1 = (1,0,0), r = [0, 1], b0
    // = (−1,1,0) and b1 = (3,1,0) give uu = 1, wu = −1, uv = 4, t0 = 0.25 and t1 = 0.5.
    const double t0 = (r.lo * uu - wu) / uv, t1 = (r.hi * uu - wu) / uv;
    lo = std::fmax(lo, std::fmin(t0, t1));
    hi = std::fmin(hi, std::fmax(t0, t1));
    if (!(lo <= hi))
      return 0;
  }
  // hi is tried first and wins ties. In the example both ends lie at distance 1, so pb = (1,1,0)
  // and pa = (1,0,0).
  const double taus[2] = {hi, lo};
  for (double tau : taus)
  {
    // A τ of exactly 0 or 1 reuses the stored end, so that end is returned without rounding.
    const RKMMathPoint q = tau == 0.0 ? b0 : (tau == 1.0 ? b1 : b0 + v * tau);
    const RKMMathPoint foot = a0 + u * ((tau * uv + wu) / uu);
    const double d = (q - foot).SquareNorm();
    if (d > d2)
    {
      d2 = d;
      pa = foot;
      pb = q;
    }
  }
  return 1;
}

/// The prism over triangle t: its inward side normals m[i] = n × e_i (not unit), with the sides moved
/// out by tolDist.
struct Prism
{
  // n is the normal e0 × (t2 − t0) and nn its squared length; m and slack are filled only when the
  // triangle is not flat.
  RKMMathVector n, m[3];
  double nn = 0.0, slack[3] = {0.0, 0.0, 0.0};
  bool flat = true;

  Prism(const RKMMathPoint *t, double tolDist)
  {
    const RKMMathVector e0 = t[1] - t[0], e2 = t[0] - t[2];
    n = e0 ^ (t[2] - t[0]);
    nn = n * n;
    // nn equals |e0|²·|e2|² times the squared sine of the angle at t[0], so this compares that
    // squared sine with kFlat; a NaN normal also counts as flat.
    flat = !(nn > K::kFlat * (e0 * e0) * (e2 * e2));
    for (int i = 0; i < 3 && !flat; ++i)
    {
      // The triangle runs counterclockwise about n, so n × edge points into the triangle.
      m[i] = n ^ (t[(i + 1) % 3] - t[i]);
      // Scaling by |m[i]| puts tolDist in the units of (y − t[i])·m[i], so points up to |tolDist|
      // outside a side still pass.
      slack[i] = std::fabs(tolDist) * m[i].Norm();
    }
  }
};

/// The points of polygon y[0..n) over triangle t, farthest from its plane (first on ties).
unsigned char TrianglePolygon(const RKMMathPoint *t, const RKMMathPoint *y, int n, double &d2, RKMMathPoint &pa,
                              RKMMathPoint &pb, double tolDist)
{
  d2 = -1.0;
  pa = t[0];
  pb = y[0];
  const Prism prism(t, tolDist);
  if (prism.flat)
    return 0;
  RKMMathPoint buf[2][kMaxClip];
  const RKMMathPoint *cur = y;
  int count = n;
  // The clips alternate buffers, and the third one reads buf[1] and writes buf[0]; the loop stops
  // as soon as nothing is left.
  for (int i = 0; i < 3 && count > 0; ++i)
  {
    count = Clip(cur, count, t[i], prism.m[i], prism.slack[i], buf[i & 1]);
    cur = buf[i & 1];
  }
  for (int i = 0; i < count; ++i)
  {
    // delta/|n| is the signed distance to the plane, so delta²/nn is its square and cur[i] −
    // n·delta/nn is the foot.
    const double delta = (cur[i] - t[0]) * prism.n, d = delta * delta / prism.nn;
    if (d > d2)
    {
      d2 = d;
      pb = cur[i];
      pa = cur[i] - prism.n * (delta / prism.nn);
    }
  }
  return count > 0 ? 1 : 0;
}

/// The vertex of y[0..n) farthest from the plane (first on ties), its foot q.
void FarthestFromPlane(RKMMathVector n, double c, const RKMMathPoint *y, int count, double &d2, RKMMathPoint &q,
                       RKMMathPoint &e)
{
  // n and c are used as K::NormalizePlane leaves them, and distances are measured to the plane y·n
  // = c.
  K::NormalizePlane(n, c);
  const double nn = n * n;
  e = q = y[0];
  d2 = -1.0;
  // A null or NaN normal leaves d2 at −1 and q, e at y[0]; there is no return code.
  if (!(nn > 0.0))
    return;
  for (int i = 0; i < count; ++i)
  {
    const double delta = y[i].AsVector() * n - c, d = delta * delta / nn;
    if (d > d2)
    {
      d2 = d;
      e = y[i];
      K::PlaneFoot(y[i], n, nn, c, q);
    }
  }
}

// Gives the largest squared distance from p to y[0..n), first on ties, with the vertex in q; it
// reports 1 for any n.
unsigned char FarthestVertex(const RKMMathPoint &p, const RKMMathPoint *y, int n, double &d2, RKMMathPoint &q)
{
  d2 = -1.0;
  for (int i = 0; i < n; ++i)
  {
    const double d = (y[i] - p).SquareNorm();
    if (d > d2)
    {
      d2 = d;
      q = y[i];
    }
  }
  return 1;
}
} // namespace

// X is the half-line from a through b and Y the point p; q receives the foot on X, and p goes to a
// scratch slot.
unsigned char RKMPolyOneSidedDistance::HalfLinePoint(const RKMMathPoint &a, const RKMMathPoint &b,
                                                     const RKMMathPoint &p, double &d2, RKMMathPoint &q, double tol)
{
  RKMMathPoint same;
  return LinearSegment(a, b, K::kHalfLine, p, p, d2, q, same, tol);
}

unsigned char RKMPolyOneSidedDistance::HalfLineSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                       const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
                                                       RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  return LinearSegment(a0, a1, K::kHalfLine, b0, b1, d2, pa, pb, tol);
}

unsigned char RKMPolyOneSidedDistance::HalfLineTriangle(const RKMMathPoint &a, const RKMMathPoint &b,
                                                        const RKMMathPoint *t, double &d2, RKMMathPoint &pa,
                                                        RKMMathPoint &pb, double tol)
{
  return LinearPolygon(a, b, K::kHalfLine, t, 3, d2, pa, pb, tol);
}

unsigned char RKMPolyOneSidedDistance::LineSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                   const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
                                                   RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  return LinearSegment(a0, a1, K::kLine, b0, b1, d2, pa, pb, tol);
}

unsigned char RKMPolyOneSidedDistance::LineTriangle(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t,
                                                    double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  return LinearPolygon(a, b, K::kLine, t, 3, d2, pa, pb, tol);
}

// e receives the end farther from the plane and q its foot; the plane's normal zone is everything,
// so both ends are candidates.
void RKMPolyOneSidedDistance::PlaneSegment(const RKMMathVector &n, double c, const RKMMathPoint &a,
                                           const RKMMathPoint &b, double &d2, RKMMathPoint &q, RKMMathPoint &e)
{
  const RKMMathPoint ends[2] = {a, b};
  FarthestFromPlane(n, c, ends, 2, d2, q, e);
}

void RKMPolyOneSidedDistance::PlaneTriangle(const RKMMathVector &n, double c, const RKMMathPoint *t, double &d2,
                                            RKMMathPoint &q, RKMMathPoint &e)
{
  FarthestFromPlane(n, c, t, 3, d2, q, e);
}

unsigned char RKMPolyOneSidedDistance::PointSegment(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b,
                                                    double &d2, RKMMathPoint &q)
{
  const RKMMathPoint ends[2] = {a, b};
  return FarthestVertex(p, ends, 2, d2, q);
}

unsigned char RKMPolyOneSidedDistance::PointTriangle(const RKMMathPoint &p, const RKMMathPoint *t, double &d2,
                                                     RKMMathPoint &q)
{
  return FarthestVertex(p, t, 3, d2, q);
}

// q receives the foot on the segment a b, and only if p projects within it.
unsigned char RKMPolyOneSidedDistance::SegmentPoint(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &p,
                                                    double &d2, RKMMathPoint &q, double tol)
{
  RKMMathPoint same;
  return LinearSegment(a, b, K::kSegment, p, p, d2, q, same, tol);
}

unsigned char RKMPolyOneSidedDistance::SegmentSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                      const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
                                                      RKMMathPoint &pa, RKMMathPoint &pb, double tol)
{
  return LinearSegment(a0, a1, K::kSegment, b0, b1, d2, pa, pb, tol);
}

unsigned char RKMPolyOneSidedDistance::SegmentTriangle(const RKMMathPoint &a, const RKMMathPoint &b,
                                                       const RKMMathPoint *t, double &d2, RKMMathPoint &pa,
                                                       RKMMathPoint &pb, double tol)
{
  return LinearPolygon(a, b, K::kSegment, t, 3, d2, pa, pb, tol);
}

// With zero slack, p counts only if it lies over the closed triangle; q receives its foot on the
// plane.
unsigned char RKMPolyOneSidedDistance::TrianglePoint(const RKMMathPoint *t, const RKMMathPoint &p, double &d2,
                                                     RKMMathPoint &q)
{
  RKMMathPoint same;
  return TrianglePolygon(t, &p, 1, d2, q, same, 0.0);
}

unsigned char RKMPolyOneSidedDistance::TriangleSegment(const RKMMathPoint *t, const RKMMathPoint &a,
                                                       const RKMMathPoint &b, double &d2, RKMMathPoint &pa,
                                                       RKMMathPoint &pb, double tol, double, double tolDist)
{
  const RKMMathPoint ends[2] = {a, b};
  // IsBelow on the squared length decides whether the segment collapses to its end a.
  return TrianglePolygon(t, ends, K::IsBelow((b - a).SquareNorm(), tol) ? 1 : 2, d2, pa, pb, tolDist);
}

unsigned char RKMPolyOneSidedDistance::TriangleTriangle(const RKMMathPoint *t1, const RKMMathPoint *t2, double &d2,
                                                        RKMMathPoint &pa, RKMMathPoint &pb, double, double,
                                                        double tolDist)
{
  // t1 is X and t2 is Y: the parts of t2 over t1, with t1's sides widened by tolDist, are
  // searched.
  return TrianglePolygon(t1, t2, 3, d2, pa, pb, tolDist);
}
