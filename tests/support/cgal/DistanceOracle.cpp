// The one file that includes CGAL: its exact-constructions kernel holds every coordinate as a rational,
// so distances and intersection tests here carry no rounding until the final conversion to double.
#include "DistanceOracle.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/intersections.h>
#include <CGAL/squared_distance_3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <variant>

namespace RKMDistanceOracle
{
namespace
{

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = K::Point_3;
using Shape = std::variant<K::Point_3, K::Segment_3, K::Ray_3, K::Line_3, K::Triangle_3, K::Plane_3>;

// Every double converts exactly to the kernel's rationals, so conversion adds no error.
Point ToCgal(const RKMMathPoint &p) { return Point(p.x, p.y, p.z); }

/// The primitive as CGAL's shape of the same point set; false for a plane of null normal.
bool ToShape(const Prim &x, Shape &s)
{
  const Point a = ToCgal(x.p[0]), b = ToCgal(x.p[1]), c = ToCgal(x.p[2]);
  switch (x.kind)
  {
  case Kind::Point:
    s = a;
    return true;
  case Kind::Segment:
    s = a == b ? Shape(a) : Shape(K::Segment_3(a, b));
    return true;
  case Kind::Ray:
    s = a == b ? Shape(a) : Shape(K::Ray_3(a, b));
    return true;
  case Kind::Line:
    s = a == b ? Shape(a) : Shape(K::Line_3(a, b));
    return true;
  case Kind::Triangle:
    if (!CGAL::collinear(a, b, c))
      s = K::Triangle_3(a, b, c);
    else if (a == b && b == c)
      s = a;
    else
    {
      // Collinear: the two vertices farthest apart span the other.
      const K::FT ab = CGAL::squared_distance(a, b), bc = CGAL::squared_distance(b, c),
                  ca = CGAL::squared_distance(c, a);
      // Because the three points are collinear, the longest side contains the third point; for a =
      // 0, b = 2, c = 1 on one line, ab = 4 beats bc = 1 and ca = 1, so the segment is ab.
      if (ab >= bc && ab >= ca)
        s = K::Segment_3(a, b);
      else if (bc >= ca)
        s = K::Segment_3(b, c);
      else
        s = K::Segment_3(c, a);
    }
    return true;
  case Kind::Plane:
    if (x.n.x == 0.0 && x.n.y == 0.0 && x.n.z == 0.0)
      return false;
    // The plane is the set of points with n·p = c; for example, n = (0, 0, 2) and c = 4 give the
    // plane z = 2.
    s = K::Plane_3(x.n.x, x.n.y, x.n.z, -x.c);
    return true;
  }
  // Reached only for a kind value outside the enumerators.
  return false;
}

// True when CGAL::squared_distance compiles for (A, B), so the visitors below can skip shape pairs
// that CGAL does not cover at compile time instead of failing to build.
template <class A, class B, class = void> struct HasSquaredDistance : std::false_type
{
};
template <class A, class B>
struct HasSquaredDistance<
    A, B, std::void_t<decltype(CGAL::squared_distance(std::declval<const A &>(), std::declval<const B &>()))>>
    : std::true_type
{
};

template <class A, class B, class = void> struct HasDoIntersect : std::false_type
{
};
template <class A, class B>
struct HasDoIntersect<A, B,
                      std::void_t<decltype(CGAL::do_intersect(std::declval<const A &>(), std::declval<const B &>()))>>
    : std::true_type
{
};

/// The double nearest to q (ties to even). CGAL's interval of a GMP rational is the pair of adjacent
/// doubles around it (one double when q is one), so the choice is between its two ends.
double Nearest(const K::FT &value)
{
  const K::FT::ET &q = value.exact();
  const std::pair<double, double> iv = CGAL::to_interval(q);
  if (iv.first == iv.second)
    return iv.first;
  // The midpoint of the two doubles is exact in rationals, so q is compared with it without
  // rounding.
  const K::FT::ET mid = (K::FT::ET(iv.first) + K::FT::ET(iv.second)) / 2;
  if (q < mid)
    return iv.first;
  if (q > mid)
    return iv.second;
  // On a tie the double whose lowest mantissa bit is 0 wins, which implements ties-to-even.
  std::uint64_t bits;
  std::memcpy(&bits, &iv.first, sizeof bits);
  return (bits & 1u) == 0 ? iv.first : iv.second;
}

} // namespace

// supported is set to true only when CGAL has an overload in either argument order, trying the
// reversed order because distance is symmetric; otherwise the function returns 0.0, so callers
// must check supported before using the value.
double SquaredDistance(const Prim &x, const Prim &y, bool &supported)
{
  Shape sx, sy;
  supported = false;
  if (!ToShape(x, sx) || !ToShape(y, sy))
    return 0.0;
  return std::visit(
      [&supported](const auto &a, const auto &b) -> double
      {
        using A = std::decay_t<decltype(a)>;
        using B = std::decay_t<decltype(b)>;
        if constexpr (HasSquaredDistance<A, B>::value)
        {
          supported = true;
          return Nearest(CGAL::squared_distance(a, b));
        }
        else if constexpr (HasSquaredDistance<B, A>::value)
        {
          supported = true;
          return Nearest(CGAL::squared_distance(b, a));
        }
        else
          return 0.0;
      },
      sx, sy);
}

// Follows the same scheme as SquaredDistance: an unconvertible plane or an uncovered shape pair
// returns false with supported left false.
bool DoIntersect(const Prim &x, const Prim &y, bool &supported)
{
  Shape sx, sy;
  supported = false;
  if (!ToShape(x, sx) || !ToShape(y, sy))
    return false;
  return std::visit(
      [&supported](const auto &a, const auto &b) -> bool
      {
        using A = std::decay_t<decltype(a)>;
        using B = std::decay_t<decltype(b)>;
        if constexpr (HasDoIntersect<A, B>::value)
        {
          supported = true;
          return CGAL::do_intersect(a, b);
        }
        else if constexpr (HasDoIntersect<B, A>::value)
        {
          supported = true;
          return CGAL::do_intersect(b, a);
        }
        else
          return false;
      },
      sx, sy);
}

// CGAL decides exactly whether the ray meets the box; entry is then the ray parameter, in units of
// d, at which the ray enters the box.
bool RayMeetsBox(const RKMMathPoint &o, const RKMMathVector &d, const double lo[3], const double hi[3],
                 double &entry)
{
  const Point origin = ToCgal(o);
  const K::Ray_3 ray(origin, K::Vector_3(d.x, d.y, d.z));
  if (!CGAL::do_intersect(ray, CGAL::Bbox_3(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2])))
    return false;
  // The entry is where the last slab is entered (0 when the origin is inside every slab).
  K::FT t = 0;
  // An axis with d[i] = 0 is skipped because, once a hit is known, the origin already lies within
  // that slab. For o = (-2, .5, .5), d = (1, 0, 0) and the unit box, near = 2, so entry = 2.
  for (int i = 0; i < 3; ++i)
    if (d[i] != 0.0)
    {
      const K::FT near = (K::FT(d[i] > 0 ? lo[i] : hi[i]) - K::FT(o[i])) / K::FT(d[i]);
      if (near > t)
        t = near;
    }
  entry = CGAL::to_double(t);
  return true;
}

bool TriangleMeetsBox(const RKMMathPoint *t, const double lo[3], const double hi[3])
{
  // Only the three points matter for a triangle; the normal and offset are read only for planes.
  Prim x{Kind::Triangle, {t[0], t[1], t[2]}, RKMMathVector(), 0.0};
  Shape shape;
  ToShape(x, shape);
  const CGAL::Bbox_3 box(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  return std::visit(
      [&box](const auto &a) -> bool
      {
        // A degenerate triangle may have become a point or a segment; any shape without a box
        // overload yields false.
        if constexpr (HasDoIntersect<std::decay_t<decltype(a)>, CGAL::Bbox_3>::value)
          return CGAL::do_intersect(a, box);
        else
          return false;
      },
      shape);
}

// Solves where the line meets the triangle's plane, giving t along d and weights (1-u-v, u, v) for
// a, b and c. For a unit right triangle at the origin, o = (.25, .25, 1) and d = (0, 0, -1), this
// gives t = 1 and w = (.5, .25, .25).
bool LineTrianglePlane(const RKMMathPoint &o, const RKMMathVector &d, const RKMMathPoint &a, const RKMMathPoint &b,
                       const RKMMathPoint &c, double &t, double w[3])
{
  const K::Vector_3 e1 = ToCgal(b) - ToCgal(a), e2 = ToCgal(c) - ToCgal(a), dir(d.x, d.y, d.z);
  const K::Vector_3 s = ToCgal(o) - ToCgal(a);
  // o + t·d = a + u·e1 + v·e2, by Cramer's rule on [e1 e2 −d]·(u, v, t) = s.
  const K::FT det = CGAL::determinant(e1, e2, -dir);
  // A zero determinant means the line is parallel to the plane or the triangle is degenerate; t
  // and w are then left untouched.
  if (det == 0)
    return false;
  const K::FT u = CGAL::determinant(s, e2, -dir) / det, v = CGAL::determinant(e1, s, -dir) / det,
              tt = CGAL::determinant(e1, e2, s) / det;
  t = Nearest(tt);
  w[0] = Nearest(1 - u - v);
  w[1] = Nearest(u);
  w[2] = Nearest(v);
  return true;
}

// Intersecting triangles are at distance 0; for disjoint ones, the closest pair lies on one of the
// six vertex-to-triangle checks or the nine edge-to-edge checks, and the minimum of these is
// taken.
double TriangleTriangleSquared(const RKMMathPoint *a, const RKMMathPoint *b)
{
  const Prim A{Kind::Triangle, {a[0], a[1], a[2]}, RKMMathVector(), 0.0};
  const Prim B{Kind::Triangle, {b[0], b[1], b[2]}, RKMMathVector(), 0.0};
  bool supported;
  if (DoIntersect(A, B, supported))
    return 0.0;
  double best = HUGE_VAL;
  for (int i = 0; i < 3; ++i)
  {
    best = std::min(best, SquaredDistance(Prim{Kind::Point, {a[i], a[i], a[i]}, RKMMathVector(), 0.0}, B, supported));
    best = std::min(best, SquaredDistance(Prim{Kind::Point, {b[i], b[i], b[i]}, RKMMathVector(), 0.0}, A, supported));
    for (int j = 0; j < 3; ++j)
      best = std::min(best, SquaredDistance(Prim{Kind::Segment, {a[i], a[(i + 1) % 3], a[i]}, RKMMathVector(), 0.0},
                                            Prim{Kind::Segment, {b[j], b[(j + 1) % 3], b[j]}, RKMMathVector(), 0.0},
                                            supported));
  }
  return best;
}

} // namespace RKMDistanceOracle
