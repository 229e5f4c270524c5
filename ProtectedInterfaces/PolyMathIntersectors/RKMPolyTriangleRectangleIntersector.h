#pragma once

#include "RKMExport.h"

class RKMMathPoint;
class RKMPolyExactArithmetic;

/// Exact test of a triangle against a planar convex quadrilateral (the rectangle, its four corners in
/// order), both closed, from orientation signs only. The arithmetic must outlive the intersector; its
/// exactness conditions (grid coordinates in the Gridded mode) apply to every point given.
class RKM_EXPORT RKMPolyTriangleRectangleIntersector
{
public:
  enum Result : int
  {
    ResultDisjoint = 0,
    ResultMeet = 4,
    /// A null argument or no arithmetic.
    ResultUndetermined = -1,
    /// Coplanar with a rectangle whose first three corners are in the triangle's plane, not the fourth.
    ResultCornersInPlane = -4,
    /// The rectangle's first three corners in the triangle's plane (a degenerate triangle).
    ResultRectangleInPlane = -6,
    /// The triangle lies in the rectangle's plane.
    ResultCoplanar = -7
  };

  explicit RKMPolyTriangleRectangleIntersector(const RKMPolyExactArithmetic *arithmetic) : m_arithmetic(arithmetic) {}

  /// triangle: three vertices; rectangle: four corners. triangleSigns (3) and rectangleSigns (4), when
  /// given, hold the signs already known of the triangle's vertices against the rectangle's plane and
  /// of the corners against the triangle's plane (2 for not known) and receive those computed. A
  /// quadrilateral that is not planar and convex can give a sign pattern no rectangle gives: that is
  /// reported as a fatal error.
  int Intersect(const RKMMathPoint *triangle, const RKMMathPoint *rectangle, int *triangleSigns = nullptr,
                int *rectangleSigns = nullptr) const;

private:
  void InitTPositions(const RKMMathPoint *triangle, const RKMMathPoint *rectangle, int *tp) const;
  void InitRPositions(const RKMMathPoint *triangle, const RKMMathPoint *rectangle, int *rp, bool all) const;
  int IntersectionTest(const RKMMathPoint *triangle, const RKMMathPoint *rectangle, const int *tp,
                       const int *rp) const;

  const RKMPolyExactArithmetic *m_arithmetic;
};
