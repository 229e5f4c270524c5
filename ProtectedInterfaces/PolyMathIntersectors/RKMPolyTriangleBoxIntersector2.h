#pragma once

#include "RKMExport.h"
#include "RKMMathPoint.h"

class RKMMathBox;
class RKMPolyExactArithmetic;

/// Exact test of a closed triangle against a closed axis-aligned box, from orientation signs. In the
/// Gridded mode the triangle must be on the grid (the caller snaps it) and the box's limits are snapped
/// outward onto it, so every sign is exact. Flat, segment and point boxes and triangles without area
/// are answered like any other. Keeps per-query caches: one thread at a time; copies share only the
/// arithmetic, which must outlive them.
class RKM_EXPORT RKMPolyTriangleBoxIntersector2
{
public:
  enum Result : int
  {
    ResultDisjoint = 0,
    /// They meet (also when a vertex lies in the box).
    ResultMeet = 4,
    /// A null triangle or arithmetic, or a coordinate that is not finite.
    ResultUndetermined = -1
  };

  explicit RKMPolyTriangleBoxIntersector2(const RKMPolyExactArithmetic *arithmetic);
  RKMPolyTriangleBoxIntersector2(const RKMPolyTriangleBoxIntersector2 &other) = default;
  RKMPolyTriangleBoxIntersector2 &operator=(const RKMPolyTriangleBoxIntersector2 &other) = default;

  /// triangle: three vertices. ResultDisjoint or ResultMeet (never another value for a finite triangle
  /// and box); an empty box is disjoint from everything.
  int Intersect(const RKMMathPoint *triangle, const RKMMathBox &box);

private:
  /// Box corner k, 0 to 7: bit 0 picks xmax, bit 1 ymax, bit 2 zmax.
  void GetCornerPoint(int k, RKMMathPoint &p) const;
  /// The four corners of face 1 to 6 (xmin, xmax, ymin, ymax, zmin, zmax) in order around it.
  void GetFaceCorners(int face, RKMMathPoint *corners) const;
  void GetFaceCornerPositions(int face, int *signs) const;
  void SetFaceCornerPositions(int face, const int *signs);
  /// The outcode of p: bits 1, 2 x below, above; 4, 8 y; 16, 32 z (strict comparisons).
  int GetVertexPosition(const RKMMathPoint &p) const;
  /// The triangle against face 1 to 6 by the rectangle test, the corner signs kept across faces.
  int IntersectFaceTriangle(int face, const RKMMathPoint *triangle);
  /// The box of zero extent on axis `flat` (and positive on the others) as a rectangle.
  int IntersectFlatBox(int flat, const RKMMathPoint *triangle);

  const RKMPolyExactArithmetic *m_arithmetic;
  /// xmin, xmax, ymin, ymax, zmin, zmax.
  double m_limits[6] = {0, 0, 0, 0, 0, 0};
  /// The box corners' signs against the triangle's plane, 2 until computed in the current query.
  int m_cornerSigns[8] = {2, 2, 2, 2, 2, 2, 2, 2};
  RKMMathPoint m_face[4];
};
