#include "RKMPolyTriangleBoxIntersector2.h"

#include "RKMPolyExactArithmetic.h"
#include "RKMPolyTriangleRectangleIntersector.h"
#include "RKMPolyTriangleSegmentIntersector.h"

#include "RKMMathBox.h"

#include <cmath>
#include <initializer_list>

namespace
{
using Arithmetic = RKMPolyExactArithmetic;
constexpr int kUnknown = 2;
constexpr int kMeet = RKMPolyTriangleBoxIntersector2::ResultMeet;
constexpr int kDisjoint = RKMPolyTriangleBoxIntersector2::ResultDisjoint;

// The corners of each face in order around it (corner bit 0: xmax, bit 1: ymax, bit 2: zmax).
constexpr int kFaceCorners[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};

bool Finite(const RKMMathPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The projection of p on the coordinate plane that leaves out axis `drop`, as an (x, y) pair.
struct Flat
{
  double xy[2];
  Flat(const RKMMathPoint &p, int drop) : xy{p[drop == 0 ? 1 : 0], p[drop == 2 ? 1 : 2]} {}
};

int Orient(const Arithmetic &A, const Flat &a, const Flat &b, const Flat &c)
{
  return A.Orientation2D(a.xy, b.xy, c.xy);
}

// Lexicographic order of points, exact.
bool Before(const RKMMathPoint &a, const RKMMathPoint &b)
{
  return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
}

// The closed segment pq against the closed box lo–hi. Every separating axis of a segment and a box is a
// coordinate axis or lies in a coordinate plane (the segment's direction crossed with a box axis), so
// they meet exactly when their projections on the three coordinate planes do; in a plane, the
// projections meet unless their boxes are apart or the rectangle lies strictly on one side of the
// segment's line.
bool SegmentMeetsBox(const Arithmetic &A, const RKMMathPoint &p, const RKMMathPoint &q, const double *lo,
                     const double *hi)
{
  for (int i = 0; i < 3; ++i)
    if (std::fmax(p[i], q[i]) < lo[i] || std::fmin(p[i], q[i]) > hi[i])
      return false;
  for (int drop = 0; drop < 3; ++drop)
  {
    const Flat a(p, drop), b(q, drop);
    const int u = drop == 0 ? 1 : 0, v = drop == 2 ? 1 : 2;
    int below = 0, above = 0;
    for (int k = 0; k < 4; ++k)
    {
      const double corner[2] = {k & 1 ? hi[u] : lo[u], k & 2 ? hi[v] : lo[v]};
      const int s = A.Orientation2D(a.xy, b.xy, corner);
      below += s < 0;
      above += s > 0;
    }
    if (below == 4 || above == 4)
      return false;
  }
  return true;
}

// The closed triangle T, of positive area, against the point p.
bool TriangleHoldsPoint(const Arithmetic &A, const RKMMathPoint *T, const RKMMathPoint &p)
{
  if (A.Orientation3D(T[0], T[1], T[2], p) != 0)
    return false;
  // In a projection where the triangle keeps its area, p is inside when no edge has it on the outer side.
  for (int drop = 0; drop < 3; ++drop)
  {
    const Flat a(T[0], drop), b(T[1], drop), c(T[2], drop), x(p, drop);
    const int sigma = Orient(A, a, b, c);
    if (sigma == 0)
      continue;
    return Orient(A, a, b, x) != -sigma && Orient(A, b, c, x) != -sigma && Orient(A, c, a, x) != -sigma;
  }
  return false;
}
}

RKMPolyTriangleBoxIntersector2::RKMPolyTriangleBoxIntersector2(const RKMPolyExactArithmetic *arithmetic)
    : m_arithmetic(arithmetic)
{
}

void RKMPolyTriangleBoxIntersector2::GetCornerPoint(int k, RKMMathPoint &p) const
{
  p = RKMMathPoint(m_limits[k & 1 ? 1 : 0], m_limits[k & 2 ? 3 : 2], m_limits[k & 4 ? 5 : 4]);
}

void RKMPolyTriangleBoxIntersector2::GetFaceCorners(int face, RKMMathPoint *corners) const
{
  for (int j = 0; j < 4; ++j)
    GetCornerPoint(kFaceCorners[face - 1][j], corners[j]);
}

void RKMPolyTriangleBoxIntersector2::GetFaceCornerPositions(int face, int *signs) const
{
  for (int j = 0; j < 4; ++j)
    signs[j] = m_cornerSigns[kFaceCorners[face - 1][j]];
}

void RKMPolyTriangleBoxIntersector2::SetFaceCornerPositions(int face, const int *signs)
{
  for (int j = 0; j < 4; ++j)
    m_cornerSigns[kFaceCorners[face - 1][j]] = signs[j];
}

int RKMPolyTriangleBoxIntersector2::GetVertexPosition(const RKMMathPoint &p) const
{
  int code = 0;
  for (int i = 0; i < 3; ++i)
  {
    if (p[i] < m_limits[2 * i])
      code |= 1 << (2 * i);
    if (p[i] > m_limits[2 * i + 1])
      code |= 2 << (2 * i);
  }
  return code;
}

int RKMPolyTriangleBoxIntersector2::IntersectFaceTriangle(int face, const RKMMathPoint *triangle)
{
  int signs[4];
  GetFaceCorners(face, m_face);
  GetFaceCornerPositions(face, signs);
  const int result = RKMPolyTriangleRectangleIntersector(m_arithmetic).Intersect(triangle, m_face, nullptr, signs);
  SetFaceCornerPositions(face, signs);
  return result;
}

int RKMPolyTriangleBoxIntersector2::IntersectFlatBox(int flat, const RKMMathPoint *T)
{
  // The box itself is a rectangle: its low face on the flat axis.
  const int result = IntersectFaceTriangle(2 * flat + 1, T);
  if (result != RKMPolyTriangleRectangleIntersector::ResultCoplanar)
    return result > 0 ? kMeet : kDisjoint;
  // The triangle lies in the box's plane: separated along a box axis, or by the line of one of its
  // edges with the whole rectangle on the far side from the third vertex.
  const int u = flat == 0 ? 1 : 0, v = flat == 2 ? 1 : 2;
  for (int axis : {u, v})
  {
    if (T[0][axis] < m_limits[2 * axis] && T[1][axis] < m_limits[2 * axis] && T[2][axis] < m_limits[2 * axis])
      return kDisjoint;
    if (T[0][axis] > m_limits[2 * axis + 1] && T[1][axis] > m_limits[2 * axis + 1] &&
        T[2][axis] > m_limits[2 * axis + 1])
      return kDisjoint;
  }
  const Flat t[3] = {Flat(T[0], flat), Flat(T[1], flat), Flat(T[2], flat)};
  const int sigma = Orient(*m_arithmetic, t[0], t[1], t[2]);
  for (int e = 0; e < 3; ++e)
  {
    const Flat &a = t[e], &b = t[(e + 1) % 3];
    int outside = 0;
    for (int k = 0; k < 4; ++k)
    {
      const double corner[2] = {m_limits[2 * u + (k & 1)], m_limits[2 * v + ((k >> 1) & 1)]};
      outside += m_arithmetic->Orientation2D(a.xy, b.xy, corner) == -sigma;
    }
    if (outside == 4)
      return kDisjoint;
  }
  return kMeet;
}

int RKMPolyTriangleBoxIntersector2::Intersect(const RKMMathPoint *T, const RKMMathBox &box)
{
  if (!T || !m_arithmetic || !Finite(T[0]) || !Finite(T[1]) || !Finite(T[2]))
    return ResultUndetermined;
  if (box.IsEmpty())
    return kDisjoint;
  double *L = m_limits;
  box.GetExtremities(L[0], L[1], L[2], L[3], L[4], L[5]);
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(L[i]))
      return ResultUndetermined;
  if (m_arithmetic->GetMode() == RKMPolyExactArithmetic::Gridded)
  {
    // Outward onto the grid (steps of 2ε, a power of two, so the products are exact), within ±P where
    // every grid triangle lies.
    const double step = 2 * m_arithmetic->GetCoordinatePrecision(), range = step * 4194304.0;
    for (int i = 0; i < 3; ++i)
    {
      L[2 * i] = std::fmax(std::floor(L[2 * i] / step) * step, -range);
      L[2 * i + 1] = std::fmin(std::ceil(L[2 * i + 1] / step) * step, range);
    }
  }
  for (int &s : m_cornerSigns)
    s = kUnknown;

  const int c0 = GetVertexPosition(T[0]);
  if (c0 == 0)
    return kMeet;
  const int c1 = GetVertexPosition(T[1]);
  if (c1 == 0)
    return kMeet;
  const int c2 = GetVertexPosition(T[2]);
  if (c2 == 0)
    return kMeet;
  if (c0 & c1 & c2)
    return kDisjoint;

  const double lo[3] = {L[0], L[2], L[4]}, hi[3] = {L[1], L[3], L[5]};
  const Flat xy[3] = {Flat(T[0], 2), Flat(T[1], 2), Flat(T[2], 2)}, yz[3] = {Flat(T[0], 0), Flat(T[1], 0), Flat(T[2], 0)},
             zx[3] = {Flat(T[0], 1), Flat(T[1], 1), Flat(T[2], 1)};
  const Arithmetic &A = *m_arithmetic;
  if (Orient(A, xy[0], xy[1], xy[2]) == 0 && Orient(A, yz[0], yz[1], yz[2]) == 0 && Orient(A, zx[0], zx[1], zx[2]) == 0)
  {
    // No area: the triangle is the segment between its lexicographically first and last vertices.
    const RKMMathPoint *first = &T[0], *last = &T[0];
    for (int k = 1; k < 3; ++k)
    {
      if (Before(T[k], *first))
        first = &T[k];
      if (Before(*last, T[k]))
        last = &T[k];
    }
    return SegmentMeetsBox(A, *first, *last, lo, hi) ? kMeet : kDisjoint;
  }

  int flat = -1, flats = 0;
  for (int i = 0; i < 3; ++i)
    if (lo[i] == hi[i])
      flat = i, ++flats;
  if (flats == 3)
    return TriangleHoldsPoint(A, T, RKMMathPoint(lo[0], lo[1], lo[2])) ? kMeet : kDisjoint;
  if (flats == 2)
  {
    RKMPolyTriangleSegmentIntersector segment(m_arithmetic);
    const int r = segment.Intersect(T[0], T[1], T[2], RKMMathPoint(lo[0], lo[1], lo[2]),
                                    RKMMathPoint(hi[0], hi[1], hi[2]));
    return r > 0 ? kMeet : kDisjoint;
  }
  if (flats == 1)
    return IntersectFlatBox(flat, T);

  // Vertex 0 is outside: the segment from it to any point the triangle shares with the box lies in the
  // triangle and enters the box through a face vertex 0 is beyond, so those faces decide.
  for (int face = 1; face <= 6; ++face)
    if ((c0 >> (face - 1)) & 1)
      if (IntersectFaceTriangle(face, T) > 0)
        return kMeet;
  return kDisjoint;
}
