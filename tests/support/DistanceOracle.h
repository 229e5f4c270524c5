#pragma once

#include "RKMMathPoint.h"
#include "RKMMathVector.h"

/// Exact distances and intersection tests between the distance module's primitives, computed with
/// exact rational arithmetic (the only place the tests use that kernel; see cgal/DistanceOracle.cpp).
/// Degenerate primitives are measured as what they are: a segment, half-line or line of two equal
/// points is its point; a triangle without area is the segment between its two farthest vertices, or
/// its point. A plane of null normal is not a primitive: answered unsupported.
namespace RKMDistanceOracle
{
enum class Kind
{
  Point,
  Segment,
  Ray,
  Line,
  Triangle,
  Plane
};
/// point: p[0]; segment, ray (from p[0] through p[1]), line: p[0], p[1]; triangle: p[0..2];
/// plane: the points x with n·x = c.
struct Prim
{
  Kind kind;
  RKMMathPoint p[3];
  RKMMathVector n;
  double c = 0.0;
};
/// Exact squared distance, rounded to the nearest double (ties to even); supported = false when CGAL has
/// no such pair: a segment, half-line or line against a triangle of area, a triangle of area against a
/// plane (compose those from their boundaries), or a plane of null normal.
double SquaredDistance(const Prim &x, const Prim &y, bool &supported);
/// Exact intersection test, every pair; supported = false only for a plane of null normal.
bool DoIntersect(const Prim &x, const Prim &y, bool &supported);
/// Whether the half-line {o + t·d, t ≥ 0} meets the closed box [lo, hi] (d ≠ 0), exactly; when it
/// does, entry is the smallest such t, rounded to a double.
bool RayMeetsBox(const RKMMathPoint &o, const RKMMathVector &d, const double lo[3], const double hi[3],
                 double &entry);
/// Exact squared distance between triangles a[0..2] and b[0..2] (or what they degenerate to), rounded to
/// the nearest double: 0 when they meet, else the least vertex–triangle or edge–edge distance, since two
/// disjoint triangles have a closest pair of one of those kinds.
double TriangleTriangleSquared(const RKMMathPoint *a, const RKMMathPoint *b);
/// Whether the closed triangle t[0..2] (or the segment or point it degenerates to) meets the closed
/// box [lo, hi], exactly.
bool TriangleMeetsBox(const RKMMathPoint *t, const double lo[3], const double hi[3]);
/// Where the line o + t·d meets the plane of triangle a, b, c, exactly: false when d is parallel to
/// that plane; otherwise t and the weights (wa, wb, wc) of the point, rounded to doubles.
bool LineTrianglePlane(const RKMMathPoint &o, const RKMMathVector &d, const RKMMathPoint &a, const RKMMathPoint &b,
                       const RKMMathPoint &c, double &t, double w[3]);
} // namespace RKMDistanceOracle
