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
} // namespace RKMDistanceOracle
