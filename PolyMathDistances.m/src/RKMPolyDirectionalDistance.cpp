#include "RKMPolyDirectionalDistance.h"

#include "RKMMathBox.h"
#include "RKMMathPoint.h"
#include "RKMPolyDistanceKernel.h"
#include "RKMPolyMathGeoDistanceUtil.h"

#include <cmath>
#include <limits>
#include <utility>

// The moves t·d that bring X into contact with Y form an interval T of t (X and Y are convex). When 0
// is not in T, its end nearer 0 is reached at a contact between a vertex of one and the other, or
// between two edges crossing while d leaves their plane: every such contact is collected and the
// nearest kept. Each candidate is a true contact (within the tolerances), so collecting more than the
// minimum set never changes the answer; lines carry their point a as a vertex so that two parallel
// lines still have one. 0 is in T when the closest pair at rest is within tol, or when contacts lie
// on both sides of 0 (T is convex).

namespace
{
using Util = RKMPolyMathGeoDistanceUtil;
constexpr auto IsBelow = RKMPolyDistanceKernel::IsBelow;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUnreachable = RKMPolyMathGeoDistanceUtil::Unreachable;

bool Finite(const RKMMathPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

struct Tols
{
  double len2;   ///< squared length under which a piece is its point a
  double sin2;   ///< squared sine under which two directions are parallel
  double reach2; ///< squared distance under which a point reaches a line or point
  double det;    ///< triple product under which three directions are coplanar
  double dist;   ///< distance under which a point is on a triangle's plane
};

/// a + s·u, s in [lo, hi]; b is the end of a segment, returned exactly at s = 1.
struct Edge
{
  RKMMathPoint a, b;
  RKMMathVector u;
  double lo, hi;

  RKMMathPoint At(double s) const { return s == 0.0 ? a : (s == 1.0 && hi == 1.0 ? b : a + u * s); }
};

/// Whether s is in the edge's range up to its rounding (a few ulps of 1 past a finite end), and then
/// s clamped into it.
bool Within(const Edge &e, double &s)
{
  constexpr double slack = 4.0 * std::numeric_limits<double>::epsilon();
  if (!(s >= e.lo - slack && s <= e.hi + slack))
    return false;
  s = s < e.lo ? e.lo : (s > e.hi ? e.hi : s);
  return true;
}

/// A primitive as its vertices (a line's or half-line's point a included), its edges and, for a
/// triangle with area, its face (v[0], v[1], v[2] with normal n).
struct Shape
{
  RKMMathPoint v[3];
  int nv = 0;
  Edge e[3];
  int ne = 0;
  bool face = false;
  RKMMathVector n;
};

Shape PointShape(const RKMMathPoint &p)
{
  Shape s;
  s.v[0] = p;
  s.nv = 1;
  return s;
}

Shape LinearShape(const RKMMathPoint &a, const RKMMathPoint &b, double lo, double hi, const Tols &tl)
{
  Shape s = PointShape(a);
  const RKMMathVector u = b - a;
  if (IsBelow(u * u, tl.len2))
    return s;
  if (hi == 1.0)
    s.v[s.nv++] = b;
  s.e[s.ne++] = {a, b, u, lo, hi};
  return s;
}

/// A triangle with a short edge or parallel edges has no area: it is the union of its edges.
Shape TriangleShape(const RKMMathPoint *t, const Tols &tl)
{
  Shape s;
  bool shortEdge = false;
  for (int i = 0; i < 3; ++i)
  {
    s.v[s.nv++] = t[i];
    const RKMMathPoint &b = t[(i + 1) % 3];
    const RKMMathVector u = b - t[i];
    if (IsBelow(u * u, tl.len2))
      shortEdge = true;
    else
      s.e[s.ne++] = {t[i], b, u, 0.0, 1.0};
  }
  const RKMMathVector e1 = t[1] - t[0], e2 = t[2] - t[0];
  s.n = e1 ^ e2;
  s.face = !shortEdge && !IsBelow(s.n * s.n, tl.sin2 * (e1 * e1) * (e2 * e2));
  return s;
}

/// Columns c0, c1, c2 and right side w: x by Cramer's rule; false when |det| is below tolDet or zero.
bool Solve(const RKMMathVector &c0, const RKMMathVector &c1, const RKMMathVector &c2, const RKMMathVector &w,
           double tolDet, double *x)
{
  const RKMMathVector k = c1 ^ c2;
  const double det = c0 * k;
  if (IsBelow(std::fabs(det), tolDet))
    return false;
  x[0] = (w * k) / det;
  x[1] = (c0 * (w ^ c2)) / det;
  x[2] = (c0 * (c1 ^ w)) / det;
  return true;
}

/// The contacts found so far: the first of the nearest, and on which sides of 0 their moves lie.
struct Best
{
  Best(const RKMMathVector &dir, double r2) : d(dir), reach2(r2) {}

  RKMMathVector d;
  double reach2;
  bool any = false, neg = false, pos = false, zero = false;
  double d2 = kUnreachable;
  RKMMathPoint pa, pb;

  /// x on X, y on Y; atRest when the contact holds without a move.
  void Offer(const RKMMathPoint &x, const RKMMathPoint &y, bool atRest = false)
  {
    const RKMMathVector m = y - x;
    const double e = m * m;
    if (!std::isfinite(e))
      return;
    const double side = m * d;
    if (atRest || IsBelow(e, reach2))
      zero = true;
    else if (side > 0.0)
      pos = true;
    else if (side < 0.0)
      neg = true;
    if (!any || e < d2)
    {
      any = true;
      d2 = e;
      pa = x;
      pb = y;
    }
  }
};

/// Offers the pair (p, q) as (point of X, point of Y), or reversed when p is a vertex of Y.
void Offer(Best &best, bool reversed, const RKMMathPoint &p, const RKMMathPoint &q, bool atRest = false)
{
  if (reversed)
    best.Offer(q, p, atRest);
  else
    best.Offer(p, q, atRest);
}

/// p moved along dir onto the piece. A line along dir parallel to the piece reaches it only from the
/// piece's own line, and then first at the foot of p clamped to the piece's range.
void PointEdge(const RKMMathPoint &p, const RKMMathVector &dir, const Edge &e, const Tols &tl, bool reversed,
               Best &best)
{
  const RKMMathVector w = dir ^ e.u, ap = p - e.a;
  const double ww = w * w, uu = e.u * e.u;
  if (IsBelow(ww, tl.sin2 * (dir * dir) * uu))
  {
    const RKMMathVector off = ap ^ e.u;
    if (!IsBelow(off * off, tl.reach2 * uu))
      return;
    const double s = (ap * e.u) / uu;
    const double c = s < e.lo ? e.lo : (s > e.hi ? e.hi : s);
    Offer(best, reversed, p, e.At(c), c == s);
    return;
  }
  // The two lines meet when p's line is within reach of the piece's; s is the foot of their common
  // perpendicular on the piece.
  const double g = ap * w;
  if (!IsBelow(g * g, tl.reach2 * ww))
    return;
  double s = ((ap ^ dir) * (e.u ^ dir)) / ww;
  if (!Within(e, s))
    return;
  Offer(best, reversed, p, e.At(s));
}

/// p moved along dir onto the face of a triangle: through its plane, or, along a plane that p lies in,
/// from inside (the edges give the entries from outside).
void PointFace(const RKMMathPoint &p, const RKMMathVector &dir, const Shape &y, const Tols &tl, bool reversed,
               Best &best)
{
  const RKMMathVector e1 = y.v[1] - y.v[0], e2 = y.v[2] - y.v[0], w = p - y.v[0];
  double x[3];
  if (Solve(e1, e2, -dir, w, tl.det, x))
  {
    if (x[0] >= 0.0 && x[1] >= 0.0 && x[0] + x[1] <= 1.0)
      Offer(best, reversed, p, y.v[0] + e1 * x[0] + e2 * x[1]);
    return;
  }
  const double nn = y.n * y.n, h = y.n * w;
  if (!IsBelow(std::fabs(h), tl.dist * y.n.Norm()))
    return;
  const double s = ((w ^ e2) * y.n) / nn, r = ((e1 ^ w) * y.n) / nn;
  if (s >= 0.0 && r >= 0.0 && s + r <= 1.0)
    Offer(best, reversed, p, y.v[0] + e1 * s + e2 * r, true);
}

void PointShapeContacts(const RKMMathPoint &p, const RKMMathVector &dir, const Shape &y, const Tols &tl, bool reversed,
                        Best &best)
{
  if (y.face)
    PointFace(p, dir, y, tl, reversed, best);
  for (int i = 0; i < y.ne; ++i)
    PointEdge(p, dir, y.e[i], tl, reversed, best);
  // Vertex onto vertex as well: there the edges' parameters round to either side of their ends.
  for (int i = 0; i < y.nv; ++i)
  {
    const RKMMathVector off = (y.v[i] - p) ^ dir;
    if (IsBelow(off * off, tl.reach2 * (dir * dir)))
      Offer(best, reversed, p, y.v[i]);
  }
}

/// Edges crossing at one move: s·u − r·v + t·d = b0 − a0, unless u, v, d are coplanar.
void EdgeEdge(const Edge &ex, const Edge &ey, const RKMMathVector &d, const Tols &tl, Best &best)
{
  double x[3];
  if (!Solve(ex.u, -ey.u, d, ey.a - ex.a, tl.det, x))
    return;
  if (Within(ex, x[0]) && Within(ey, x[1]))
    best.Offer(ex.At(x[0]), ey.At(x[1]));
}

struct Closest
{
  double d2 = kUnreachable;
  RKMMathPoint pa, pb;
};

/// The family's one algorithm for primitives without a plane; m is the closest pair at rest.
unsigned char Sweep(const RKMMathVector &d, const Shape &x, const Shape &y, const Tols &tl, const Closest &m,
                    double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
{
  Best best(d, tl.reach2);
  bool meets = m.d2 <= tl.reach2;
  if (!meets && !IsBelow(d * d, tl.len2))
  {
    for (int i = 0; i < x.nv; ++i)
      PointShapeContacts(x.v[i], d, y, tl, false, best);
    for (int j = 0; j < y.nv; ++j)
      PointShapeContacts(y.v[j], -d, x, tl, true, best);
    for (int i = 0; i < x.ne; ++i)
      for (int j = 0; j < y.ne; ++j)
        EdgeEdge(x.e[i], y.e[j], d, tl, best);
    meets = best.zero || (best.neg && best.pos);
  }
  if (meets)
  {
    // Coordinates whose products overflow leave no closest pair: the first points stand for it.
    const bool finite = Finite(m.pa) && Finite(m.pb);
    d2 = 0.0;
    pa = finite ? m.pa : x.v[0];
    pb = finite ? m.pb : y.v[0];
    return 1;
  }
  if (!best.any)
  {
    d2 = kUnreachable;
    pa = x.v[0];
    pb = y.v[0];
    return 0;
  }
  d2 = best.d2;
  pa = best.pa;
  pb = best.pb;
  return 1;
}

Tols General(double tol, double tolDet, double tolDist) { return {tol, tol, tol, tolDet, tolDist}; }

/// p moved along d onto the plane n·x = c (nl = |n| > 0); q = p when not found. tolDet bounds d·n,
/// tolDist the distance |n·p − c| / |n|.
unsigned char PointPlaneCore(const RKMMathVector &d, const RKMMathPoint &p, const RKMMathVector &n, double c, double nl,
                             double tolDet, double tolDist, double &d2, RKMMathPoint &q)
{
  const double dn = d * n, f = p.AsVector() * n - c;
  if (!IsBelow(std::fabs(dn), tolDet))
  {
    q = p + d * (-f / dn);
    d2 = (q - p).SquareNorm();
    if (std::isfinite(d2))
      return 1;
  }
  else if (!std::isnan(f) && IsBelow(std::fabs(f), tolDist * nl))
  {
    q = p;
    d2 = 0.0;
    return 1;
  }
  q = p;
  d2 = kUnreachable;
  return 0;
}

enum class Reach
{
  None,
  HalfLine,
  Line
};

/// X against a plane: X is the points v[0..nv) (a point, a segment's ends, a triangle's vertices) or
/// the point v[0] with direction u. Already across (an end on it, ends on both sides, a line not
/// parallel to it, a half-line heading to it): 0 at the crossing. Otherwise the end nearest the plane
/// (the first on ties) moves, as PointPlane.
unsigned char ToPlane(const RKMMathVector &d, const RKMMathPoint *v, int nv, const RKMMathVector &u, Reach reach,
                      const RKMMathVector &n, double c, double tolDet, double tolDist, double &d2, RKMMathPoint &pa,
                      RKMMathPoint &pb)
{
  const double nl = n.Norm();
  pa = pb = v[0];
  if (!(nl > 0.0))
  {
    d2 = c == 0.0 ? 0.0 : kUnreachable;
    return c == 0.0;
  }
  double f[3];
  for (int i = 0; i < nv; ++i)
  {
    f[i] = v[i].AsVector() * n - c;
    if (f[i] == 0.0)
    {
      d2 = 0.0;
      pa = pb = v[i];
      return 1;
    }
  }
  const int edges = nv == 3 ? 3 : nv - 1;
  for (int i = 0; i < edges; ++i)
  {
    const int j = (i + 1) % nv;
    if ((f[i] < 0.0) == (f[j] < 0.0))
      continue;
    const RKMMathPoint x = v[i] + (v[j] - v[i]) * (f[i] / (f[i] - f[j]));
    if (Finite(x))
    {
      d2 = 0.0;
      pa = pb = x;
      return 1;
    }
  }
  const double un = u * n;
  if (reach != Reach::None && !IsBelow(std::fabs(un), tolDet) && (reach == Reach::Line || (f[0] < 0.0) != (un < 0.0)))
  {
    const RKMMathPoint x = v[0] + u * (-f[0] / un);
    if (std::isfinite((x - v[0]).SquareNorm()))
    {
      d2 = 0.0;
      pa = pb = x;
      return 1;
    }
  }
  int k = 0;
  for (int i = 1; i < nv; ++i)
    if (std::fabs(f[i]) < std::fabs(f[k]))
      k = i;
  if (PointPlaneCore(d, v[k], n, c, nl, tolDet, tolDist, d2, pb))
  {
    pa = v[k];
    return 1;
  }
  pa = pb = v[0];
  return 0;
}

/// The box of the moves t·d taking p into [lo, hi]: per-axis slabs, an axis along which d is null by
/// tol needing p inside already.
unsigned char Slabs(const RKMMathVector &d, const RKMMathPoint &p, const double *lo, const double *hi, double tol,
                    double &d2)
{
  double t0 = -kInf, t1 = kInf;
  d2 = kUnreachable;
  for (int i = 0; i < 3; ++i)
  {
    // A NaN limit (the difference of two infinite ones) leaves that side open, as the box does.
    const double l = std::isnan(lo[i]) ? -kInf : lo[i], h = std::isnan(hi[i]) ? kInf : hi[i];
    if (IsBelow(d[i] * d[i], tol))
    {
      if (!(p[i] >= l && p[i] <= h))
        return 0;
      continue;
    }
    double a = (l - p[i]) / d[i], b = (h - p[i]) / d[i];
    if (a > b)
      std::swap(a, b);
    if (a > t0)
      t0 = a;
    if (b < t1)
      t1 = b;
  }
  if (!(t0 <= t1))
    return 0;
  const double t = t0 > 0.0 ? t0 : (t1 < 0.0 ? t1 : 0.0);
  const double e = t == 0.0 ? 0.0 : t * t * (d * d);
  if (!std::isfinite(e))
    return 0;
  d2 = e;
  return 1;
}
/// Planes made of unit normals first, so that the tests read as sines and distances and nothing
/// overflows for large normals. A null normal is all space (offset 0) or nothing.
unsigned char UnitPlanes(const RKMMathVector &d, const RKMMathVector &n1, double c1, const RKMMathVector &n2, double c2,
                         double &d2, RKMMathPoint &p1, RKMMathPoint &p2, double tol)
{
  const double l1 = n1.Norm(), l2 = n2.Norm();
  const bool null1 = !(l1 > 0.0), null2 = !(l2 > 0.0);
  const RKMMathVector u1 = null1 ? n1 : n1 / l1, u2 = null2 ? n2 : n2 / l2;
  const double e1 = null1 ? c1 : c1 / l1, e2 = null2 ? c2 : c2 / l2;
  if (null1 || null2)
  {
    p1 = p2 = null1 ? (null2 ? RKMMathPoint() : RKMMathPoint(u2 * e2)) : RKMMathPoint(u1 * e1);
    const bool empty = (null1 && c1 != 0.0) || (null2 && c2 != 0.0);
    d2 = empty ? kUnreachable : 0.0;
    return !empty;
  }
  const RKMMathVector m = u1 ^ u2;
  if (!IsBelow(m * m, tol))
  {
    Util::SqDistanceMin_PlanePlane(u1, e1, u2, e2, d2, p1, p2, tol);
    d2 = 0.0;
    return 1;
  }
  // Parallel: the gap is crossed by a move along d that leaves the planes' direction.
  p1 = RKMMathPoint(u1 * e1);
  const double f = p1.AsVector() * u2 - e2, dd = d * d, dn = d * u2;
  if (IsBelow(f * f, tol))
  {
    p2 = p1 - u2 * f;
    d2 = 0.0;
    return 1;
  }
  p2 = p1;
  d2 = kUnreachable;
  if (IsBelow(dd, tol) || IsBelow(dn * dn, tol * dd))
    return 0;
  p2 = p1 + d * (-f / dn);
  d2 = (p2 - p1).SquareNorm();
  return 1;
}
} // namespace

unsigned char RKMPolyDirectionalDistance::BoxBox(const RKMMathVector &d, const RKMMathBox &b1, const RKMMathBox &b2,
                                                 double &d2, double tol)
{
  double l1[6], l2[6];
  d2 = kUnreachable;
  if (b1.GetLimits(l1[0], l1[1], l1[2], l1[3], l1[4], l1[5]) != S_OK ||
      b2.GetLimits(l2[0], l2[1], l2[2], l2[3], l2[4], l2[5]) != S_OK)
    return 0;
  // b1 + t·d meets b2 exactly when t·d lies in the box b2 − b1.
  double lo[3], hi[3];
  for (int i = 0; i < 3; ++i)
  {
    lo[i] = l2[2 * i] - l1[2 * i + 1];
    hi[i] = l2[2 * i + 1] - l1[2 * i];
  }
  return Slabs(d, RKMMathPoint(), lo, hi, tol, d2);
}

unsigned char RKMPolyDirectionalDistance::PointBox(const RKMMathVector &d, const RKMMathPoint &p, const RKMMathBox &box,
                                                   double &d2, double tol)
{
  double l[6];
  d2 = kUnreachable;
  if (box.GetLimits(l[0], l[1], l[2], l[3], l[4], l[5]) != S_OK)
    return 0;
  const double lo[3] = {l[0], l[2], l[4]}, hi[3] = {l[1], l[3], l[5]};
  return Slabs(d, p, lo, hi, tol, d2);
}

unsigned char RKMPolyDirectionalDistance::PlanePlane(const RKMMathVector &d, const RKMMathVector &n1, double c1,
                                                     const RKMMathVector &n2, double c2, double &d2, RKMMathPoint &p1,
                                                     RKMMathPoint &p2, double tol)
{
  const unsigned char found = UnitPlanes(d, n1, c1, n2, c2, d2, p1, p2, tol);
  if (std::isfinite(d2) && Finite(p1) && Finite(p2))
    return found;
  // An offset too large for its normal puts the planes beyond the doubles.
  p1 = p2 = RKMMathPoint();
  if (found && d2 == 0.0)
    return 1;
  d2 = kUnreachable;
  return 0;
}

unsigned char RKMPolyDirectionalDistance::PointPlane(const RKMMathVector &d, const RKMMathPoint &p,
                                                     const RKMMathVector &n, double c, double &d2, RKMMathPoint &q,
                                                     double tolDet, double tolDist)
{
  RKMMathPoint pa;
  return ToPlane(d, &p, 1, RKMMathVector(), Reach::None, n, c, tolDet, tolDist, d2, pa, q);
}

unsigned char RKMPolyDirectionalDistance::SegmentPlane(const RKMMathVector &d, const RKMMathPoint &a,
                                                       const RKMMathPoint &b, const RKMMathVector &n, double c,
                                                       double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tolDet,
                                                       double tolDist)
{
  const RKMMathPoint v[2] = {a, b};
  return ToPlane(d, v, 2, RKMMathVector(), Reach::None, n, c, tolDet, tolDist, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::HalfLinePlane(const RKMMathVector &d, const RKMMathPoint &a,
                                                        const RKMMathPoint &b, const RKMMathVector &n, double c,
                                                        double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tolDet,
                                                        double tolDist)
{
  return ToPlane(d, &a, 1, b - a, Reach::HalfLine, n, c, tolDet, tolDist, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::LinePlane(const RKMMathVector &d, const RKMMathPoint &a,
                                                    const RKMMathPoint &b, const RKMMathVector &n, double c, double &d2,
                                                    RKMMathPoint &pa, RKMMathPoint &pb, double tolDet, double tolDist)
{
  return ToPlane(d, &a, 1, b - a, Reach::Line, n, c, tolDet, tolDist, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::TrianglePlane(const RKMMathVector &d, const RKMMathPoint *t,
                                                        const RKMMathVector &n, double c, double &d2, RKMMathPoint &pa,
                                                        RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  const RKMMathVector still = IsBelow(d * d, tol) ? RKMMathVector() : d;
  return ToPlane(still, t, 3, RKMMathVector(), Reach::None, n, c, tolDet, tolDist, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::PointLine(const RKMMathVector &d, const RKMMathPoint &p,
                                                    const RKMMathPoint &a, const RKMMathPoint &b, double &d2,
                                                    RKMMathPoint &q, double tol)
{
  const Tols tl{tol, tol, tol, 0.0, 0.0};
  Closest m{kUnreachable, p, p};
  Util::SqDistanceMin_PointLine(p, a, b, m.d2, m.pb, tol);
  RKMMathPoint pa;
  return Sweep(d, PointShape(p), LinearShape(a, b, -kInf, kInf, tl), tl, m, d2, pa, q);
}

unsigned char RKMPolyDirectionalDistance::PointHalfLine(const RKMMathVector &d, const RKMMathPoint &p,
                                                        const RKMMathPoint &a, const RKMMathPoint &b, double &d2,
                                                        RKMMathPoint &q, double tol)
{
  const Tols tl{tol, tol, tol, 0.0, 0.0};
  Closest m{kUnreachable, p, p};
  Util::SqDistanceMin_PointHalfLine(p, a, b, m.d2, m.pb, tol);
  RKMMathPoint pa;
  return Sweep(d, PointShape(p), LinearShape(a, b, 0.0, kInf, tl), tl, m, d2, pa, q);
}

unsigned char RKMPolyDirectionalDistance::PointSegment(const RKMMathVector &d, const RKMMathPoint &p,
                                                       const RKMMathPoint &a, const RKMMathPoint &b, double &d2,
                                                       RKMMathPoint &q, double tol)
{
  const Tols tl{tol, tol, tol, 0.0, 0.0};
  Closest m{kUnreachable, p, p};
  Util::SqDistanceMin_PointSegment(p, a, b, m.d2, m.pb, tol);
  RKMMathPoint pa;
  return Sweep(d, PointShape(p), LinearShape(a, b, 0.0, 1.0, tl), tl, m, d2, pa, q);
}

unsigned char RKMPolyDirectionalDistance::PointTriangle(const RKMMathVector &d, const RKMMathPoint &p,
                                                        const RKMMathPoint *t, double &d2, RKMMathPoint &q,
                                                        double tolDet, double tolDist)
{
  // No length tolerance here: only exact degeneracies count, and reaching means coming within tolDist.
  const Tols tl{0.0, 0.0, tolDist * tolDist, tolDet, tolDist};
  Closest m{kUnreachable, p, p};
  Util::SqDistanceMin_PointTriangle(p, t, m.d2, m.pb);
  RKMMathPoint pa;
  return Sweep(d, PointShape(p), TriangleShape(t, tl), tl, m, d2, pa, q);
}

unsigned char RKMPolyDirectionalDistance::LineLine(const RKMMathVector &d, const RKMMathPoint &a0,
                                                   const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                   const RKMMathPoint &b1, double &d2, RKMMathPoint &pa,
                                                   RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  const Tols tl = General(tol, tolDet, tolDist);
  Closest m;
  Util::SqDistanceMin_LineLine(a0, a1, b0, b1, m.d2, m.pa, m.pb, tol);
  return Sweep(d, LinearShape(a0, a1, -kInf, kInf, tl), LinearShape(b0, b1, -kInf, kInf, tl), tl, m, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::LineHalfLine(const RKMMathVector &d, const RKMMathPoint &a0,
                                                       const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                       const RKMMathPoint &b1, double &d2, RKMMathPoint &pa,
                                                       RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  const Tols tl = General(tol, tolDet, tolDist);
  Closest m;
  Util::SqDistanceMin_LineHalfLine(a0, a1, b0, b1, m.d2, m.pa, m.pb, tol);
  return Sweep(d, LinearShape(a0, a1, -kInf, kInf, tl), LinearShape(b0, b1, 0.0, kInf, tl), tl, m, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::LineSegment(const RKMMathVector &d, const RKMMathPoint &a0,
                                                      const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                      const RKMMathPoint &b1, double &d2, RKMMathPoint &pa,
                                                      RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  const Tols tl = General(tol, tolDet, tolDist);
  Closest m;
  Util::SqDistanceMin_LineSegment(a0, a1, b0, b1, m.d2, m.pa, m.pb, tol);
  return Sweep(d, LinearShape(a0, a1, -kInf, kInf, tl), LinearShape(b0, b1, 0.0, 1.0, tl), tl, m, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::LineTriangle(const RKMMathVector &d, const RKMMathPoint &a,
                                                       const RKMMathPoint &b, const RKMMathPoint *t, double &d2,
                                                       RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet,
                                                       double tolDist)
{
  const Tols tl = General(tol, tolDet, tolDist);
  Closest m;
  Util::SqDistanceMin_LineTriangle(a, b, t, m.d2, m.pa, m.pb, tol, tolDet);
  return Sweep(d, LinearShape(a, b, -kInf, kInf, tl), TriangleShape(t, tl), tl, m, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::HalfLineHalfLine(const RKMMathVector &d, const RKMMathPoint &a0,
                                                           const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                           const RKMMathPoint &b1, double &d2, RKMMathPoint &pa,
                                                           RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  const Tols tl = General(tol, tolDet, tolDist);
  Closest m;
  Util::SqDistanceMin_HalfLineHalfLine(a0, a1, b0, b1, m.d2, m.pa, m.pb, tol);
  return Sweep(d, LinearShape(a0, a1, 0.0, kInf, tl), LinearShape(b0, b1, 0.0, kInf, tl), tl, m, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::HalfLineSegment(const RKMMathVector &d, const RKMMathPoint &a0,
                                                          const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                          const RKMMathPoint &b1, double &d2, RKMMathPoint &pa,
                                                          RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  const Tols tl = General(tol, tolDet, tolDist);
  Closest m;
  Util::SqDistanceMin_HalfLineSegment(a0, a1, b0, b1, m.d2, m.pa, m.pb, tol);
  return Sweep(d, LinearShape(a0, a1, 0.0, kInf, tl), LinearShape(b0, b1, 0.0, 1.0, tl), tl, m, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::HalfLineTriangle(const RKMMathVector &d, const RKMMathPoint &a,
                                                           const RKMMathPoint &b, const RKMMathPoint *t, double &d2,
                                                           RKMMathPoint &pa, RKMMathPoint &pb, double tol,
                                                           double tolDet, double tolDist)
{
  const Tols tl = General(tol, tolDet, tolDist);
  Closest m;
  Util::SqDistanceMin_HalfLineTriangle(a, b, t, m.d2, m.pa, m.pb, tol, tolDet);
  return Sweep(d, LinearShape(a, b, 0.0, kInf, tl), TriangleShape(t, tl), tl, m, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::SegmentSegment(const RKMMathVector &d, const RKMMathPoint &a0,
                                                         const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                         const RKMMathPoint &b1, double &d2, RKMMathPoint &pa,
                                                         RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  const Tols tl = General(tol, tolDet, tolDist);
  Closest m;
  Util::SqDistanceMin_SegmentSegment(a0, a1, b0, b1, m.d2, m.pa, m.pb, tol);
  return Sweep(d, LinearShape(a0, a1, 0.0, 1.0, tl), LinearShape(b0, b1, 0.0, 1.0, tl), tl, m, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::SegmentTriangle(const RKMMathVector &d, const RKMMathPoint &a,
                                                          const RKMMathPoint &b, const RKMMathPoint *t, double &d2,
                                                          RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet,
                                                          double tolDist)
{
  const Tols tl = General(tol, tolDet, tolDist);
  Closest m;
  Util::SqDistanceMin_SegmentTriangle(a, b, t, m.d2, m.pa, m.pb, tol, tolDet);
  return Sweep(d, LinearShape(a, b, 0.0, 1.0, tl), TriangleShape(t, tl), tl, m, d2, pa, pb);
}

unsigned char RKMPolyDirectionalDistance::TriangleTriangle(const RKMMathVector &d, const RKMMathPoint *t1,
                                                           const RKMMathPoint *t2, double &d2, RKMMathPoint &pa,
                                                           RKMMathPoint &pb, double tol, double tolDet, double tolDist)
{
  const Tols tl = General(tol, tolDet, tolDist);
  Closest m;
  Util::SqDistanceMin_TriangleTriangle(t1, t2, m.d2, m.pa, m.pb, tol, tolDet);
  return Sweep(d, TriangleShape(t1, tl), TriangleShape(t2, tl), tl, m, d2, pa, pb);
}
