// Arrays in the caller's memory made into meshes, the meshes that keep their hierarchy, and the
// queries of one pair of them walking the two kept hierarchies.

#include "RKMClashSession.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "RKMBVHNodeConst.h"
#include "RKMMath3x3Matrix.h"
#include "RKMMathPoint.h"
#include "RKMNodePairWalk.h"
#include "RKMPolyAABB.h"
#include "RKMPolyBVBVOperations.h"
#include "RKMPolyBoxf.h"

namespace rkmclash
{
namespace
{
template <class T> T Load(const char *at)
{
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

const char *At(const ArrayView &a, long row, long column)
{
  return static_cast<const char *>(a.data) + row * a.rowStride + column * a.columnStride;
}

// An index read as a signed 64-bit value; an unsigned one too large for that reads as -1, which every
// range check refuses as it should.
long long IndexAt(const ArrayView &a, long row, long column)
{
  const char *p = At(a, row, column);
  switch (a.type)
  {
  case ArrayView::Type::Int32:
    return Load<std::int32_t>(p);
  case ArrayView::Type::Int64:
    return Load<std::int64_t>(p);
  case ArrayView::Type::UInt32:
    return Load<std::uint32_t>(p);
  case ArrayView::Type::UInt64:
  {
    const std::uint64_t v = Load<std::uint64_t>(p);
    return v > static_cast<std::uint64_t>(LLONG_MAX) ? -1 : static_cast<long long>(v);
  }
  case ArrayView::Type::Float64:
    break;
  }
  return -1;
}

bool Refuse(std::string &error, const std::string &message) noexcept
{
  try
  {
    error = message;
  }
  catch (...)
  {
    error.clear();
  }
  return false;
}

std::string Row(const char *array, long row) { return std::string(array) + "[" + std::to_string(row) + "]"; }
} // namespace

bool MeshFromArrays(const ArrayView &vertices, const ArrayView &triangles, Mesh &out, std::string &error)
{
  if (vertices.columns != 3 || vertices.rows < 0)
    return Refuse(error, "vertices: expected n rows of 3 coordinates, got " + std::to_string(vertices.columns) +
                             " columns");
  if (triangles.columns != 3 || triangles.rows < 0)
    return Refuse(error, "triangles: expected m rows of 3 vertex indices, got " +
                             std::to_string(triangles.columns) + " columns");
  if (vertices.type != ArrayView::Type::Float64)
    return Refuse(error, "vertices: the coordinates must be 64-bit floating point");
  if (triangles.type == ArrayView::Type::Float64)
    return Refuse(error, "triangles: the vertex indices must be integers");
  if (vertices.rows == 0)
    return Refuse(error, "vertices: the mesh has no vertex");
  if (triangles.rows == 0)
    return Refuse(error, "triangles: the mesh has no triangle");
  if (vertices.rows > INT_MAX)
    return Refuse(error, "vertices: more than 2^31 - 1 vertices");
  if (triangles.rows > INT_MAX)
    return Refuse(error, "triangles: more than 2^31 - 1 triangles");
  try
  {
    Mesh mesh;
    mesh.vertices.resize(static_cast<size_t>(vertices.rows));
    for (long i = 0; i < vertices.rows; ++i)
      for (int k = 0; k < 3; ++k)
      {
        const double c = Load<double>(At(vertices, i, k));
        if (!std::isfinite(c))
          return Refuse(error, Row("vertices", i) + ": coordinate " + std::to_string(k) + " is not finite");
        mesh.vertices[static_cast<size_t>(i)][static_cast<size_t>(k)] = c;
      }
    mesh.triangles.resize(static_cast<size_t>(triangles.rows));
    for (long i = 0; i < triangles.rows; ++i)
      for (int k = 0; k < 3; ++k)
      {
        const long long index = IndexAt(triangles, i, k);
        if (index < 0 || index >= vertices.rows)
          return Refuse(error, Row("triangles", i) + ": index " +
                                   (index < 0 && triangles.type == ArrayView::Type::UInt64
                                        ? std::string("beyond 2^63")
                                        : std::to_string(index)) +
                                   " is out of range 0.." + std::to_string(vertices.rows - 1));
        mesh.triangles[static_cast<size_t>(i)][static_cast<size_t>(k)] = static_cast<int>(index);
      }
    out = std::move(mesh);
  }
  catch (const std::bad_alloc &)
  {
    return Refuse(error, "out of memory while copying the mesh");
  }
  return true;
}

bool RigidPlacement(const double (&rows)[16], RKMMathTransformation &out, std::string &error)
{
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(rows[i]))
      return Refuse(error, "placement[" + std::to_string(i / 4) + "][" + std::to_string(i % 4) + "] is not finite");
  if (rows[12] != 0.0 || rows[13] != 0.0 || rows[14] != 0.0 || rows[15] != 1.0)
    return Refuse(error, "placement: the last row must be 0 0 0 1");
  const RKMMath3x3Matrix m(rows[0], rows[1], rows[2], rows[4], rows[5], rows[6], rows[8], rows[9], rows[10]);
  // IsSimilitude holds to a relative 1e-9; the scale it finds must be 1 to the same measure.
  double scale = 0.0;
  if (!m.IsSimilitude(scale) || !(std::fabs(scale - 1.0) <= 1e-9))
    return Refuse(error, scale < 0.0 ? "placement: the 3x3 part is a mirror, not a rotation"
                                     : "placement: the 3x3 part is not a rotation (rigid motions only)");
  out = RKMMathTransformation(m, RKMMathVector(rows[3], rows[7], rows[11]));
  return true;
}

void PlacementRows(const RKMMathTransformation &placement, double (&rows)[16])
{
  const RKMMath3x3Matrix &m = placement.GetMatrix();
  const RKMMathVector &t = placement.GetTranslation();
  const double translation[3] = {t.x, t.y, t.z};
  for (int i = 0; i < 3; ++i)
  {
    for (int j = 0; j < 3; ++j)
      rows[4 * i + j] = m(i, j);
    rows[4 * i + 3] = translation[i];
  }
  rows[12] = rows[13] = rows[14] = 0.0;
  rows[15] = 1.0;
}

namespace
{
std::atomic<long> g_hierarchiesBuilt{0};

double LargestMagnitude(const RKMMathTransformation &placement)
{
  const RKMMathVector &t = placement.GetTranslation();
  return std::max({std::fabs(t.x), std::fabs(t.y), std::fabs(t.z)});
}

// The two meshes of a query placed as FindClashes places them, and b's hierarchy's frame seen in a's.
struct PairQuery
{
  std::vector<PlacedMesh> meshes;
  ExactScene exact;
  // From b's hierarchy's frame (its mesh's coordinates less its centre) to a's.
  RKMMathTransformation relative;
  // How far, in placed units, a point of the scene may lie from the point it stands for moved exactly
  // by its placement, seen in a's frame, twice over: each placed coordinate is rounded once in
  // placing and once in the move to the scene's centre, by at most 2^-53 of the largest placed
  // magnitude, and the grid moves it by at most GridShift() along each axis. The relative placement
  // is rounded as much again. Measured on the magnitudes of both meshes and placements with room to
  // spare, so that the walks never prune a pair the exact tests would find.
  double slack = 0.0;
  RKMBVHNodeConst *rootA = nullptr, *rootB = nullptr;
  const MeshHierarchy *ha = nullptr, *hb = nullptr;
  // Each triangle's exact box in scene coordinates, lo then hi, per mesh, in the order of its
  // hierarchy's leaves: the leaves read them one after the other.
  std::vector<std::array<double, 6>> boxes[2];

  // May throw std::bad_alloc.
  bool Make(const KeptMesh &a, const RKMMathTransformation &placementA, const KeptMesh &b,
            const RKMMathTransformation &placementB, bool gridded, std::string &error)
  {
    meshes.resize(2);
    meshes[0] = {a.GetMesh(), placementA};
    meshes[1] = {b.GetMesh(), placementB};
    if (!exact.Make(meshes, gridded, error))
      return false;
    ha = &a.Hierarchy();
    hb = &b.Hierarchy();
    rootA = ha->tree ? ha->tree->GetRoot() : nullptr;
    rootB = hb->tree ? hb->tree->GetRoot() : nullptr;
    RKMMathTransformation toA(RKMMathVector(-ha->centre.x, -ha->centre.y, -ha->centre.z));
    RKMMathTransformation inverseA = placementA;
    if (FAILED(inverseA.ComputeInverse()))
    {
      error = "placement_a cannot be inverted";
      return false;
    }
    const RKMMathTransformation fromB(RKMMathVector(hb->centre.x, hb->centre.y, hb->centre.z));
    relative = toA * inverseA * placementB * fromB;
    const double magnitude = 3 * (a.Magnitude() + b.Magnitude()) + LargestMagnitude(placementA) +
                             LargestMagnitude(placementB) + std::fabs(ha->centre.x) + std::fabs(ha->centre.y) +
                             std::fabs(ha->centre.z) + std::fabs(hb->centre.x) + std::fabs(hb->centre.y) +
                             std::fabs(hb->centre.z);
    slack = 4 * exact.GridShift() + 256 * DBL_EPSILON * magnitude;
    for (int m = 0; m < 2; ++m)
    {
      const std::vector<int> &order = (m == 0 ? ha : hb)->triangles;
      boxes[m].resize(order.size());
      for (size_t i = 0; i < order.size(); ++i)
        exact.TriangleBox(m, order[i], boxes[m][i].data(), boxes[m][i].data() + 3);
    }
    return true;
  }

  // i and j are positions in the leaves' orders of a and b.
  bool BoxesMeet(int i, int j) const
  {
    const auto &p = boxes[0][static_cast<size_t>(i)], &q = boxes[1][static_cast<size_t>(j)];
    return p[0] <= q[3] && q[0] <= p[3] && p[1] <= q[4] && q[1] <= p[4] && p[2] <= q[5] && q[2] <= p[5];
  }
  double SquareGap(int i, int j) const
  {
    const auto &p = boxes[0][static_cast<size_t>(i)], &q = boxes[1][static_cast<size_t>(j)];
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
    {
      const double g = std::max({0.0, q[k] - p[k + 3], p[k] - q[k + 3]});
      s += g * g;
    }
    return s;
  }
};

// BuildHierarchy's nodes all hold an AABB.
const RKMPolyBoxf &BoxOf(const RKMBVHNodeConst &node)
{
  return static_cast<const RKMPolyAABB *>(node.GetFirstBoundingVolume())->GetBoxf();
}

float Size(const RKMBVHNodeConst &node)
{
  const RKMPolyBoxf &box = BoxOf(node);
  return (box.GetXMax() - box.GetXMin()) + (box.GetYMax() - box.GetYMin()) + (box.GetZMax() - box.GetZMin());
}

// A walk of the two kept hierarchies: a pair of nodes is kept when a's box, grown by the reach and the
// slack, meets the box that holds b's placed in a's frame. The larger box opens. The library's test of
// the placed boxes themselves (BVOverLapOnePos, the separating axes of two oriented boxes) prunes
// hardly more: on the motorBike against its copy turned by (2, 3, 1.5) or by (30, 40, 45) degrees,
// adding it after this one, on every pair or on pairs of leaves only, made the clash walk 1.7 to 2
// times slower.
class KeptWalk : public NodePairWalk
{
public:
  KeptWalk(const PairQuery &query, double reach) : query(query), leaves(query.exact), m_tolerance(reach + query.slack)
  {
    const RKMMath3x3Matrix &r = query.relative.GetMatrix();
    const RKMMathVector &t = query.relative.GetTranslation();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        m_rotation[i][j] = r(i, j);
    m_translation[0] = t.x;
    m_translation[1] = t.y;
    m_translation[2] = t.z;
  }

protected:
  unsigned char Filter(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    return !failed && !Apart(BoxOf(a), BoxOf(b));
  }
  int Choose(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    return Size(a) >= Size(b) ? ChooseFirst : ChooseSecond;
  }
  // Calls f(i, j, triangle of a, triangle of b) for the pairs of two leaves, i and j their positions
  // in the leaves' orders; false when f fails.
  template <class F> bool EachPair(RKMBVHNodeConst &a, RKMBVHNodeConst &b, const F &f)
  {
    int fa = 0, na = 0, fb = 0, nb = 0;
    if (!LeafTriangles(a, fa, na) || !LeafTriangles(b, fb, nb))
      return true;
    for (int i = fa; i < fa + na; ++i)
      for (int j = fb; j < fb + nb; ++j)
        if (!f(i, j, query.ha->triangles[static_cast<size_t>(i)], query.hb->triangles[static_cast<size_t>(j)]))
          return false;
    return true;
  }

  const PairQuery &query;
  ExactScene::Leaves leaves;

private:
  // b's box placed in a's frame lies within the box of centre R·c + t and half sizes |R|·h: true when
  // that box is apart from a's grown one along an axis. Its rounding, a few units of 2^-53 of the
  // magnitudes the slack is measured on, is far within the slack.
  bool Apart(const RKMPolyBoxf &a, const RKMPolyBoxf &b) const
  {
    const double alo[3] = {a.GetXMin(), a.GetYMin(), a.GetZMin()}, ahi[3] = {a.GetXMax(), a.GetYMax(), a.GetZMax()};
    const double blo[3] = {b.GetXMin(), b.GetYMin(), b.GetZMin()}, bhi[3] = {b.GetXMax(), b.GetYMax(), b.GetZMax()};
    const double c[3] = {(blo[0] + bhi[0]) / 2, (blo[1] + bhi[1]) / 2, (blo[2] + bhi[2]) / 2};
    const double h[3] = {(bhi[0] - blo[0]) / 2, (bhi[1] - blo[1]) / 2, (bhi[2] - blo[2]) / 2};
    for (int i = 0; i < 3; ++i)
    {
      const double *r = m_rotation[i];
      const double centre = r[0] * c[0] + r[1] * c[1] + r[2] * c[2] + m_translation[i];
      const double half = std::fabs(r[0]) * h[0] + std::fabs(r[1]) * h[1] + std::fabs(r[2]) * h[2] + m_tolerance;
      if (centre - half > ahi[i] || centre + half < alo[i])
        return true;
    }
    return false;
  }

  double m_tolerance;
  double m_rotation[3][3], m_translation[3];
};

// Pairs of nodes per thread below which the walk is shared out, as FindClashes shares its own.
constexpr size_t kPairsPerThread = 16;

// Walks the two hierarchies on `threads` threads, each with its own walk from make(); the pairs the
// roots open into are taken in turn. Returns the walks, whose findings the caller joins. May throw
// std::bad_alloc.
template <class Walk, class Make> std::vector<Walk> WalkShared(const PairQuery &query, int threads, const Make &make)
{
  std::vector<Walk> walks;
  walks.push_back(make());
  if (!query.rootA || !query.rootB)
    return walks;
  const size_t count = threads > 0 ? static_cast<size_t>(threads)
                                   : std::max<size_t>(1, std::thread::hardware_concurrency());
  const size_t enough = count > 1 ? kPairsPerThread * count : 1;
  const std::vector<NodePair> frontier = walks[0].OpenRoots(query.rootA, query.rootB, enough);
  const size_t workers = frontier.size() >= enough ? count : 1;
  while (walks.size() < workers)
    walks.push_back(make());
  std::atomic<size_t> claimed{0};
  auto work = [&](Walk &walk) {
    for (size_t i; !walk.failed && (i = claimed.fetch_add(1)) < frontier.size();)
      walk.Walk(frontier[i]);
  };
  std::vector<std::thread> running;
  for (size_t t = 1; t < walks.size(); ++t)
  {
    try
    {
      running.emplace_back(work, std::ref(walks[t]));
    }
    catch (const std::exception &)
    {
      // Fewer threads only make the walk slower.
      break;
    }
  }
  work(walks[0]);
  for (std::thread &t : running)
    t.join();
  for (const Walk &walk : walks)
    if (walk.failed)
      throw std::bad_alloc();
  return walks;
}

class ClashWalk : public KeptWalk
{
public:
  explicit ClashWalk(const PairQuery &query) : KeptWalk(query, 0.0) {}
  ObjectPairReport found;
  // The segment of each pair found, or -1.
  std::vector<long> curveOf;

protected:
  HRESULT ProcessLeafNodes(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    try
    {
      const bool done = EachPair(a, b, [&](int i, int j, int ta, int tb) {
        if (!query.BoxesMeet(i, j))
          return true;
        const size_t pairs = found.pairs.size(), curves = found.curves.size();
        if (!leaves.Clash(0, ta, 1, tb, found))
          return false;
        if (found.pairs.size() > pairs)
          curveOf.push_back(found.curves.size() > curves ? static_cast<long>(curves) : -1L);
        return true;
      });
      if (done)
        return S_OK;
    }
    catch (const std::bad_alloc &)
    {
    }
    return Fail();
  }
};

bool Pairs(const TrianglePair &p, const TrianglePair &q)
{
  return std::make_pair(p.triangle[0], p.triangle[1]) < std::make_pair(q.triangle[0], q.triangle[1]);
}

// The clash walk on a made query, its pairs in increasing order. May throw std::bad_alloc.
void ClashOf(const PairQuery &query, int threads, ObjectPairReport &out)
{
  std::vector<ClashWalk> walks = WalkShared<ClashWalk>(query, threads, [&] { return ClashWalk(query); });
  struct Found
  {
    TrianglePair pair;
    const CurveSegment *curve;
  };
  std::vector<Found> all;
  for (const ClashWalk &w : walks)
  {
    out.crossing += w.found.crossing;
    out.touching += w.found.touching;
    out.coplanar += w.found.coplanar;
    for (size_t i = 0; i < w.found.pairs.size(); ++i)
    {
      const long curve = w.curveOf[i];
      all.push_back({w.found.pairs[i], curve < 0 ? nullptr : &w.found.curves[static_cast<size_t>(curve)]});
    }
  }
  std::sort(all.begin(), all.end(), [](const Found &p, const Found &q) { return Pairs(p.pair, q.pair); });
  out.pairs.reserve(all.size());
  for (const Found &f : all)
  {
    out.pairs.push_back(f.pair);
    if (f.curve)
      out.curves.push_back(*f.curve);
  }
}

class WithinWalk : public KeptWalk
{
public:
  // `reach` in scene units, `cap` the pairs kept.
  WithinWalk(const PairQuery &query, double reach, size_t cap)
      : KeptWalk(query, query.exact.ToPlaced(reach + ExactScene::SmallLength())), m_maxSq(reach * reach),
        m_boxReach((reach + ExactScene::SmallLength()) * (reach + ExactScene::SmallLength())), m_cap(cap)
  {
  }
  long count = 0;
  double least = HUGE_VAL, greatest = -1.0;
  // A heap whose top is the greatest pair kept: the least `cap` pairs of the walk.
  std::vector<NearTrianglePair> kept;

  static bool Before(const NearTrianglePair &p, const NearTrianglePair &q)
  {
    return std::make_pair(p.triangle[0], p.triangle[1]) < std::make_pair(q.triangle[0], q.triangle[1]);
  }

protected:
  HRESULT ProcessLeafNodes(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    try
    {
      EachPair(a, b, [&](int i, int j, int ta, int tb) {
        if (query.SquareGap(i, j) > m_boxReach)
          return true;
        double d2 = 0.0;
        RKMMathPoint p1, p2;
        if (!leaves.Near(0, ta, 1, tb, m_maxSq, d2, p1, p2))
          return true;
        ++count;
        least = std::min(least, d2);
        greatest = std::max(greatest, d2);
        if (m_cap == 0)
          return true;
        const NearTrianglePair pair{{ta, tb}, 0.0, {}, {}};
        if (kept.size() == m_cap)
        {
          if (!Before(pair, kept.front()))
            return true;
          std::pop_heap(kept.begin(), kept.end(), Before);
          kept.pop_back();
        }
        kept.push_back({{ta, tb}, query.exact.ToPlaced(std::sqrt(d2)), query.exact.ToPlaced(p1),
                        query.exact.ToPlaced(p2)});
        std::push_heap(kept.begin(), kept.end(), Before);
        return true;
      });
    }
    catch (const std::bad_alloc &)
    {
      return Fail();
    }
    return S_OK;
  }

private:
  double m_maxSq, m_boxReach;
  size_t m_cap;
};

// The best-first branch and bound of the minimum distance on one thread: node pairs by increasing
// lower bound, ended once the least waiting is beyond the nearest found and the margin.
class MinimumSearch : public KeptWalk
{
public:
  explicit MinimumSearch(const PairQuery &query)
      : KeptWalk(query, 0.0), m_slack(std::ldexp(query.slack, -query.exact.Exponent())),
        m_margin(m_slack + ExactScene::SmallLength())
  {
  }
  double d2 = HUGE_VAL;
  int triangle[2] = {-1, -1};
  RKMMathPoint p1, p2;

  // May throw std::bad_alloc.
  void Run()
  {
    if (!query.rootA || !query.rootB)
      return;
    m_heap.push_back({LowerBound(*query.rootA, *query.rootB), query.rootA, query.rootB});
    while (!m_heap.empty())
    {
      std::pop_heap(m_heap.begin(), m_heap.end(), Farther);
      const Waiting w = m_heap.back();
      m_heap.pop_back();
      if (w.bound > Reach())
        break;
      if (w.a->GetNbChildren() == 0 && w.b->GetNbChildren() == 0)
      {
        Leaves(*w.a, *w.b);
        continue;
      }
      EachChildPair(*w.a, *w.b, [&](RKMBVHNodeConst *x, RKMBVHNodeConst *y) {
        const double bound = LowerBound(*x, *y);
        if (bound <= Reach())
        {
          m_heap.push_back({bound, x, y});
          std::push_heap(m_heap.begin(), m_heap.end(), Farther);
        }
      });
    }
  }

private:
  struct Waiting
  {
    double bound;
    RKMBVHNodeConst *a, *b;
  };
  static bool Farther(const Waiting &p, const Waiting &q) { return p.bound > q.bound; }

  // The squared distance, scene units, within which a pair may still hold the nearest.
  double Reach() const
  {
    const double r = std::min(std::sqrt(d2), ExactScene::FarReach()) + m_margin;
    return r * r;
  }
  // A lower bound of the squared distance (scene units) of the triangles under two nodes: the placed
  // volumes' distance, never above the true one, less the slack.
  double LowerBound(RKMBVHNodeConst &a, RKMBVHNodeConst &b) const
  {
    const double placed = RKMPolyBVBVOperations::GetMinimumDistance(a.GetFirstBoundingVolume(),
                                                                    b.GetFirstBoundingVolume(), 0.0, nullptr,
                                                                    &query.relative);
    const double g = std::max(0.0, std::ldexp(std::max(placed, 0.0), -query.exact.Exponent()) - m_slack);
    return g * g;
  }
  void Leaves(RKMBVHNodeConst &a, RKMBVHNodeConst &b)
  {
    EachPair(a, b, [&](int i, int j, int ta, int tb) {
      const double reach = Reach();
      if (query.SquareGap(i, j) > reach)
        return true;
      double e2 = 0.0;
      RKMMathPoint q1, q2;
      if (!leaves.Near(0, ta, 1, tb, reach, e2, q1, q2))
        return true;
      if (e2 < d2 || (e2 == d2 && std::make_pair(ta, tb) < std::make_pair(triangle[0], triangle[1])))
      {
        d2 = e2;
        triangle[0] = ta;
        triangle[1] = tb;
        p1 = q1;
        p2 = q2;
      }
      return true;
    });
  }

  double m_slack, m_margin;
  std::vector<Waiting> m_heap;
};

template <class Run> bool Guarded(std::string &error, const char *doing, const Run &run) noexcept
{
  try
  {
    return run();
  }
  catch (const std::bad_alloc &)
  {
    return Refuse(error, std::string("out of memory while ") + doing);
  }
}

// Makes the query of a placed by placementA and b by placementB, and answers it by answer(query).
template <class Answer>
bool Ask(const KeptMesh &a, const RKMMathTransformation &placementA, const KeptMesh &b,
         const RKMMathTransformation &placementB, bool gridded, std::string &error, const char *doing,
         const Answer &answer) noexcept
{
  return Guarded(error, doing, [&] {
    PairQuery query;
    return query.Make(a, placementA, b, placementB, gridded, error) && answer(query);
  });
}
} // namespace

long KeptMesh::HierarchiesBuilt() { return g_hierarchiesBuilt.load(); }

bool KeptMesh::Make(Mesh mesh, std::string &error) noexcept
{
  if (mesh.vertices.empty() || mesh.triangles.empty())
    return Refuse(error, "the mesh has no triangle");
  return Guarded(error, "building the hierarchy", [&] {
    std::vector<RKMMathPoint> points;
    points.reserve(mesh.vertices.size());
    double magnitude = 0.0;
    for (const auto &v : mesh.vertices)
    {
      if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
        return Refuse(error, "a coordinate is not finite");
      magnitude = std::max({magnitude, std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
      points.push_back(RKMMathPoint(v[0], v[1], v[2]));
    }
    MeshHierarchy hierarchy;
    if (!BuildHierarchy(mesh, points, RKMBVHTreeBuilder::Basic, hierarchy, error))
      return false;
    ++g_hierarchiesBuilt;
    m_mesh = std::move(mesh);
    m_hierarchy = std::move(hierarchy);
    m_magnitude = magnitude;
    return true;
  });
}

bool KeptClash(const KeptMesh &a, const RKMMathTransformation &placementA, const KeptMesh &b,
               const RKMMathTransformation &placementB, bool gridded, int threads, ObjectPairReport &out,
               std::string &error)
{
  return Ask(a, placementA, b, placementB, gridded, error, "walking the hierarchies", [&](const auto &query) {
    ObjectPairReport found;
    found.object[0] = 0;
    found.object[1] = 1;
    ClashOf(query, threads, found);
    out = std::move(found);
    return true;
  });
}

bool KeptWithin(const KeptMesh &a, const RKMMathTransformation &placementA, const KeptMesh &b,
                const RKMMathTransformation &placementB, double distance, long maxPairs, bool gridded, int threads,
                ProximityPairReport &out, std::string &error)
{
  if (!(distance >= 0.0) || !std::isfinite(distance))
    return Refuse(error, "the clearance must be a finite distance, not negative");
  if (maxPairs < 0)
    return Refuse(error, "the number of triangle pairs kept cannot be negative");
  return Ask(a, placementA, b, placementB, gridded, error, "measuring the clearance", [&](const auto &query) {
    const double reach = std::min(std::ldexp(distance, -query.exact.Exponent()), ExactScene::FarReach());
    const auto cap = static_cast<size_t>(maxPairs);
    std::vector<WithinWalk> walks =
        WalkShared<WithinWalk>(query, threads, [&] { return WithinWalk(query, reach, cap); });
    ProximityPairReport found;
    found.object[0] = 0;
    found.object[1] = 1;
    double least = HUGE_VAL, greatest = -1.0;
    for (WithinWalk &w : walks)
    {
      found.within += w.count;
      least = std::min(least, w.least);
      greatest = std::max(greatest, w.greatest);
      found.pairs.insert(found.pairs.end(), w.kept.begin(), w.kept.end());
      std::vector<NearTrianglePair>().swap(w.kept);
    }
    std::sort(found.pairs.begin(), found.pairs.end(), WithinWalk::Before);
    if (found.pairs.size() > cap)
      found.pairs.resize(cap);
    if (found.within > 0)
    {
      found.smallest = query.exact.ToPlaced(std::sqrt(least));
      found.largest = query.exact.ToPlaced(std::sqrt(greatest));
    }
    out = std::move(found);
    return true;
  });
}

bool KeptMinimum(const KeptMesh &a, const RKMMathTransformation &placementA, const KeptMesh &b,
                 const RKMMathTransformation &placementB, bool gridded, int threads, MeshMinimum &out,
                 std::string &error)
{
  return Ask(a, placementA, b, placementB, gridded, error, "measuring the minimum distance", [&](const auto &query) {
    ObjectPairReport contacts;
    ClashOf(query, threads, contacts);
    MeshMinimum found;
    if (!contacts.pairs.empty())
    {
      const TrianglePair &first = contacts.pairs.front();
      query.exact.TouchingMinimum(0, first.triangle[0], 1, first.triangle[1], found);
    }
    else
    {
      MinimumSearch search(query);
      search.Run();
      if (search.triangle[0] >= 0)
      {
        found.triangle[0] = search.triangle[0];
        found.triangle[1] = search.triangle[1];
        found.distance = query.exact.ToPlaced(std::sqrt(search.d2));
        found.from = query.exact.ToPlaced(search.p1);
        found.to = query.exact.ToPlaced(search.p2);
      }
    }
    out = found;
    return true;
  });
}
} // namespace rkmclash
