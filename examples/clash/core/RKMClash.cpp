// The clash pipeline: the exact scene, the hierarchy walks over objects and over triangles, the leaves
// that name triangles, and the scene's reading and the report's writing around them.

#include "RKMClash.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "RKMBVHAttribute.h"
#include "RKMBVHDescentOperator.h"
#include "RKMBVHNode.h"
#include "RKMBVHNodeListIterator.h"
#include "RKMBVHTree.h"
#include "RKMBVHTreeSet.h"
#include "RKMListPtrRKMBVHNodeConst.h"
#include "RKMMath3x3Matrix.h"
#include "RKMMathBox.h"
#include "RKMPolyAABB.h"
#include "RKMPolyBVBVOperations.h"
#include "RKMPolyConstruction.h"
#include "RKMPolyExactArithmetic.h"
#include "RKMPolyIntersection.h"
#include "RKMPolyMathGeoDistanceUtil.h"
#include "RKMPolyMathGeoUtil.h"
#include "RKMPolyNormalizeUtils.h"
#include "RKMPolyPool.h"
#include "RKMPolyTriangleIntersector.h"
#include "RKMPolyTriangleSegmentIntersector.h"
#include "RKMPolyBoxf.h"
#include "RKMMathPoint2D.h"
#include "RKMNodePairWalk.h"
#include "RKMRef.h"
#include "RKMTolerance.h"

namespace rkmclash
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
// Enough for an exception and a message when everything else is taken.
constexpr std::size_t kFailureReserve = 256 * 1024;

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Fails with "out of memory while <doing> <what>"; building that message may itself run out, leaving
// it empty.
bool OutOfMemory(std::string &error, const char *doing, const std::string &what = std::string()) noexcept
{
  try
  {
    error = std::string("out of memory while ") + doing + (what.empty() ? "" : " ") + what;
  }
  catch (...)
  {
    error.clear();
  }
  return false;
}

/// Names the triangles a leaf stands for: `count` from position `first` of its mesh's LeafOrder. One
/// per leaf: they come from the library's pool, as the nodes and volumes do, not one heap block each.
class TriangleAttribute : public RKMBVHAttribute
{
public:
  TriangleAttribute(int first, int count) : first(first), count(count) {}
  static void *operator new(std::size_t size) noexcept
  {
    return RKMPolyPool::AllocateObjectInTSPool(static_cast<unsigned>(size));
  }
  static void operator delete(void *p) noexcept { RKMPolyPool::FreeObjectFromPool(p); }
  int first, count;
};

/// A triangle's box on the scene coordinates, exact: two triangles that meet have boxes that meet.
struct TriangleBox
{
  double lo[3], hi[3];
  bool Meets(const TriangleBox &o) const
  {
    return lo[0] <= o.hi[0] && o.lo[0] <= hi[0] && lo[1] <= o.hi[1] && o.lo[1] <= hi[1] && lo[2] <= o.hi[2] &&
           o.lo[2] <= hi[2];
  }
};

/// A mesh's triangles in the order its leaves take them (along a curve that keeps neighbours in
/// space together), a few consecutive ones per leaf, with their boxes in the same order.
/// A triangle's unit normal u (0 for a triangle whose normal is too short to turn into one) and the
/// least and greatest of u·v over its vertices v, in scene coordinates: along u, the triangle lies
/// within [lo, hi], whatever the rounding of u.
struct TrianglePlane
{
  double u[3], lo, hi;
};

struct LeafOrder
{
  std::vector<int> triangles;
  std::vector<TriangleBox> boxes;
  /// For the proximity query only.
  std::vector<TrianglePlane> planes;
};

TrianglePlane PlaneOf(const RKMMathPoint &p, const RKMMathPoint &q, const RKMMathPoint &r)
{
  const RKMMathVector normal = (q - p) ^ (r - p);
  const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  // Below that the squares lose bits and the quotient's length may be off by more than rounding.
  const double inverse = length > 1e-100 && std::isfinite(length) ? 1 / length : 0.0;
  TrianglePlane out{{normal.x * inverse, normal.y * inverse, normal.z * inverse}, HUGE_VAL, -HUGE_VAL};
  for (const RKMMathPoint *v : {&p, &q, &r})
  {
    const double along = out.u[0] * v->x + out.u[1] * v->y + out.u[2] * v->z;
    out.lo = std::min(out.lo, along);
    out.hi = std::max(out.hi, along);
  }
  return out;
}

RKMMathPoint ToPoint(const std::array<double, 3> &v)
{
  return RKMMathPoint(v[0], v[1], v[2]);
}

// Scene coordinates lie within [-2, 2] (see Scene), so each rounded sum or difference the object
// filter computes on them is off by at most 2^-51; this covers the few a test chains, with room to spare.
constexpr double kFilterSlack = 64 * DBL_EPSILON;

// The coordinates every exact decision is taken on: the placed vertices scaled by one power of two for
// the whole scene so that the largest lies in [0.5, 1). Scaling by a power of two is exact and keeps
// every sign, and on such coordinates no product of an orientation test overflows or underflows, however
// far, huge or tiny the scene. In the gridded mode they are also moved to the scene's centre and snapped
// to a grid fitted to the scene's extent, not to its largest coordinate.
struct Scene
{
  std::unique_ptr<RKMPolyExactArithmetic> arithmetic;
  std::vector<std::vector<RKMMathPoint>> coordinates;
  // 1 for a triangle whose vertices are collinear: it is tested as the segment or point it is.
  std::vector<std::vector<unsigned char>> degenerate;
  long degenerateTriangles = 0;
  // Scene coordinates back to placed ones: (p + origin) · 2^exponent.
  int exponent = 0;
  RKMMathPoint origin;
  // Gridded mode: the largest move of a coordinate by the grid and the shortest edge, in placed units.
  double gridShift = 0.0, shortestEdge = 0.0;

  std::array<double, 3> ToPlaced(const RKMMathPoint &p) const
  {
    return {ToPlaced(p.x + origin.x), ToPlaced(p.y + origin.y), ToPlaced(p.z + origin.z)};
  }
  // A length or coordinate times 2^exponent. The product by that power of two, when it is a double, is
  // rounded once as ldexp's result is, hence equal to it, and costs no call: the walk within the
  // clearance scales millions of values.
  double ToPlaced(double v) const
  {
    return exponent >= -1074 && exponent <= 1023 ? v * scale : std::ldexp(v, exponent);
  }
  // 2^exponent where a double holds it; set with the exponent.
  double scale = 1.0;
};

// The origin for an empty box.
RKMMathPoint CentreOf(const RKMMathBox &box)
{
  double lo[3], hi[3];
  if (box.IsEmpty() || FAILED(box.GetLimits(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2])))
    return RKMMathPoint();
  return RKMMathPoint((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
}

RKMMathPoint2D Drop(const RKMMathPoint &p, int axis)
{
  const double c[3] = {p.x, p.y, p.z};
  return {c[(axis + 1) % 3], c[(axis + 2) % 3]};
}

double Coordinate(const RKMMathPoint &p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

bool Collinear(const RKMPolyExactArithmetic &ar, const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c)
{
  for (int k = 0; k < 3; ++k)
    if (ar.Orientation2D(Drop(a, k), Drop(b, k), Drop(c, k)) != 0)
      return false;
  return true;
}

// Moves the scene to its centre and snaps it to a grid fitted to its extent; measures how far the grid
// moved a coordinate against the shortest edge. May throw std::bad_alloc.
bool SnapScene(const std::vector<PlacedMesh> &meshes, Scene &scene, std::string &error)
{
  RKMMathBox box;
  for (const auto &pts : scene.coordinates)
    for (const RKMMathPoint &p : pts)
      box.AddInside(p);
  scene.origin = CentreOf(box);
  std::vector<RKMMathPoint> all;
  for (const auto &pts : scene.coordinates)
    for (const RKMMathPoint &p : pts)
      all.push_back(RKMMathPoint(p.x - scene.origin.x, p.y - scene.origin.y, p.z - scene.origin.z));
  const std::vector<RKMMathPoint> before = all;
  RKMMathBox snappedBox;
  RKMPolyExactArithmetic *arithmetic = nullptr;
  const HRESULT hr =
      RKMPolyNormalizeUtils::NormalizePoints(all.data(), static_cast<int>(all.size()), snappedBox, arithmetic);
  scene.arithmetic.reset(arithmetic);
  if (hr == E_OUTOFMEMORY)
    throw std::bad_alloc();
  if (FAILED(hr))
  {
    error = "the scene's coordinates cannot be snapped to a grid";
    return false;
  }
  double shift = 0.0, shortest = HUGE_VAL;
  size_t k = 0, first = 0;
  for (size_t m = 0; m < meshes.size(); ++m)
  {
    for (RKMMathPoint &p : scene.coordinates[m])
    {
      const RKMMathPoint &b = before[k];
      shift = std::max({shift, std::fabs(all[k].x - b.x), std::fabs(all[k].y - b.y), std::fabs(all[k].z - b.z)});
      p = all[k++];
    }
    for (const auto &t : meshes[m].mesh.triangles)
      for (int e = 0; e < 3; ++e)
      {
        const RKMMathPoint &p = before[first + static_cast<size_t>(t[e])];
        const RKMMathPoint &q = before[first + static_cast<size_t>(t[(e + 1) % 3])];
        const double length = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
        if (length > 0)
          shortest = std::min(shortest, length);
      }
    first = k;
  }
  scene.gridShift = std::ldexp(shift, scene.exponent);
  scene.shortestEdge = shortest < HUGE_VAL ? std::ldexp(shortest, scene.exponent) : 0.0;
  return true;
}

// May throw std::bad_alloc.
bool MakeScene(const std::vector<PlacedMesh> &meshes, bool gridded, Scene &scene, std::string &error)
{
  scene = Scene();
  double largest = 0.0;
  for (const PlacedMesh &m : meshes)
  {
    std::vector<RKMMathPoint> pts;
    pts.reserve(m.mesh.vertices.size());
    for (const auto &v : m.mesh.vertices)
    {
      const RKMMathPoint p = m.placement * ToPoint(v);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      {
        error = m.mesh.name + ": a placed coordinate is not finite";
        return false;
      }
      largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
      pts.push_back(p);
    }
    for (const auto &t : m.mesh.triangles)
      for (int k : t)
        if (k < 0 || k >= static_cast<int>(pts.size()))
        {
          error = m.mesh.name + ": a triangle refers to vertex " + std::to_string(k) + ", which does not exist";
          return false;
        }
    scene.coordinates.push_back(std::move(pts));
  }
  if (largest > 0)
    std::frexp(largest, &scene.exponent);
  if (scene.exponent >= -1074 && scene.exponent <= 1023)
    scene.scale = std::ldexp(1.0, scene.exponent);
  for (auto &pts : scene.coordinates)
    for (RKMMathPoint &p : pts)
    {
      const RKMMathPoint scaled(std::ldexp(p.x, -scene.exponent), std::ldexp(p.y, -scene.exponent),
                                std::ldexp(p.z, -scene.exponent));
      // Only a coordinate that falls among the subnormals loses bits.
      if (std::ldexp(scaled.x, scene.exponent) != p.x || std::ldexp(scaled.y, scene.exponent) != p.y ||
          std::ldexp(scaled.z, scene.exponent) != p.z)
      {
        error = "the scene's coordinates span too wide a range of magnitudes to be decided exactly";
        return false;
      }
      p = scaled;
    }
  if (gridded)
  {
    if (!SnapScene(meshes, scene, error))
      return false;
  }
  else
  {
    scene.arithmetic = std::make_unique<RKMPolyExactArithmetic>(RKMPolyExactArithmetic::Adaptive);
    // Without its kernel the arithmetic would answer 0 to every orientation.
    if (!scene.arithmetic->IsValid())
      throw std::bad_alloc();
  }
  for (size_t m = 0; m < meshes.size(); ++m)
  {
    const auto &pts = scene.coordinates[m];
    std::vector<unsigned char> flags;
    flags.reserve(meshes[m].mesh.triangles.size());
    for (const auto &t : meshes[m].mesh.triangles)
    {
      flags.push_back(Collinear(*scene.arithmetic, pts[static_cast<size_t>(t[0])], pts[static_cast<size_t>(t[1])],
                                pts[static_cast<size_t>(t[2])]));
      scene.degenerateTriangles += flags.back();
    }
    scene.degenerate.push_back(std::move(flags));
  }
  return true;
}

// 1 when the triangle has vertices strictly on both sides of the plane of the other.
bool Straddles(const RKMPolyExactArithmetic &ar, const RKMMathPoint *t, const RKMMathPoint *plane)
{
  bool below = false, above = false;
  for (int k = 0; k < 3; ++k)
  {
    const int s = ar.Orientation3D(plane[0], plane[1], plane[2], t[k]);
    below |= s < 0;
    above |= s > 0;
  }
  return below && above;
}

// The ends of the segment collinear points span: the least and the greatest along the axis of their
// widest spread (one point twice when they coincide).
void Span(const RKMMathPoint *t, RKMMathPoint &p, RKMMathPoint &q)
{
  int axis = 0;
  double widest = -1.0;
  for (int k = 0; k < 3; ++k)
  {
    const double a = Coordinate(t[0], k), b = Coordinate(t[1], k), c = Coordinate(t[2], k);
    const double spread = std::max({a, b, c}) - std::min({a, b, c});
    if (spread > widest)
    {
      widest = spread;
      axis = k;
    }
  }
  int lo = 0, hi = 0;
  for (int i = 1; i < 3; ++i)
  {
    if (Coordinate(t[i], axis) < Coordinate(t[lo], axis))
      lo = i;
    if (Coordinate(t[i], axis) > Coordinate(t[hi], axis))
      hi = i;
  }
  p = t[lo];
  q = t[hi];
}

// r, collinear with p and q, lies on the closed segment pq.
bool Between(const RKMMathPoint2D &p, const RKMMathPoint2D &q, const RKMMathPoint2D &r)
{
  return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
         r.y <= std::max(p.y, q.y);
}

// Closed segments of the plane, either of which may be a single point.
bool SegmentsMeet2D(const RKMPolyExactArithmetic &ar, const RKMMathPoint2D &p1, const RKMMathPoint2D &q1,
                    const RKMMathPoint2D &p2, const RKMMathPoint2D &q2)
{
  const int o1 = ar.Orientation2D(p1, q1, p2), o2 = ar.Orientation2D(p1, q1, q2);
  const int o3 = ar.Orientation2D(p2, q2, p1), o4 = ar.Orientation2D(p2, q2, q1);
  if (o1 * o2 < 0 && o3 * o4 < 0)
    return true;
  return (o1 == 0 && Between(p1, q1, p2)) || (o2 == 0 && Between(p1, q1, q2)) || (o3 == 0 && Between(p2, q2, p1)) ||
         (o4 == 0 && Between(p2, q2, q1));
}

// Closed segments of space, either of which may be a single point: in their common plane, seen along
// an axis that plane is not edge-on to (one where some three of the points stay apart from a line), or
// along an axis across their common line.
bool SegmentsMeet3D(const RKMPolyExactArithmetic &ar, const RKMMathPoint &p1, const RKMMathPoint &q1,
                    const RKMMathPoint &p2, const RKMMathPoint &q2)
{
  if (ar.Orientation3D(p1, q1, p2, q2) != 0)
    return false;
  const RKMMathPoint *pts[4] = {&p1, &q1, &p2, &q2};
  static const int kTriples[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
  int axis = -1;
  for (int k = 0; k < 3 && axis < 0; ++k)
    for (const auto &t : kTriples)
      if (ar.Orientation2D(Drop(*pts[t[0]], k), Drop(*pts[t[1]], k), Drop(*pts[t[2]], k)) != 0)
      {
        axis = k;
        break;
      }
  if (axis < 0)
  {
    int along = 0;
    double widest = -1.0;
    for (int k = 0; k < 3; ++k)
    {
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      for (const RKMMathPoint *p : pts)
      {
        lo = std::min(lo, Coordinate(*p, k));
        hi = std::max(hi, Coordinate(*p, k));
      }
      if (hi - lo > widest)
      {
        widest = hi - lo;
        along = k;
      }
    }
    axis = (along + 1) % 3;
  }
  return SegmentsMeet2D(ar, Drop(p1, axis), Drop(q1, axis), Drop(p2, axis), Drop(q2, axis));
}

// A triangle of positive area and a point.
bool PointInTriangle(const RKMPolyExactArithmetic &ar, const RKMMathPoint *t, const RKMMathPoint &p)
{
  if (ar.Orientation3D(t[0], t[1], t[2], p) != 0)
    return false;
  for (int k = 0; k < 3; ++k)
  {
    const int turn = ar.Orientation2D(Drop(t[0], k), Drop(t[1], k), Drop(t[2], k));
    if (turn == 0)
      continue;
    for (int e = 0; e < 3; ++e)
      if (ar.Orientation2D(Drop(t[e], k), Drop(t[(e + 1) % 3], k), Drop(p, k)) * turn < 0)
        return false;
    return true;
  }
  return false;
}

// The exact tests a walk runs at its leaves, each owning what it allocates.
struct LeafTesters
{
  explicit LeafTesters(const RKMPolyExactArithmetic &ar) : triangles(ar), segments(ar) {}
  RKMPolyTriangleIntersector triangles;
  RKMPolyTriangleSegmentIntersector segments;
};

// A pair where at least one triangle has no area: 1 when they meet, 0 when not, -1 undecided (the
// intersector lacked what it could not allocate).
int DegenerateContact(const RKMPolyExactArithmetic &ar, const RKMMathPoint *t1, bool flat1, const RKMMathPoint *t2,
                      bool flat2, RKMPolyTriangleSegmentIntersector &segments)
{
  if (flat1 && flat2)
  {
    RKMMathPoint p1, q1, p2, q2;
    Span(t1, p1, q1);
    Span(t2, p2, q2);
    return SegmentsMeet3D(ar, p1, q1, p2, q2);
  }
  const RKMMathPoint *triangle = flat1 ? t2 : t1;
  RKMMathPoint p, q;
  Span(flat1 ? t1 : t2, p, q);
  if (p == q)
    return PointInTriangle(ar, triangle, p);
  const int r = segments.Intersect(triangle[0], triangle[1], triangle[2], p, q);
  if (r == RKMPolyIntersection::ResultUndetermined)
    return -1;
  return r == RKMPolyIntersection::ResultOnePoint || r == RKMPolyIntersection::ResultTwoPoints;
}

// The coordinates of an intersection point from its features: a vertex is itself, a bar of one
// triangle crossing the other is built where it meets the other's plane.
bool PointOf(const RKMPolyIntersectionPoint &pt, const RKMMathPoint *t1, const RKMMathPoint *t2, RKMMathPoint &out)
{
  const RKMMathPoint *tri[2] = {t1, t2};
  for (int s = 0; s < 2; ++s)
    if (pt.GetVertexIndex(s) >= 0)
    {
      out = tri[s][pt.GetVertexIndex(s)];
      return true;
    }
  for (int s = 0; s < 2; ++s)
    if (pt.GetBarIndex(s) >= 0)
    {
      const int b = pt.GetBarIndex(s);
      const RKMMathPoint *o = tri[1 - s];
      return SUCCEEDED(
          RKMPolyConstruction::ConstructIntersection(tri[s][b], tri[s][(b + 1) % 3], o[0], o[1], o[2], out));
    }
  return false;
}

// Tests one pair of triangles exactly and records the contact, if any. False when an intersector could
// not decide, which it does only when it lacks what it could not allocate. May throw std::bad_alloc.
bool TestTriangles(const Scene &scene, const std::vector<PlacedMesh> &meshes, int objA, int ta, int objB, int tb,
                   LeafTesters &testers, ObjectPairReport &out)
{
  const auto &ia = meshes[objA].mesh.triangles[ta];
  const auto &ib = meshes[objB].mesh.triangles[tb];
  const auto &ca = scene.coordinates[objA], &cb = scene.coordinates[objB];
  const RKMMathPoint t1[3] = {ca[ia[0]], ca[ia[1]], ca[ia[2]]};
  const RKMMathPoint t2[3] = {cb[ib[0]], cb[ib[1]], cb[ib[2]]};
  const bool flat1 = scene.degenerate[objA][ta], flat2 = scene.degenerate[objB][tb];
  if (flat1 || flat2)
  {
    // Without area the two meet at most in a point or along a segment: a touching contact.
    const int met = DegenerateContact(*scene.arithmetic, t1, flat1, t2, flat2, testers.segments);
    if (met < 0)
      return false;
    if (met)
    {
      out.pairs.push_back({{ta, tb}, ContactKind::Touching});
      ++out.touching;
    }
    return true;
  }
  RKMPolyTriangleIntersector &intersector = testers.triangles;
  const int r = intersector.Intersect(t1, t2);
  if (r == RKMPolyIntersection::ResultUndetermined)
    return false;
  ContactKind kind;
  if (intersector.AreTrianglesCoplanar())
  {
    if (r == RKMPolyIntersection::ResultPolygon)
      kind = ContactKind::CoplanarOverlap;
    else if (r == RKMPolyIntersection::ResultOnePoint || r == RKMPolyIntersection::ResultTwoPoints)
      kind = ContactKind::Touching;
    else
      return true;
  }
  else if (r == RKMPolyIntersection::ResultOnePoint)
    kind = ContactKind::Touching;
  else if (r == RKMPolyIntersection::ResultTwoPoints)
    kind = Straddles(*scene.arithmetic, t1, t2) && Straddles(*scene.arithmetic, t2, t1) ? ContactKind::Crossing
                                                                                      : ContactKind::Touching;
  else
    return true;
  out.pairs.push_back({{ta, tb}, kind});
  if (kind == ContactKind::Crossing)
  {
    ++out.crossing;
    int n = 0;
    const RKMPolyIntersectionPoint *pts = intersector.GetIntersectionPoints(n);
    RKMMathPoint p, q;
    if (n == 2 && PointOf(pts[0], t1, t2, p) && PointOf(pts[1], t1, t2, q))
      out.curves.push_back({scene.ToPlaced(p), scene.ToPlaced(q)});
  }
  else if (kind == ContactKind::Touching)
    ++out.touching;
  else
    ++out.coplanar;
  return true;
}

// Pairs of objects whose placed volumes meet, or come within `reach` (scene units), from the overall
// tree walked against itself.
class ObjectPairWalk : public NodePairWalk
{
public:
  explicit ObjectPairWalk(double reach = 0.0) : m_tolerance(reach + kFilterSlack) {}
  std::set<std::pair<int, int>> pairs;

protected:
  unsigned char Filter(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    return !failed && RKMPolyBVBVOperations::BVOverLap(a.GetFirstBoundingVolume(), b.GetFirstBoundingVolume(),
                                                       m_tolerance, nullptr, nullptr);
  }
  HRESULT ProcessLeafNodes(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    const int ia = RKMBVHTreeSet::GetObjectId(a), ib = RKMBVHTreeSet::GetObjectId(b);
    if (ia == ib || ia < 0 || ib < 0)
      return S_OK;
    try
    {
      pairs.insert({std::min(ia, ib), std::max(ia, ib)});
    }
    catch (const std::bad_alloc &)
    {
      return Fail();
    }
    return S_OK;
  }

private:
  double m_tolerance;
};

// BuildTree's leaves hold AABBs, and the builder gives each parent a clone of a child's volume: every
// node of a mesh tree holds an AABB.
const RKMPolyBoxf &BoxOf(const RKMBVHNodeConst &node)
{
  return static_cast<const RKMPolyAABB *>(node.GetFirstBoundingVolume())->GetBoxf();
}

float Size(const RKMPolyBoxf &box)
{
  return (box.GetXMax() - box.GetXMin()) + (box.GetYMax() - box.GetYMin()) + (box.GetZMax() - box.GetZMin());
}

// The slack for the rounding of the offset between two mesh trees' frames and of the sums a filter
// makes with it. Every value the filter rounds (the offset, a bound moved by it) is at most m in
// magnitude, so each is off by at most 2^-53·m; the slack covers the few a test chains. It follows the
// trees' own size, not the scene's: a small mesh far from the origin keeps a tight filter.
double FrameSlack(const double *offset, const RKMBVHNodeConst &rootA, const RKMBVHNodeConst &rootB)
{
  const RKMPolyBoxf &ba = BoxOf(rootA), &bb = BoxOf(rootB);
  double m = 0.0;
  for (int k = 0; k < 3; ++k)
    m = std::max(m, std::fabs(offset[k]));
  for (float v : {ba.GetXMin(), ba.GetXMax(), ba.GetYMin(), ba.GetYMax(), ba.GetZMin(), ba.GetZMax(), bb.GetXMin(),
                  bb.GetXMax(), bb.GetYMin(), bb.GetYMax(), bb.GetZMin(), bb.GetZMax()})
    m = std::max(m, 2.0 * std::fabs(static_cast<double>(v)));
  return 16 * DBL_EPSILON * m;
}

// A walk of two mesh trees that threads can share: the pairs it goes on to from the roots, in its
// order, are handed out one at a time. Each tree lies in a frame centred on its mesh and moved by a
// translation alone (see BuildTree), so the second tree's boxes reach the first one's frame by one
// offset.
class SharedPairWalk : public NodePairWalk
{
public:
  SharedPairWalk(const RKMMathPoint &centreA, const RKMMathPoint &centreB, const RKMBVHNodeConst &rootA,
                 const RKMBVHNodeConst &rootB)
      : m_offset{centreB.x - centreA.x, centreB.y - centreA.y, centreB.z - centreA.z},
        m_slack(FrameSlack(m_offset, rootA, rootB))
  {
  }

  const double *Offset() const { return m_offset; }

protected:
  // The larger box opens: pairs of a large box and a small one are settled a level sooner.
  int Choose(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    return Size(BoxOf(a)) >= Size(BoxOf(b)) ? ChooseFirst : ChooseSecond;
  }

  double m_offset[3];
  double m_slack;
};

// A lower bound of the squared distance between a box of the first tree and one of the second moved
// into its frame by the offset, each gap along an axis shrunk by the frames' slack. A translation keeps
// the boxes aligned, so this is their Euclidean distance; the library's placed distance treats them as
// oriented boxes and answers only their largest gap along one axis, which prunes less and, measured
// in the minimum walk on the bunny, takes two to three times as long. The bounds are finite: scene
// coordinates lie within [-2, 2].
double SquareGap(const RKMPolyBoxf &a, const RKMPolyBoxf &b, const double *offset, double slack)
{
  const double alo[3] = {a.GetXMin(), a.GetYMin(), a.GetZMin()}, ahi[3] = {a.GetXMax(), a.GetYMax(), a.GetZMax()};
  const double blo[3] = {b.GetXMin(), b.GetYMin(), b.GetZMin()}, bhi[3] = {b.GetXMax(), b.GetYMax(), b.GetZMax()};
  double s = 0.0;
  for (int k = 0; k < 3; ++k)
  {
    const double g = std::max({0.0, blo[k] + offset[k] - ahi[k] - slack, alo[k] - (bhi[k] + offset[k]) - slack});
    s += g * g;
  }
  return s;
}

// Scene coordinates lie within [-2, 2]: a projection on a unit vector, a box's centre and half size
// moved by its frame's centre are off by at most a few units of 2^-51 each; this covers their sum.
constexpr double kPlaneSlack = 256 * DBL_EPSILON;

// The proximity walks' lower bound of the distance of two nodes. Where one is a leaf and the other
// not, the triangles of the leaf bound it better than the leaf's box: a few large triangles (the
// buildings' walls and roofs, tens of units long) have boxes that take in most of a smaller mesh
// nearby, whose whole tree would then be walked against them. Each triangle's own box and its plane
// (the separating axis along its normal) each give a lower bound; the leaf's is the least over its
// triangles.
class NearPairWalk : public SharedPairWalk
{
public:
  NearPairWalk(const LeafOrder &leavesA, const LeafOrder &leavesB, const RKMMathPoint &centreA,
               const RKMMathPoint &centreB, const RKMBVHNodeConst &rootA, const RKMBVHNodeConst &rootB)
      : SharedPairWalk(centreA, centreB, rootA, rootB), m_leavesA(leavesA), m_leavesB(leavesB),
        m_centres{{centreA.x, centreA.y, centreA.z}, {centreB.x, centreB.y, centreB.z}}
  {
  }

protected:
  // A lower bound of the squared distance between the triangles under a and those under b. The box gap
  // alone when it is beyond `limit`, or when both or neither are leaves.
  double NodeSquareGap(RKMBVHNodeConst &a, RKMBVHNodeConst &b, double limit) const
  {
    const RKMPolyBoxf &ba = BoxOf(a), &bb = BoxOf(b);
    const double gap = SquareGap(ba, bb, m_offset, m_slack);
    const bool leafA = a.GetNbChildren() == 0, leafB = b.GetNbChildren() == 0;
    if (gap > limit || leafA == leafB)
      return gap;
    const RKMBVHAttribute *attribute = (leafA ? a : b).GetAttribute();
    if (!attribute)
      return gap;
    const auto &leaf = *static_cast<const TriangleAttribute *>(attribute);
    return std::max(gap, LeafSquareGap(leafA ? m_leavesA : m_leavesB, leaf, leafA ? bb : ba, m_centres[leafA ? 1 : 0]));
  }

  const LeafOrder &m_leavesA, &m_leavesB;

private:
  // The least over the leaf's triangles of their lower bounds against the box (in its tree's frame,
  // whose centre is `centre`).
  static double LeafSquareGap(const LeafOrder &order, const TriangleAttribute &leaf, const RKMPolyBoxf &box,
                              const double *centre)
  {
    const double lo[3] = {box.GetXMin() + centre[0], box.GetYMin() + centre[1], box.GetZMin() + centre[2]};
    const double hi[3] = {box.GetXMax() + centre[0], box.GetYMax() + centre[1], box.GetZMax() + centre[2]};
    const double mid[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const double half[3] = {(hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2, (hi[2] - lo[2]) / 2};
    double least = HUGE_VAL;
    for (int i = leaf.first; i < leaf.first + leaf.count; ++i)
    {
      const TriangleBox &t = order.boxes[static_cast<size_t>(i)];
      const TrianglePlane &p = order.planes[static_cast<size_t>(i)];
      double s = 0.0;
      for (int k = 0; k < 3; ++k)
      {
        const double g = std::max({0.0, lo[k] - t.hi[k] - kPlaneSlack, t.lo[k] - hi[k] - kPlaneSlack});
        s += g * g;
      }
      const double centre = p.u[0] * mid[0] + p.u[1] * mid[1] + p.u[2] * mid[2];
      const double radius = std::fabs(p.u[0]) * half[0] + std::fabs(p.u[1]) * half[1] + std::fabs(p.u[2]) * half[2];
      // The unit normal's length is within a few units of 2^-53 of 1: the gap along it is shrunk by
      // more than that.
      const double g = std::max({0.0, centre - radius - p.hi - kPlaneSlack, p.lo - centre - radius - kPlaneSlack}) *
                       (1 - 8 * DBL_EPSILON);
      least = std::min(least, std::max(s, g * g));
    }
    return least;
  }

  double m_centres[2][3];
};

// The walk of the clash query: the filter is a compare of float boxes, with the frames' slack.
class TrianglePairWalk : public SharedPairWalk
{
public:
  TrianglePairWalk(const Scene &scene, const std::vector<PlacedMesh> &meshes, int a, int b, const LeafOrder &leavesA,
                   const LeafOrder &leavesB, const RKMMathPoint &centreA, const RKMMathPoint &centreB,
                   const RKMBVHNodeConst &rootA, const RKMBVHNodeConst &rootB)
      : SharedPairWalk(centreA, centreB, rootA, rootB), m_scene(scene), m_meshes(meshes), m_a(a), m_b(b),
        m_leavesA(leavesA), m_leavesB(leavesB), m_testers(*scene.arithmetic)
  {
  }
  long tested = 0;
  ObjectPairReport *out = nullptr;

protected:
  unsigned char Filter(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    if (failed)
      return 0;
    const RKMPolyBoxf &ba = BoxOf(a), &bb = BoxOf(b);
    // Infinite bounds pass: an infinite sum compares as it should, and no NaN can arise.
    if (static_cast<double>(bb.GetXMin()) + m_offset[0] > static_cast<double>(ba.GetXMax()) + m_slack ||
        static_cast<double>(bb.GetXMax()) + m_offset[0] < static_cast<double>(ba.GetXMin()) - m_slack ||
        static_cast<double>(bb.GetYMin()) + m_offset[1] > static_cast<double>(ba.GetYMax()) + m_slack ||
        static_cast<double>(bb.GetYMax()) + m_offset[1] < static_cast<double>(ba.GetYMin()) - m_slack ||
        static_cast<double>(bb.GetZMin()) + m_offset[2] > static_cast<double>(ba.GetZMax()) + m_slack ||
        static_cast<double>(bb.GetZMax()) + m_offset[2] < static_cast<double>(ba.GetZMin()) - m_slack)
      return 0;
    return 1;
  }
  HRESULT ProcessLeafNodes(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    const RKMBVHAttribute *aa = a.GetAttribute(), *ab = b.GetAttribute();
    if (!aa || !ab)
      return S_OK;
    // Only BuildTree makes the leaves of these trees, each with a TriangleAttribute.
    const auto &ta = *static_cast<const TriangleAttribute *>(aa), &tb = *static_cast<const TriangleAttribute *>(ab);
    try
    {
      for (int i = ta.first; i < ta.first + ta.count; ++i)
      {
        const TriangleBox &box = m_leavesA.boxes[static_cast<size_t>(i)];
        for (int j = tb.first; j < tb.first + tb.count; ++j)
        {
          if (!box.Meets(m_leavesB.boxes[static_cast<size_t>(j)]))
            continue;
          if (!TestTriangles(m_scene, m_meshes, m_a, m_leavesA.triangles[static_cast<size_t>(i)], m_b,
                             m_leavesB.triangles[static_cast<size_t>(j)], m_testers, *out))
            return Fail();
          ++tested;
        }
      }
    }
    catch (const std::bad_alloc &)
    {
      return Fail();
    }
    return S_OK;
  }

private:
  const Scene &m_scene;
  const std::vector<PlacedMesh> &m_meshes;
  int m_a, m_b;
  const LeafOrder &m_leavesA, &m_leavesB;
  LeafTesters m_testers;
};

// The leaves made so far, deleted with it unless a tree has taken them over.
struct OwnedLeaves
{
  OwnedLeaves() = default;
  OwnedLeaves(const OwnedLeaves &) = delete;
  OwnedLeaves &operator=(const OwnedLeaves &) = delete;
  ~OwnedLeaves()
  {
    for (int i = 1; i <= list.Size(); ++i)
      delete list[i];
  }
  RKMListPtrRKMBVHNodeConst list;
};

// The centre of a mesh's box in scene coordinates: the origin of its tree's frame.
RKMMathPoint FrameCentre(const std::vector<RKMMathPoint> &pts)
{
  RKMMathBox box;
  for (const RKMMathPoint &p : pts)
    box.AddInside(p);
  return CentreOf(box);
}

// Triangles per leaf: fewer nodes to make, walk and free; the leaf test screens their pairs by their
// exact boxes first, which costs less than the filter calls the extra levels would.
constexpr size_t kTrianglesPerLeaf = 4;

// The bits of a 21-bit value moved to every third place, for a key that interleaves three of them.
std::uint64_t SpreadBits(std::uint64_t v)
{
  v &= 0x1FFFFF;
  v = (v | v << 32) & 0x1F00000000FFFFull;
  v = (v | v << 16) & 0x1F0000FF0000FFull;
  v = (v | v << 8) & 0x100F00F00F00F00Full;
  v = (v | v << 4) & 0x10C30C30C30C30C3ull;
  v = (v | v << 2) & 0x1249249249249249ull;
  return v;
}

// The mesh's triangles ordered along a space-filling curve through their box centres, with their
// exact boxes and, when asked, their planes. May throw std::bad_alloc.
void OrderLeaves(const Mesh &mesh, const std::vector<RKMMathPoint> &pts, bool planes, LeafOrder &order)
{
  const size_t n = mesh.triangles.size();
  std::vector<TriangleBox> boxes(n);
  std::vector<TrianglePlane> planeOf(planes ? n : 0);
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (size_t i = 0; i < n; ++i)
  {
    const auto &t = mesh.triangles[i];
    const RKMMathPoint *v[3] = {&pts[static_cast<size_t>(t[0])], &pts[static_cast<size_t>(t[1])],
                                &pts[static_cast<size_t>(t[2])]};
    for (int a = 0; a < 3; ++a)
    {
      const double c0 = Coordinate(*v[0], a), c1 = Coordinate(*v[1], a), c2 = Coordinate(*v[2], a);
      boxes[i].lo[a] = std::min({c0, c1, c2});
      boxes[i].hi[a] = std::max({c0, c1, c2});
      lo[a] = std::min(lo[a], boxes[i].lo[a]);
      hi[a] = std::max(hi[a], boxes[i].hi[a]);
    }
    if (planes)
      planeOf[i] = PlaneOf(*v[0], *v[1], *v[2]);
  }
  std::vector<std::pair<std::uint64_t, int>> keys(n);
  for (size_t i = 0; i < n; ++i)
  {
    std::uint64_t key = 0;
    for (int a = 0; a < 3; ++a)
    {
      const double extent = hi[a] - lo[a];
      const double x = extent > 0 ? ((boxes[i].lo[a] + boxes[i].hi[a]) / 2 - lo[a]) / extent * 2097151.0 : 0.0;
      key |= SpreadBits(static_cast<std::uint64_t>(std::min(std::max(x, 0.0), 2097151.0))) << a;
    }
    keys[i] = {key, static_cast<int>(i)};
  }
  std::sort(keys.begin(), keys.end());
  order.triangles.resize(n);
  order.boxes.resize(n);
  for (size_t i = 0; i < n; ++i)
  {
    order.triangles[i] = keys[i].second;
    order.boxes[i] = boxes[static_cast<size_t>(keys[i].second)];
  }
  order.planes.resize(planeOf.size());
  for (size_t i = 0; i < planeOf.size(); ++i)
    order.planes[i] = planeOf[static_cast<size_t>(keys[i].second)];
}

// One tree per mesh over leaves of a few consecutive triangles of its LeafOrder, each leaf's box the
// union of theirs relative to the frame's centre. The differences are rounded in double, then stepped
// outward to float, which covers that rounding many times over: the boxes enclose the scene coordinates
// the leaf test reads. Empty with the builder's (or E_OUTOFMEMORY) in hr when it cannot be made. May
// throw std::bad_alloc.
RKMRef<RKMBVHTree> BuildTree(const Mesh &mesh, const std::vector<RKMMathPoint> &pts, const RKMMathPoint &centre,
                             RKMBVHTreeBuilder::SpatialOptimization strategy, bool planes, LeafOrder &order,
                             HRESULT &hr)
{
  OrderLeaves(mesh, pts, planes, order);
  OwnedLeaves leaves;
  hr = E_OUTOFMEMORY;
  const double c[3] = {centre.x, centre.y, centre.z};
  for (size_t first = 0; first < order.boxes.size(); first += kTrianglesPerLeaf)
  {
    const size_t count = std::min(kTrianglesPerLeaf, order.boxes.size() - first);
    TriangleBox u = order.boxes[first];
    for (size_t k = first + 1; k < first + count; ++k)
      for (int a = 0; a < 3; ++a)
      {
        u.lo[a] = std::min(u.lo[a], order.boxes[k].lo[a]);
        u.hi[a] = std::max(u.hi[a], order.boxes[k].hi[a]);
      }
    const RKMPolyBoxf box(u.lo[0] - c[0], u.hi[0] - c[0], u.lo[1] - c[1], u.hi[1] - c[1], u.lo[2] - c[2],
                          u.hi[2] - c[2]);
    // Volumes, nodes and attributes come from the library's pools, whose new gives null when they run
    // dry.
    RKMPolyAABB *volume = new RKMPolyAABB(box);
    RKMBVHNode *leaf = volume ? new RKMBVHNode(volume) : nullptr;
    if (!leaf)
    {
      delete volume;
      return {};
    }
    auto *attribute = new TriangleAttribute(static_cast<int>(first), static_cast<int>(count));
    if (attribute)
      leaf->SetAttribute(attribute);
    if (!attribute || !leaves.list.Append(leaf))
    {
      delete leaf;
      return {};
    }
  }
  RKMBVHNodeListIterator it(leaves.list, leaves.list.Size());
  RKMBVHTree *tree = nullptr;
  hr = RKMBVHTreeBuilder(strategy).Run(it, tree);
  if (FAILED(hr))
    return {};
  leaves.list.RemoveAll();
  return RKMRef<RKMBVHTree>::Adopt(tree);
}

// Pairs of nodes per thread below which the walk of two trees is shared out: enough to even out
// their unequal costs, few enough that opening the top levels costs nothing.
constexpr size_t kPairsPerThread = 16;

// Walks `count` pieces on up to `threads` threads (one when there are fewer than `enough`), each
// thread with its own walk from `make()`; `run(walk, i)` walks piece i, the pieces being taken in
// increasing order, and `done(walk)` gets each walk after its last piece, on its own thread. Throws
// std::bad_alloc when a walk failed.
template <class Make, class Run, class Done>
void ShareOut(size_t count, size_t enough, int threads, const Make &make, const Run &run, const Done &done,
              const std::function<void(double)> &tick)
{
  std::atomic<size_t> claimed{0};
  std::atomic<bool> failed{false};
  auto work = [&](bool reports) {
    try
    {
      auto walk = make();
      for (size_t i; !failed && (i = claimed.fetch_add(1)) < count;)
      {
        run(walk, i);
        if (walk.failed)
          failed = true;
        if (reports && tick)
          tick(static_cast<double>(i) / static_cast<double>(count));
      }
      done(walk);
    }
    catch (const std::bad_alloc &)
    {
      failed = true;
    }
  };
  std::vector<std::thread> workers;
  // A pair of small trees, which opened into fewer pairs than that, is not worth a thread.
  for (int t = 1; t < threads && count >= enough; ++t)
  {
    try
    {
      workers.emplace_back(work, false);
    }
    catch (const std::exception &)
    {
      // Fewer threads only make the walk slower: the ones running take the pieces in turn.
      break;
    }
  }
  work(true);
  for (std::thread &w : workers)
    w.join();
  if (failed)
    throw std::bad_alloc();
}

size_t EnoughPairs(int threads) { return threads > 1 ? kPairsPerThread * static_cast<size_t>(threads) : 1; }

// The triangle pairs of two objects, walked on `threads` threads: workers take the pairs the roots open
// into in turn, and the pieces of the report are joined in that order, so that the pairs and their
// order do not depend on the thread count. May throw std::bad_alloc.
void WalkObjectPair(const Scene &scene, const std::vector<PlacedMesh> &meshes, int a, int b, RKMBVHTree &treeA,
                    RKMBVHTree &treeB, const LeafOrder &leavesA, const LeafOrder &leavesB,
                    const RKMMathPoint &centreA, const RKMMathPoint &centreB, int threads,
                    ObjectPairReport &out, long &tested, const std::function<void(double)> &tick)
{
  RKMBVHNodeConst *rootA = treeA.GetRoot(), *rootB = treeB.GetRoot();
  if (!rootA || !rootB)
    return;
  auto make = [&] { return TrianglePairWalk(scene, meshes, a, b, leavesA, leavesB, centreA, centreB, *rootA, *rootB); };
  const size_t enough = EnoughPairs(threads);
  std::vector<NodePair> frontier;
  {
    TrianglePairWalk top = make();
    frontier = top.OpenRoots(rootA, rootB, enough);
  }
  std::vector<ObjectPairReport> pieces(frontier.size());
  std::atomic<long> count{0};
  ShareOut(
      frontier.size(), enough, threads, make,
      [&](TrianglePairWalk &walk, size_t i) {
        walk.out = &pieces[i];
        walk.Walk(frontier[i]);
      },
      [&](TrianglePairWalk &walk) { count += walk.tested; }, tick);
  tested += count;
  for (ObjectPairReport &piece : pieces)
  {
    out.crossing += piece.crossing;
    out.touching += piece.touching;
    out.coplanar += piece.coplanar;
    out.pairs.insert(out.pairs.end(), piece.pairs.begin(), piece.pairs.end());
    out.curves.insert(out.curves.end(), piece.curves.begin(), piece.curves.end());
  }
}

// The proximity query. Distances are measured on the scene coordinates, where a clearance in placed
// units is scaled by the scene's power of two (exactly), and scaled back for the report.

// Lengths below this, in scene units (the largest coordinate is about 1), count as null in the distance
// tests: a triangle whose normal is no longer skips its plane test, a shorter edge is its end point.
constexpr double kSmallLength = 0x1p-40;
// Every two points of the scene are nearer than this in scene units: a larger clearance reaches every
// pair as well and stays clear of overflow when squared.
constexpr double kFarReach = 16.0;

const RKMTolerance &ContactTolerance()
{
  static const RKMTolerance tolerance(kSmallLength, kSmallLength, 1e-12);
  return tolerance;
}

// The squared distance of two exact triangle boxes; rounding may make it a few units in the last place
// larger than the true one, which the callers' limits allow for.
double SquareGap(const TriangleBox &p, const TriangleBox &q)
{
  double s = 0.0;
  for (int k = 0; k < 3; ++k)
  {
    const double g = std::max({0.0, q.lo[k] - p.hi[k], p.lo[k] - q.hi[k]});
    s += g * g;
  }
  return s;
}

void Corners(const Scene &scene, const std::vector<PlacedMesh> &meshes, int object, int triangle, RKMMathPoint *out)
{
  const auto &t = meshes[static_cast<size_t>(object)].mesh.triangles[static_cast<size_t>(triangle)];
  const auto &c = scene.coordinates[static_cast<size_t>(object)];
  for (int k = 0; k < 3; ++k)
    out[k] = c[static_cast<size_t>(t[k])];
}

// The triangle pairs within the clearance found by one walk of a piece of the roots' pairs, and how
// many of them it may keep.
struct WithinPiece
{
  std::vector<NearTrianglePair> pairs;
  size_t cap = 0;
  long count = 0;
  // Squared, in scene units.
  double least = HUGE_VAL, greatest = -1.0;
};

// The walk that finds every triangle pair within the clearance (`reach`, scene units).
class WithinWalk : public NearPairWalk
{
public:
  WithinWalk(const Scene &scene, const std::vector<PlacedMesh> &meshes, int a, int b, const LeafOrder &leavesA,
             const LeafOrder &leavesB, const RKMMathPoint &centreA, const RKMMathPoint &centreB,
             const RKMBVHNodeConst &rootA, const RKMBVHNodeConst &rootB, double reach)
      : NearPairWalk(leavesA, leavesB, centreA, centreB, rootA, rootB), m_scene(scene), m_meshes(meshes), m_a(a),
        m_b(b),
        m_nodeReach((reach + m_slack) * (reach + m_slack) * (1 + 8 * DBL_EPSILON)), m_maxSq(reach * reach),
        m_boxReach((reach + kSmallLength) * (reach + kSmallLength)), m_accelerator(ContactTolerance())
  {
  }
  long measured = 0;
  WithinPiece *out = nullptr;

protected:
  // The distance of the two boxes, the second moved into the first one's frame, at most the clearance:
  // GetSquareMinimumDistance ≤ d² for boxes that a translation keeps aligned, without placing the
  // second as an oriented box under a general transformation (BVOverLapOnePos with tolerance d, which
  // does, took half of the query on the armadillo at 0.1%). Each gap is shrunk by the frames' slack
  // and the limit is grown by it and by the rounding of the three squares, so that rounding keeps a
  // pair rather than drops it.
  unsigned char Filter(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    return !failed && NodeSquareGap(a, b, m_nodeReach) <= m_nodeReach;
  }
  HRESULT ProcessLeafNodes(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    const RKMBVHAttribute *aa = a.GetAttribute(), *ab = b.GetAttribute();
    if (!aa || !ab)
      return S_OK;
    const auto &ta = *static_cast<const TriangleAttribute *>(aa), &tb = *static_cast<const TriangleAttribute *>(ab);
    try
    {
      RKMMathPoint t1[3], t2[3], p1, p2;
      for (int i = ta.first; i < ta.first + ta.count; ++i)
      {
        const auto ui = static_cast<size_t>(i);
        const int triangleA = m_leavesA.triangles[ui];
        Corners(m_scene, m_meshes, m_a, triangleA, t1);
        for (int j = tb.first; j < tb.first + tb.count; ++j)
        {
          const auto uj = static_cast<size_t>(j);
          if (SquareGap(m_leavesA.boxes[ui], m_leavesB.boxes[uj]) > m_boxReach)
            continue;
          ++measured;
          const int triangleB = m_leavesB.triangles[uj];
          Corners(m_scene, m_meshes, m_b, triangleB, t2);
          double d2 = 0.0;
          if (!RKMPolyMathGeoUtil::FastTriangleToTriangleContact(t1, t2, m_maxSq, d2, p1, p2, m_accelerator))
            continue;
          ++out->count;
          out->least = std::min(out->least, d2);
          out->greatest = std::max(out->greatest, d2);
          if (out->pairs.size() < out->cap)
            out->pairs.push_back({{triangleA, triangleB},
                                  m_scene.ToPlaced(std::sqrt(d2)),
                                  m_scene.ToPlaced(p1),
                                  m_scene.ToPlaced(p2)});
        }
      }
    }
    catch (const std::bad_alloc &)
    {
      return Fail();
    }
    return S_OK;
  }

private:
  const Scene &m_scene;
  const std::vector<PlacedMesh> &m_meshes;
  int m_a, m_b;
  double m_nodeReach, m_maxSq, m_boxReach;
  RKMPolyMathGeoUtil::FastTriangleContactAccelerator m_accelerator;
};

// The nearest triangle pair found: the least squared distance, ties going to the least pair of
// triangles, so that the answer does not depend on which thread found what first.
struct Nearest
{
  double d2 = HUGE_VAL;
  int triangle[2] = {-1, -1};
  RKMMathPoint p1, p2;
  bool IsBeaten(double e2, int ta, int tb) const
  {
    return e2 < d2 || (e2 == d2 && std::make_pair(ta, tb) < std::make_pair(triangle[0], triangle[1]));
  }
  void Take(const Nearest &o)
  {
    if (IsBeaten(o.d2, o.triangle[0], o.triangle[1]))
      *this = o;
  }
};

void Lower(std::atomic<double> &bound, double value)
{
  double current = bound.load(std::memory_order_relaxed);
  while (value < current && !bound.compare_exchange_weak(current, value, std::memory_order_relaxed))
  {
  }
}

// Branch and bound for the minimum distance of two meshes: `bound`, shared by the threads, is the least
// squared distance known (scene units), and a pair of nodes or triangles is dropped once its lower
// bound is beyond it. The walk keeps what comes within a small margin of the bound: the pairs that
// tie with the nearest, or that differ from it by rounding alone, are then all measured, whatever the
// order the threads found them in, and the least of them is the same on every run.
class MinimumWalk : public NearPairWalk
{
public:
  MinimumWalk(const Scene &scene, const std::vector<PlacedMesh> &meshes, int a, int b, const LeafOrder &leavesA,
              const LeafOrder &leavesB, const RKMMathPoint &centreA, const RKMMathPoint &centreB,
              const RKMBVHNodeConst &rootA, const RKMBVHNodeConst &rootB, std::atomic<double> &bound)
      : NearPairWalk(leavesA, leavesB, centreA, centreB, rootA, rootB), m_scene(scene), m_meshes(meshes), m_a(a),
        m_b(b), m_margin(m_slack + kSmallLength), m_bound(bound),
        m_accelerator(ContactTolerance())
  {
  }
  long measured = 0;
  Nearest nearest;

  // Branch and bound from a pair of nodes, best first: the pairs waiting are taken in increasing order
  // of their box gap (then of the distance of their box centres), so that no pair is opened whose gap
  // is beyond the minimum, and the walk ends when the least gap waiting is. Before it, one dive from
  // the pair to a pair of leaves, each step to the child pair of least gap and centre distance, and the
  // leaves' triangles measured, give the bound a near value that keeps the leaf tests few. Pairs of
  // leaves go to the library's descent.
  void Search(const NodePair &root)
  {
    try
    {
      Waiting w{root.first, root.second, LowerBound(*root.first, *root.second), 0.0};
      for (;;)
      {
        if (w.a->GetNbChildren() == 0 && w.b->GetNbChildren() == 0)
        {
          Descend(*w.a, *w.b);
          break;
        }
        m_open.clear();
        Open(w);
        if (m_open.empty())
          break;
        w = *std::min_element(m_open.begin(), m_open.end(), Nearer);
      }
      m_heap.clear();
      m_heap.push_back({root.first, root.second, LowerBound(*root.first, *root.second), 0.0});
      while (!m_heap.empty() && !failed)
      {
        std::pop_heap(m_heap.begin(), m_heap.end(), Farther);
        w = m_heap.back();
        m_heap.pop_back();
        if (w.gap > Reach())
          break;
        if (w.a->GetNbChildren() == 0 && w.b->GetNbChildren() == 0)
        {
          Descend(*w.a, *w.b);
          continue;
        }
        m_open.clear();
        Open(w);
        for (const Waiting &o : m_open)
        {
          m_heap.push_back(o);
          std::push_heap(m_heap.begin(), m_heap.end(), Farther);
        }
      }
    }
    catch (const std::bad_alloc &)
    {
      Fail();
    }
  }

protected:
  unsigned char Filter(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    return !failed && LowerBound(a, b) <= Reach();
  }
  HRESULT ProcessLeafNodes(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    const RKMBVHAttribute *aa = a.GetAttribute(), *ab = b.GetAttribute();
    if (!aa || !ab)
      return S_OK;
    const auto &ta = *static_cast<const TriangleAttribute *>(aa), &tb = *static_cast<const TriangleAttribute *>(ab);
    RKMMathPoint t1[3], t2[3], p1, p2;
    for (int i = ta.first; i < ta.first + ta.count; ++i)
    {
      const auto ui = static_cast<size_t>(i);
      const int triangleA = m_leavesA.triangles[ui];
      Corners(m_scene, m_meshes, m_a, triangleA, t1);
      for (int j = tb.first; j < tb.first + tb.count; ++j)
      {
        const auto uj = static_cast<size_t>(j);
        const double reach = Reach();
        if (SquareGap(m_leavesA.boxes[ui], m_leavesB.boxes[uj]) > reach)
          continue;
        ++measured;
        const int triangleB = m_leavesB.triangles[uj];
        Corners(m_scene, m_meshes, m_b, triangleB, t2);
        double d2 = 0.0;
        if (!RKMPolyMathGeoUtil::FastTriangleToTriangleContact(t1, t2, reach, d2, p1, p2, m_accelerator))
          continue;
        if (nearest.IsBeaten(d2, triangleA, triangleB))
          nearest = {d2, {triangleA, triangleB}, p1, p2};
        Lower(m_bound, d2);
      }
    }
    return S_OK;
  }

private:
  struct Waiting
  {
    RKMBVHNodeConst *a, *b;
    double gap, centres;
  };
  static bool Nearer(const Waiting &p, const Waiting &q)
  {
    return p.gap < q.gap || (p.gap == q.gap && p.centres < q.centres);
  }
  static bool Farther(const Waiting &p, const Waiting &q) { return Nearer(q, p); }

  // The child pairs of w within reach, into m_open; the larger box opens, as in the walk's Choose.
  void Open(const Waiting &w)
  {
    const double reach = Reach();
    EachChildPair(*w.a, *w.b, [&](RKMBVHNodeConst *x, RKMBVHNodeConst *y) {
      const double gap = NodeSquareGap(*x, *y, reach);
      if (gap <= reach)
        m_open.push_back({x, y, gap, SquareCentreDistance(BoxOf(*x), BoxOf(*y))});
    });
  }

  double LowerBound(RKMBVHNodeConst &a, RKMBVHNodeConst &b) { return NodeSquareGap(a, b, Reach()); }
  // Four times the squared distance of the boxes' centres, the second moved by the offset: an order,
  // not a bound.
  double SquareCentreDistance(const RKMPolyBoxf &a, const RKMPolyBoxf &b) const
  {
    const double c[3] = {
        (static_cast<double>(b.GetXMin()) + b.GetXMax()) - (static_cast<double>(a.GetXMin()) + a.GetXMax()) + 2 * m_offset[0],
        (static_cast<double>(b.GetYMin()) + b.GetYMax()) - (static_cast<double>(a.GetYMin()) + a.GetYMax()) + 2 * m_offset[1],
        (static_cast<double>(b.GetZMin()) + b.GetZMax()) - (static_cast<double>(a.GetZMin()) + a.GetZMax()) + 2 * m_offset[2]};
    return c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
  }
  // The squared distance within which a pair may still hold the nearest: the bound and the margin.
  double Reach()
  {
    const double bound = m_bound.load(std::memory_order_relaxed);
    if (bound != m_seen)
    {
      m_seen = bound;
      const double r = std::sqrt(bound) + m_margin;
      m_reach = r * r;
    }
    return m_reach;
  }

  const Scene &m_scene;
  const std::vector<PlacedMesh> &m_meshes;
  int m_a, m_b;
  double m_margin;
  std::atomic<double> &m_bound;
  double m_seen = -1.0, m_reach = 0.0;
  RKMPolyMathGeoUtil::FastTriangleContactAccelerator m_accelerator;
  std::vector<Waiting> m_open, m_heap;
};

// Every triangle pair of two meshes within `reach` (scene units), walked on `threads` threads: the
// pieces of the roots' pairs are joined in their order, and each keeps only what may fall within the
// first maxPairs of the whole walk, so that neither the pairs kept nor their order depend on the
// threads. May throw std::bad_alloc.
void WalkWithin(const Scene &scene, const std::vector<PlacedMesh> &meshes, int a, int b, RKMBVHTree &treeA,
                RKMBVHTree &treeB, const LeafOrder &leavesA, const LeafOrder &leavesB, const RKMMathPoint &centreA,
                const RKMMathPoint &centreB, double reach, long maxPairs, int threads, ProximityPairReport &out,
                const std::function<void(double)> &tick)
{
  RKMBVHNodeConst *rootA = treeA.GetRoot(), *rootB = treeB.GetRoot();
  if (!rootA || !rootB)
    return;
  auto make = [&] {
    return WithinWalk(scene, meshes, a, b, leavesA, leavesB, centreA, centreB, *rootA, *rootB, reach);
  };
  const size_t enough = EnoughPairs(threads);
  std::vector<NodePair> frontier;
  {
    WithinWalk top = make();
    frontier = top.OpenRoots(rootA, rootB, enough);
  }
  const size_t n = frontier.size();
  std::vector<WithinPiece> pieces(n);
  // The pairs each finished piece found: those of the pieces before one come before its own.
  std::unique_ptr<std::atomic<long>[]> found(new std::atomic<long>[n]);
  for (size_t i = 0; i < n; ++i)
    found[i].store(0);
  const long cap = maxPairs;
  std::atomic<long> measured{0};
  ShareOut(
      n, enough, threads, make,
      [&](WithinWalk &walk, size_t i) {
        long before = 0;
        for (size_t j = 0; j < i && before < cap; ++j)
          before += found[j].load(std::memory_order_acquire);
        pieces[i].cap = static_cast<size_t>(before < cap ? cap - before : 0);
        walk.out = &pieces[i];
        walk.Walk(frontier[i]);
        found[i].store(pieces[i].count, std::memory_order_release);
      },
      [&](WithinWalk &walk) { measured += walk.measured; }, tick);
  out.withinMeasured += measured;
  double least = HUGE_VAL, greatest = -1.0;
  for (WithinPiece &piece : pieces)
  {
    out.within += piece.count;
    least = std::min(least, piece.least);
    greatest = std::max(greatest, piece.greatest);
    const size_t room = static_cast<size_t>(cap) - out.pairs.size();
    if (out.pairs.empty() && piece.pairs.size() <= room)
      out.pairs = std::move(piece.pairs);
    else
      out.pairs.insert(out.pairs.end(), piece.pairs.begin(),
                       piece.pairs.begin() + static_cast<std::ptrdiff_t>(std::min(room, piece.pairs.size())));
    std::vector<NearTrianglePair>().swap(piece.pairs);
  }
  if (out.within > 0)
  {
    out.smallest = std::ldexp(std::sqrt(least), scene.exponent);
    out.largest = std::ldexp(std::sqrt(greatest), scene.exponent);
  }
}

// The minimum distance of two meshes that do not touch, walked on `threads` threads with one shared
// bound, each piece nearest first (MinimumWalk::Search) and the pieces too. The bound starts beyond
// any two points of the scene: the walk's first leaves lower it at once, for less than a scan of the
// vertices for a seed would cost (which took 70 to 90% of the query on the benchmark's meshes). May
// throw std::bad_alloc.
void WalkMinimum(const Scene &scene, const std::vector<PlacedMesh> &meshes, int a, int b, RKMBVHTree &treeA,
                 RKMBVHTree &treeB, const LeafOrder &leavesA, const LeafOrder &leavesB, const RKMMathPoint &centreA,
                 const RKMMathPoint &centreB, int threads, ProximityPairReport &out,
                 const std::function<void(double)> &tick)
{
  RKMBVHNodeConst *rootA = treeA.GetRoot(), *rootB = treeB.GetRoot();
  if (!rootA || !rootB)
    return;
  std::atomic<double> bound{kFarReach * kFarReach};
  auto make = [&] {
    return MinimumWalk(scene, meshes, a, b, leavesA, leavesB, centreA, centreB, *rootA, *rootB, bound);
  };
  const size_t enough = EnoughPairs(threads);
  std::vector<NodePair> frontier;
  {
    MinimumWalk top = make();
    frontier = top.OpenRoots(rootA, rootB, enough);
    std::vector<std::pair<double, size_t>> order;
    for (size_t i = 0; i < frontier.size(); ++i)
      order.push_back({SquareGap(BoxOf(*frontier[i].first), BoxOf(*frontier[i].second), top.Offset(), 0.0), i});
    std::sort(order.begin(), order.end());
    std::vector<NodePair> sorted;
    for (const auto &o : order)
      sorted.push_back(frontier[o.second]);
    frontier.swap(sorted);
  }
  Nearest nearest;
  std::mutex joining;
  std::atomic<long> measured{0};
  ShareOut(
      frontier.size(), enough, threads, make, [&](MinimumWalk &walk, size_t i) { walk.Search(frontier[i]); },
      [&](MinimumWalk &walk) {
        measured += walk.measured;
        const std::lock_guard<std::mutex> lock(joining);
        nearest.Take(walk.nearest);
      },
      tick);
  out.minimumMeasured += measured;
  MeshMinimum &m = out.minimum;
  if (nearest.triangle[0] < 0)
    return;
  m.triangle[0] = nearest.triangle[0];
  m.triangle[1] = nearest.triangle[1];
  m.distance = std::ldexp(std::sqrt(nearest.d2), scene.exponent);
  m.from = scene.ToPlaced(nearest.p1);
  m.to = scene.ToPlaced(nearest.p2);
}

// A contact point of two meshes that touch, on the first pair of triangles the clash query found.
void TouchingMinimum(const Scene &scene, const std::vector<PlacedMesh> &meshes, const ObjectPairReport &clash,
                     MeshMinimum &out)
{
  const TrianglePair &t = clash.pairs.front();
  RKMMathPoint t1[3], t2[3], p1, p2;
  Corners(scene, meshes, clash.object[0], t.triangle[0], t1);
  Corners(scene, meshes, clash.object[1], t.triangle[1], t2);
  double d2 = 0.0;
  RKMPolyMathGeoDistanceUtil::SqDistanceMin_TriangleTriangle(t1, t2, d2, p1, p2, kSmallLength * kSmallLength,
                                                             kSmallLength * kSmallLength * kSmallLength);
  out.touching = true;
  out.triangle[0] = t.triangle[0];
  out.triangle[1] = t.triangle[1];
  out.distance = 0.0;
  out.from = out.to = scene.ToPlaced(p1);
}

// The proximity query after the clash query, on its scene and trees. May throw std::bad_alloc.
void FindProximity(const Scene &scene, const std::vector<PlacedMesh> &meshes, RKMBVHTreeSet &set,
                   RKMBVHTree *overall, const std::vector<LeafOrder> &orders, const std::vector<RKMMathPoint> &centres,
                   const ClashOptions &options, ClashReport &report)
{
  const double reach = std::min(std::ldexp(options.clearance, -scene.exponent), kFarReach);
  const auto start = std::chrono::steady_clock::now();
  ObjectPairWalk objects(reach);
  if (overall)
    objects.Descend(*overall, *overall);
  if (objects.failed)
    throw std::bad_alloc();
  report.nearMeshesSeconds = Seconds(start);
  std::map<std::pair<int, int>, const ObjectPairReport *> clashes;
  for (const ObjectPairReport &p : report.pairs)
    clashes[{p.object[0], p.object[1]}] = &p;
  size_t done = 0;
  for (const auto &[a, b] : objects.pairs)
  {
    const RKMBVHNodeConst *la = nullptr, *lb = nullptr;
    if (FAILED(set.GetObjectNode(a, la)) || FAILED(set.GetObjectNode(b, lb)))
      continue;
    RKMBVHTree *treeA = RKMBVHTreeSet::GetTree(*la), *treeB = RKMBVHTreeSet::GetTree(*lb);
    if (!treeA || !treeB)
      continue;
    const std::function<void(double)> tick = [&](double fraction) {
      if (options.progress)
        options.progress("proximity",
                         (static_cast<double>(done) + fraction) / static_cast<double>(objects.pairs.size()));
    };
    ProximityPairReport found;
    found.object[0] = a;
    found.object[1] = b;
    const auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    const auto withinStart = std::chrono::steady_clock::now();
    WalkWithin(scene, meshes, a, b, *treeA, *treeB, orders[ua], orders[ub], centres[ua], centres[ub], reach,
               options.maxPairs, report.threads, found, tick);
    found.withinSeconds = Seconds(withinStart);
    report.withinSeconds += found.withinSeconds;
    const auto minimumStart = std::chrono::steady_clock::now();
    const auto clash = clashes.find({a, b});
    if (clash != clashes.end() && !clash->second->pairs.empty())
      TouchingMinimum(scene, meshes, *clash->second, found.minimum);
    else
      WalkMinimum(scene, meshes, a, b, *treeA, *treeB, orders[ua], orders[ub], centres[ua], centres[ub],
                  report.threads, found, tick);
    found.minimumSeconds = Seconds(minimumStart);
    report.minimumSeconds += found.minimumSeconds;
    report.proximity.push_back(std::move(found));
    ++done;
  }
}

// FindClashes past the check of its arguments; may throw std::bad_alloc, with `phase` saying where.
bool FindClashesOrThrow(const std::vector<PlacedMesh> &meshes, const ClashOptions &options, ClashReport &report,
                        std::string &error, const char *&phase)
{
  phase = "placing the meshes";
  const auto prepareStart = std::chrono::steady_clock::now();
  Scene scene;
  if (!MakeScene(meshes, options.gridded, scene, error))
    return false;
  report.degenerateTriangles = scene.degenerateTriangles;
  report.gridShift = scene.gridShift;
  report.shortestEdge = scene.shortestEdge;
  report.prepareSeconds = Seconds(prepareStart);

  phase = "building the hierarchies";
  const auto buildStart = std::chrono::steady_clock::now();
  RKMBVHTreeSet set(options.strategy, RKMPolyBoundingVolume::TypeAABB);
  std::vector<RKMMathPoint> centres;
  std::vector<LeafOrder> orders(meshes.size());
  int trees = 0;
  for (size_t i = 0; i < meshes.size(); ++i)
  {
    if (options.progress)
      options.progress("build", static_cast<double>(i) / static_cast<double>(meshes.size()));
    centres.push_back(FrameCentre(scene.coordinates[i]));
    if (meshes[i].mesh.triangles.empty())
      continue;
    HRESULT hr = S_OK;
    const RKMRef<RKMBVHTree> tree = BuildTree(meshes[i].mesh, scene.coordinates[i], centres[i], options.strategy,
                                                options.proximity, orders[i], hr);
    const RKMMathTransformation frame(RKMMathVector(centres[i].x, centres[i].y, centres[i].z));
    if (tree)
      hr = set.AddTree(static_cast<int>(i), tree.Get(), &frame);
    if (hr == E_OUTOFMEMORY)
      throw std::bad_alloc();
    if (FAILED(hr))
    {
      error = meshes[i].mesh.name +
              (tree ? ": the hierarchy could not be placed" : ": the hierarchy could not be built");
      return false;
    }
    ++trees;
  }
  // The overall tree is built on demand; the set answers null when that fails.
  const RKMRef<RKMBVHTree> overall = RKMRef<RKMBVHTree>::Adopt(set.GetTree());
  if (trees > 0 && !overall)
    throw std::bad_alloc();
  report.buildSeconds = Seconds(buildStart);

  phase = "walking the hierarchies";
  const auto walkStart = std::chrono::steady_clock::now();
  report.threads = options.threads > 0 ? options.threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  if (overall)
  {
    ObjectPairWalk objects;
    objects.Descend(*overall, *overall);
    if (objects.failed)
      throw std::bad_alloc();
    size_t done = 0;
    const std::function<void(double)> tick = [&](double fraction) {
      if (options.progress)
        options.progress("walk", (static_cast<double>(done) + fraction) / static_cast<double>(objects.pairs.size()));
    };
    for (const auto &[a, b] : objects.pairs)
    {
      const RKMBVHNodeConst *la = nullptr, *lb = nullptr;
      if (FAILED(set.GetObjectNode(a, la)) || FAILED(set.GetObjectNode(b, lb)))
        continue;
      RKMBVHTree *treeA = RKMBVHTreeSet::GetTree(*la), *treeB = RKMBVHTreeSet::GetTree(*lb);
      if (!treeA || !treeB)
        continue;
      ObjectPairReport pair;
      pair.object[0] = a;
      pair.object[1] = b;
      const auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
      WalkObjectPair(scene, meshes, a, b, *treeA, *treeB, orders[ua], orders[ub], centres[ua], centres[ub],
                     report.threads, pair, report.trianglePairsTested, tick);
      report.pairs.push_back(std::move(pair));
      ++done;
    }
    report.objectPairsTested = static_cast<long>(objects.pairs.size());
  }
  report.walkSeconds = Seconds(walkStart);

  if (options.proximity)
  {
    phase = "measuring the clearances";
    FindProximity(scene, meshes, set, overall.Get(), orders, centres, options, report);
  }
  return true;
}

// The clearance segments drawn at most, which keeps the picture light however many pairs are kept.
constexpr size_t kMostClearanceSegmentsDrawn = 100000;
// Meshes up to this many triangles are drawn with all their edges.
constexpr size_t kAllEdgesUpTo = 20000;
// The cosine of 30 degrees: a surface that turns more than this at an edge shows it.
constexpr double kSharpCosine = 0.8660254037844386;

// A mesh's edges for the picture: all of them up to kAllEdgesUpTo triangles; beyond, only the boundary,
// the edges shared by more than two triangles and those where the surface turns by more than 30
// degrees (or whose neighbours are oriented apart), so that a large scene's picture stays light. May
// throw std::bad_alloc.
std::vector<std::pair<int, int>> OutlineEdges(const Mesh &mesh, const std::vector<std::array<double, 3>> &placed)
{
  // Each edge filed under its smaller end (a counting sort): the triangles that share an edge then
  // sit in one short bucket.
  const size_t vertices = placed.size();
  std::vector<size_t> start(vertices + 2, 0);
  for (const auto &t : mesh.triangles)
    for (int k = 0; k < 3; ++k)
      ++start[static_cast<size_t>(std::min(t[k], t[(k + 1) % 3])) + 2];
  for (size_t v = 2; v < start.size(); ++v)
    start[v] += start[v - 1];
  struct Edge
  {
    int other, triangle;
  };
  std::vector<Edge> edges(3 * mesh.triangles.size());
  for (size_t t = 0; t < mesh.triangles.size(); ++t)
    for (int k = 0; k < 3; ++k)
    {
      const int a = mesh.triangles[t][k], b = mesh.triangles[t][(k + 1) % 3];
      edges[start[static_cast<size_t>(std::min(a, b)) + 1]++] = {std::max(a, b), static_cast<int>(t)};
    }
  const bool all = mesh.triangles.size() <= kAllEdgesUpTo;
  auto normal = [&](int t) {
    const auto &corners = mesh.triangles[static_cast<size_t>(t)];
    const auto &p = placed[static_cast<size_t>(corners[0])];
    const auto &q = placed[static_cast<size_t>(corners[1])];
    const auto &r = placed[static_cast<size_t>(corners[2])];
    const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return length > 0 ? std::array<double, 3>{n[0] / length, n[1] / length, n[2] / length}
                      : std::array<double, 3>{0, 0, 0};
  };
  std::vector<std::pair<int, int>> out;
  std::vector<Edge> shared;
  for (size_t v = 0; v < vertices; ++v)
  {
    const size_t first = start[v], last = start[v + 1];
    for (size_t k = first; k < last; ++k)
    {
      if (edges[k].other < 0)
        continue;
      shared.assign(1, edges[k]);
      for (size_t m = k + 1; m < last; ++m)
        if (edges[m].other == edges[k].other)
        {
          shared.push_back(edges[m]);
          edges[m].other = -1;
        }
      bool keep = all || shared.size() != 2;
      if (!keep)
      {
        const auto n1 = normal(shared[0].triangle), n2 = normal(shared[1].triangle);
        keep = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2] < kSharpCosine;
      }
      if (keep)
        out.push_back({static_cast<int>(v), edges[k].other});
    }
  }
  return out;
}

// Writes "Mx yLx y" with two decimals, without printf's slow path.
void PutSegment(FILE *f, double x1, double y1, double x2, double y2)
{
  char text[128];
  char *end = text;
  const double values[4] = {x1, y1, x2, y2};
  static const char kBefore[] = "M L ";
  for (int k = 0; k < 4; ++k)
  {
    *end++ = kBefore[k];
    end = std::to_chars(end, text + sizeof text, values[k], std::chars_format::fixed, 2).ptr;
  }
  std::fwrite(text, 1, static_cast<size_t>(end - text), f);
}

// Writes "v x y z" with the shortest text that reads back as the same doubles, without printf's slow
// path.
void PutVertex(FILE *f, const std::array<double, 3> &point)
{
  char line[96] = "v";
  char *end = line + 1;
  for (double c : point)
  {
    *end++ = ' ';
    end = std::to_chars(end, line + sizeof line - 2, c).ptr;
  }
  *end++ = '\n';
  std::fwrite(line, 1, static_cast<size_t>(end - line), f);
}

// Writes through a file that is closed on every path; `write` may throw std::bad_alloc.
template <class Write> bool WriteFile(const std::string &path, std::string &error, Write &&write) noexcept
{
  try
  {
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file)
    {
      error = path + ": cannot be written";
      return false;
    }
    write(file.get());
    if (std::ferror(file.get()) || std::fclose(file.release()) != 0)
    {
      error = path + ": writing failed";
      return false;
    }
    return true;
  }
  catch (const std::bad_alloc &)
  {
    return OutOfMemory(error, "writing", path);
  }
}
} // namespace

namespace
{
void *g_reserve = nullptr;

// The first failed allocation gives the reserve back and retries; without a handler any later failure
// throws std::bad_alloc, with memory to spare for the exception itself and the message after it.
void GiveBackTheReserve()
{
  std::free(g_reserve);
  g_reserve = nullptr;
  std::set_new_handler(nullptr);
}
} // namespace

bool ReserveMemoryForFailures() noexcept
{
  if (g_reserve)
    return true;
  g_reserve = std::malloc(kFailureReserve);
  if (!g_reserve)
    return false;
  std::set_new_handler(&GiveBackTheReserve);
  return true;
}

std::vector<std::array<double, 3>> PlacedVertices(const PlacedMesh &mesh)
{
  std::vector<std::array<double, 3>> out;
  for (const auto &v : mesh.mesh.vertices)
  {
    const RKMMathPoint p = mesh.placement * ToPoint(v);
    out.push_back({p.x, p.y, p.z});
  }
  return out;
}

RKMMathTransformation MakePlacement(double tx, double ty, double tz, double rxDeg, double ryDeg, double rzDeg)
{
  const double ax = rxDeg * kPi / 180.0, ay = ryDeg * kPi / 180.0, az = rzDeg * kPi / 180.0;
  const RKMMath3x3Matrix rx(1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax));
  const RKMMath3x3Matrix ry(std::cos(ay), 0, std::sin(ay), 0, 1, 0, -std::sin(ay), 0, std::cos(ay));
  const RKMMath3x3Matrix rz(std::cos(az), -std::sin(az), 0, std::sin(az), std::cos(az), 0, 0, 0, 1);
  return RKMMathTransformation(rz * (ry * rx), RKMMathVector(tx, ty, tz));
}

bool LoadScene(const std::vector<MeshFile> &files, const char *builtInBunnyObj, std::vector<PlacedMesh> &meshes,
               double &readSeconds, std::string &error,
               const std::function<void(const std::string &path, double fraction)> &progress, BuiltInScene builtIn)
{
  const auto start = std::chrono::steady_clock::now();
  std::string reading = "the meshes";
  try
  {
    std::vector<PlacedMesh> scene;
    if (files.empty())
    {
      reading = "bunny (built in)";
      PlacedMesh bunny;
      if (!ReadMeshFromMemory(builtInBunnyObj ? builtInBunnyObj : "", "obj", "bunny (built in)", bunny.mesh, error))
        return false;
      PlacedMesh copy = bunny;
      if (builtIn == BuiltInScene::Close)
      {
        copy.mesh.name = "bunny, placed close";
        copy.placement = MakePlacement(7.6, 0.3, 0.2, 10.0, 150.0, 5.0);
      }
      else
      {
        copy.mesh.name = "bunny, turned and shifted";
        copy.placement = MakePlacement(0.9, 0.4, 0.3, 8.0, 25.0, 4.0);
      }
      scene.push_back(std::move(bunny));
      scene.push_back(std::move(copy));
    }
    else if (files.size() < 2)
    {
      error = "give at least two meshes (or none for the built-in scene)";
      return false;
    }
    for (const MeshFile &file : files)
    {
      reading = file.path;
      PlacedMesh placed;
      const std::function<void(double)> report = [&](double f) {
        if (progress)
          progress(file.path, f);
      };
      if (!ReadMesh(file.path, placed.mesh, error, report))
        return false;
      placed.placement = file.placement;
      scene.push_back(std::move(placed));
    }
    meshes = std::move(scene);
  }
  catch (const std::bad_alloc &)
  {
    return OutOfMemory(error, "reading", reading);
  }
  readSeconds = Seconds(start);
  return true;
}

bool FindClashes(const std::vector<PlacedMesh> &meshes, const ClashOptions &options, ClashReport &report,
                 std::string &error)
{
  report = ClashReport();
  const char *phase = "starting";
  try
  {
    if (meshes.size() < 2)
    {
      error = "at least two meshes are needed";
      return false;
    }
    if (options.proximity && !(options.clearance >= 0.0 && std::isfinite(options.clearance)))
    {
      error = "the clearance must be a finite distance, not negative";
      return false;
    }
    if (options.proximity && options.maxPairs < 0)
    {
      error = "the number of triangle pairs kept cannot be negative";
      return false;
    }
    return FindClashesOrThrow(meshes, options, report, error, phase);
  }
  catch (const std::bad_alloc &)
  {
    report = ClashReport();
    return OutOfMemory(error, phase);
  }
}

ObjectPairReport BruteForcePair(const std::vector<PlacedMesh> &meshes, int a, int b, bool gridded)
{
  ObjectPairReport out;
  out.object[0] = a;
  out.object[1] = b;
  Scene scene;
  std::string error;
  if (!MakeScene(meshes, gridded, scene, error))
    return out;
  LeafTesters testers(*scene.arithmetic);
  const int na = static_cast<int>(meshes[a].mesh.triangles.size());
  const int nb = static_cast<int>(meshes[b].mesh.triangles.size());
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      TestTriangles(scene, meshes, a, i, b, j, testers, out);
  return out;
}

OutputFiles OutputFilesFor(const std::string &prefix)
{
  std::error_code ec;
  std::string base = prefix.empty() ? "clash" : prefix;
  if (base.back() == '/' || std::filesystem::is_directory(base, ec))
    base = (std::filesystem::path(base) / "clash").string();
  return {base + "_curves.obj", base + ".svg", base + "_clearance.obj"};
}

bool WriteOutputs(const OutputFiles &files, const std::vector<PlacedMesh> &meshes, const ClashReport &report, int axis,
                  std::string &error)
{
  try
  {
    for (const std::string &path : {files.curves, files.picture, files.clearance})
    {
      const std::filesystem::path folder = std::filesystem::path(path).parent_path();
      std::error_code ec;
      if (!folder.empty() && !std::filesystem::is_directory(folder, ec) &&
          !std::filesystem::create_directories(folder, ec))
      {
        error = folder.string() + ": the folder cannot be made: " + ec.message();
        return false;
      }
    }
  }
  catch (const std::bad_alloc &)
  {
    return OutOfMemory(error, "making the output folders");
  }
  return WriteCurvesObj(files.curves, report, error) && WriteSvg(files.picture, meshes, report, axis, error) &&
         (report.proximity.empty() || WriteClearanceObj(files.clearance, report, error));
}

bool WriteCurvesObj(const std::string &path, const ClashReport &report, std::string &error)
{
  return WriteFile(path, error, [&](FILE *f) {
    std::fprintf(f, "# intersection curves: one polyline segment per crossing triangle pair\n");
    long v = 0;
    for (const ObjectPairReport &p : report.pairs)
    {
      if (p.curves.empty())
        continue;
      std::fprintf(f, "o clash_%d_%d\n", p.object[0], p.object[1]);
      for (const CurveSegment &s : p.curves)
      {
        for (const auto &point : {s.from, s.to})
          PutVertex(f, point);
        std::fprintf(f, "l %ld %ld\n", v + 1, v + 2);
        v += 2;
      }
    }
  });
}

bool WriteClearanceObj(const std::string &path, const ClashReport &report, std::string &error)
{
  return WriteFile(path, error, [&](FILE *f) {
    std::fprintf(f, "# clearance: one segment between the closest points of each triangle pair kept, and each pair "
                    "of meshes' minimum distance\n");
    long v = 0;
    auto segment = [&](const std::array<double, 3> &from, const std::array<double, 3> &to) {
      PutVertex(f, from);
      PutVertex(f, to);
      std::fprintf(f, "l %ld %ld\n", v + 1, v + 2);
      v += 2;
    };
    for (const ProximityPairReport &p : report.proximity)
    {
      if (!p.pairs.empty())
        std::fprintf(f, "o clearance_%d_%d\n", p.object[0], p.object[1]);
      for (const NearTrianglePair &t : p.pairs)
        segment(t.from, t.to);
      if (p.minimum.triangle[0] < 0)
        continue;
      std::fprintf(f, "o minimum_%d_%d\n", p.object[0], p.object[1]);
      segment(p.minimum.from, p.minimum.to);
    }
  });
}

bool WriteSvg(const std::string &path, const std::vector<PlacedMesh> &meshes, const ClashReport &report, int axis,
              std::string &error)
{
  // Seen along the axis: the other two coordinates, keeping a right-handed picture, with y up.
  const int u = (axis + 1) % 3, w = (axis + 2) % 3;
  std::vector<std::vector<std::array<double, 3>>> placed;
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  try
  {
    for (const PlacedMesh &m : meshes)
    {
      placed.push_back(PlacedVertices(m));
      for (const auto &p : placed.back())
      {
        lo[0] = std::min(lo[0], p[u]);
        hi[0] = std::max(hi[0], p[u]);
        lo[1] = std::min(lo[1], p[w]);
        hi[1] = std::max(hi[1], p[w]);
      }
    }
    if (!(hi[0] >= lo[0]) || !(hi[1] >= lo[1]))
    {
      error = "nothing to draw";
      return false;
    }
  }
  catch (const std::bad_alloc &)
  {
    return OutOfMemory(error, "drawing", path);
  }
  const double size = 1000.0, margin = 20.0;
  const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-300});
  const double scale = (size - 2 * margin) / span;
  auto X = [&](const std::array<double, 3> &p) { return margin + (p[u] - lo[0]) * scale; };
  auto Y = [&](const std::array<double, 3> &p) { return size - margin - (p[w] - lo[1]) * scale; };

  return WriteFile(path, error, [&](FILE *f) {
    std::fprintf(f, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" viewBox=\"0 0 %g %g\">\n",
                 size, size, size, size);
    std::fprintf(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    static const char *const kMeshColours[] = {"#8aa6c1", "#c1a78a", "#98c18a", "#b08ac1"};
    bool thinned = false;
    for (size_t m = 0; m < meshes.size(); ++m)
    {
      const std::vector<std::pair<int, int>> edges = OutlineEdges(meshes[m].mesh, placed[m]);
      thinned |= meshes[m].mesh.triangles.size() > kAllEdgesUpTo;
      std::fprintf(f, "<path fill=\"none\" stroke=\"%s\" stroke-width=\"0.4\" stroke-opacity=\"0.7\" d=\"",
                   kMeshColours[m % 4]);
      for (const auto &[i, j] : edges)
      {
        const auto &p = placed[m][static_cast<size_t>(i)], &q = placed[m][static_cast<size_t>(j)];
        PutSegment(f, X(p), Y(p), X(q), Y(q));
      }
      std::fprintf(f, "\"/>\n");
    }
    if (thinned)
      std::fprintf(f, "<text x=\"%g\" y=\"%g\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#555\">large meshes "
                      "outlined by their boundary and sharp edges only</text>\n",
                   margin, margin - 6);
    std::fprintf(f, "<path fill=\"none\" stroke=\"#d0021b\" stroke-width=\"2.2\" stroke-linecap=\"round\" d=\"");
    for (const ObjectPairReport &p : report.pairs)
      for (const CurveSegment &s : p.curves)
        PutSegment(f, X(s.from), Y(s.from), X(s.to), Y(s.to));
    std::fprintf(f, "\"/>\n");
    if (!report.proximity.empty())
    {
      size_t drawn = 0, kept = 0;
      std::fprintf(f, "<path fill=\"none\" stroke=\"#1f6fd1\" stroke-width=\"0.8\" stroke-opacity=\"0.8\" d=\"");
      for (const ProximityPairReport &p : report.proximity)
        for (const NearTrianglePair &t : p.pairs)
          if (++kept <= kMostClearanceSegmentsDrawn)
          {
            PutSegment(f, X(t.from), Y(t.from), X(t.to), Y(t.to));
            ++drawn;
          }
      std::fprintf(f, "\"/>\n");
      if (drawn < kept)
        std::fprintf(f, "<text x=\"%g\" y=\"%g\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#555\">%zu of %zu "
                        "clearance segments drawn</text>\n",
                     margin, size - 6, drawn, kept);
      // Each minimum as a strong segment with its ends marked, so that one whose points coincide in the
      // picture still shows, as a dot.
      for (const ProximityPairReport &p : report.proximity)
      {
        const MeshMinimum &m = p.minimum;
        if (m.triangle[0] < 0)
          continue;
        std::fprintf(f, "<path fill=\"none\" stroke=\"#0b8a3a\" stroke-width=\"2.5\" stroke-linecap=\"round\" d=\"");
        PutSegment(f, X(m.from), Y(m.from), X(m.to), Y(m.to));
        std::fprintf(f, "\"/>\n");
        for (const auto &end : {m.from, m.to})
          std::fprintf(f, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\" fill=\"#0b8a3a\"/>\n", X(end), Y(end));
      }
    }
    std::fprintf(f, "</svg>\n");
  });
}
namespace
{
long CountNodes(const RKMBVHNodeConst *node)
{
  if (!node)
    return 0;
  long n = 1;
  const RKMListPtrRKMBVHNodeConst &children = node->GetChildren();
  for (int i = 1; i <= children.Size(); ++i)
    n += CountNodes(children[i]);
  return n;
}
} // namespace

bool BuildHierarchy(const Mesh &mesh, const std::vector<RKMMathPoint> &points,
                    RKMBVHTreeBuilder::SpatialOptimization strategy, MeshHierarchy &out, std::string &error) noexcept
{
  try
  {
    MeshHierarchy made;
    made.centre = FrameCentre(points);
    LeafOrder order;
    HRESULT hr = S_OK;
    made.tree = BuildTree(mesh, points, made.centre, strategy, false, order, hr);
    if (hr == E_OUTOFMEMORY)
      throw std::bad_alloc();
    if (!made.tree)
    {
      error = mesh.name + ": the hierarchy could not be built";
      return false;
    }
    made.triangles = std::move(order.triangles);
    made.nodes = CountNodes(made.tree->GetRoot());
    out = std::move(made);
    return true;
  }
  catch (const std::bad_alloc &)
  {
    return OutOfMemory(error, "building the hierarchy of", mesh.name);
  }
}

bool LeafTriangles(const RKMBVHNodeConst &node, int &first, int &count)
{
  const RKMBVHAttribute *attribute = node.GetNbChildren() == 0 ? node.GetAttribute() : nullptr;
  if (!attribute)
    return false;
  // Only BuildTree makes the leaves of these trees, each with a TriangleAttribute.
  const auto &leaf = *static_cast<const TriangleAttribute *>(attribute);
  first = leaf.first;
  count = leaf.count;
  return true;
}

struct ExactScene::Impl
{
  Scene scene;
  const std::vector<PlacedMesh> *meshes = nullptr;
};

ExactScene::ExactScene() : m(new Impl) {}
ExactScene::~ExactScene() = default;

bool ExactScene::Make(const std::vector<PlacedMesh> &meshes, bool gridded, std::string &error)
{
  m->meshes = &meshes;
  return MakeScene(meshes, gridded, m->scene, error);
}

double ExactScene::GridShift() const { return m->scene.gridShift; }
double ExactScene::ShortestEdge() const { return m->scene.shortestEdge; }
long ExactScene::DegenerateTriangles() const { return m->scene.degenerateTriangles; }
int ExactScene::Exponent() const { return m->scene.exponent; }
std::array<double, 3> ExactScene::ToPlaced(const RKMMathPoint &p) const { return m->scene.ToPlaced(p); }
double ExactScene::ToPlaced(double length) const { return m->scene.ToPlaced(length); }
double ExactScene::SmallLength() { return kSmallLength; }
double ExactScene::FarReach() { return kFarReach; }

void ExactScene::TriangleBox(int object, int triangle, double *lo, double *hi) const
{
  RKMMathPoint t[3];
  Corners(m->scene, *m->meshes, object, triangle, t);
  for (int k = 0; k < 3; ++k)
  {
    const double a = Coordinate(t[0], k), b = Coordinate(t[1], k), c = Coordinate(t[2], k);
    lo[k] = std::min({a, b, c});
    hi[k] = std::max({a, b, c});
  }
}

void ExactScene::TouchingMinimum(int a, int ta, int b, int tb, MeshMinimum &out) const
{
  ObjectPairReport clash;
  clash.object[0] = a;
  clash.object[1] = b;
  clash.pairs.push_back({{ta, tb}, ContactKind::Touching});
  rkmclash::TouchingMinimum(m->scene, *m->meshes, clash, out);
}

struct ExactScene::Leaves::Impl
{
  explicit Impl(const ExactScene::Impl &exact)
      : exact(exact), testers(*exact.scene.arithmetic), accelerator(ContactTolerance())
  {
  }
  const ExactScene::Impl &exact;
  LeafTesters testers;
  RKMPolyMathGeoUtil::FastTriangleContactAccelerator accelerator;
};

ExactScene::Leaves::Leaves(const ExactScene &scene) : m(new Impl(*scene.m)) {}
ExactScene::Leaves::~Leaves() = default;
ExactScene::Leaves::Leaves(Leaves &&) noexcept = default;

bool ExactScene::Leaves::Clash(int a, int ta, int b, int tb, ObjectPairReport &out)
{
  return TestTriangles(m->exact.scene, *m->exact.meshes, a, ta, b, tb, m->testers, out);
}

bool ExactScene::Leaves::Near(int a, int ta, int b, int tb, double maxSq, double &d2, RKMMathPoint &p1,
                              RKMMathPoint &p2)
{
  RKMMathPoint t1[3], t2[3];
  Corners(m->exact.scene, *m->exact.meshes, a, ta, t1);
  Corners(m->exact.scene, *m->exact.meshes, b, tb, t2);
  return RKMPolyMathGeoUtil::FastTriangleToTriangleContact(t1, t2, maxSq, d2, p1, p2, m->accelerator);
}
} // namespace rkmclash
