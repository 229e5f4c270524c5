// Do two triangles come within d? Ours (the fast test, one accelerator at the default tolerance, and the
// plain test without the crossing option at tol 1e-9 of the diagonal, both with maxSq = d²) against
// FCL's triDistance compared with d and CGAL's (Epick) squared_distance compared with d², on every pair
// of triangles of the armadillo scene whose boxes come within d, for d = 0.1% and 1% of the box
// diagonal. The pairs are collected once by the library's hierarchy walk, a leaf per triangle, and are
// tested in the order the walk meets them.
//
// Before anything is timed every method answers every pair; where the answers differ, CGAL's exact
// kernel says which are right. A wrong answer is expected only where the distance is within rounding
// of d: one of ours wrong farther from d makes the program end with status 1.

#include "RKMDistanceBenchContact.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/squared_distance_3.h>
#include <benchmark/benchmark.h>
#include <fcl/narrowphase/detail/primitive_shape_algorithm/triangle_distance.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "RKMBVHAttribute.h"
#include "RKMBVHDescentOperator.h"
#include "RKMBVHNode.h"
#include "RKMBVHNodeListIterator.h"
#include "RKMBVHTree.h"
#include "RKMBVHTreeBuilder.h"
#include "RKMClash.h"
#include "RKMListPtrRKMBVHNodeConst.h"
#include "RKMPolyAABB.h"
#include "RKMPolyBoxf.h"
#include "RKMPolyMathGeoUtil.h"
#include "RKMTolerance.h"

bool MakeBenchMeshScene(const std::string &folder, BenchMeshScene &scene, std::string &error)
{
  using namespace rkmclash;
  Mesh mesh;
  if (!ReadMesh(folder + "/armadillo.off", mesh, error))
    return false;
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const auto &v : mesh.vertices)
    for (int k = 0; k < 3; ++k)
    {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  scene.diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                             (hi[2] - lo[2]) * (hi[2] - lo[2]));
  const RKMMathPoint c((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
  const RKMMathPoint rc = MakePlacement(0, 0, 0, 2, 3, 1.5) * c;
  const double d = 0.01 * scene.diagonal / std::sqrt(3.0);
  const PlacedMesh copy{mesh, MakePlacement(c.x - rc.x + d, c.y - rc.y + d, c.z - rc.z + d, 2, 3, 1.5)};
  scene.vertices[1] = PlacedVertices(copy);
  scene.vertices[0] = std::move(mesh.vertices);
  scene.triangles = std::move(mesh.triangles);

  const size_t n = scene.triangles.size();
  double edges = 0.0;
  for (int side = 0; side < 2; ++side)
  {
    scene.boxes[side].clear();
    for (size_t t = 0; t < n; ++t)
    {
      std::array<double, 6> b = {HUGE_VAL, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
      for (int k = 0; k < 3; ++k)
      {
        const RKMMathPoint p = scene.Corner(side, t, k);
        for (int a = 0; a < 3; ++a)
        {
          b[a] = std::min(b[a], p[a]);
          b[3 + a] = std::max(b[3 + a], p[a]);
        }
        if (side == 0)
          edges += p.DistanceTo(scene.Corner(0, t, (k + 1) % 3));
      }
      scene.boxes[side].push_back(b);
    }
  }
  scene.meanEdge = edges / (3.0 * static_cast<double>(n));
  return true;
}

namespace
{
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using EK = CGAL::Exact_predicates_exact_constructions_kernel;
using V3 = fcl::Vector3d;
using FclDistance = fcl::detail::TriangleDistance<double>;
using GeoUtil = RKMPolyMathGeoUtil;

// The triangle a leaf stands for.
class TriangleIndex : public RKMBVHAttribute
{
public:
  explicit TriangleIndex(int triangle) : triangle(triangle) {}
  int triangle;
};

// Every node holds an AABB: the leaves are made so, and the builder gives each parent a clone of a
// child's volume grown over both.
const RKMPolyBoxf &BoxOf(const RKMBVHNodeConst &node)
{
  return static_cast<const RKMPolyAABB *>(node.GetFirstBoundingVolume())->GetBoxf();
}

float Size(const RKMPolyBoxf &box)
{
  return (box.GetXMax() - box.GetXMin()) + (box.GetYMax() - box.GetYMin()) + (box.GetZMax() - box.GetZMin());
}

// One side's tree, a leaf per triangle holding its box rounded outward to float; null when the library
// runs out of memory.
RKMBVHTree *BuildTree(const BenchMeshScene &scene, int side)
{
  RKMListPtrRKMBVHNodeConst leaves;
  auto drop = [&leaves]
  {
    for (int i = 1; i <= leaves.Size(); ++i)
      delete leaves[i];
    return nullptr;
  };
  for (size_t t = 0; t < scene.triangles.size(); ++t)
  {
    const std::array<double, 6> &b = scene.boxes[side][t];
    RKMPolyAABB *volume = new RKMPolyAABB(RKMPolyBoxf(b[0], b[3], b[1], b[4], b[2], b[5]));
    RKMBVHNode *leaf = volume ? new RKMBVHNode(volume) : nullptr;
    if (!leaf)
    {
      delete volume;
      return drop();
    }
    leaf->SetAttribute(new TriangleIndex(static_cast<int>(t)));
    if (!leaves.Append(leaf))
    {
      delete leaf;
      return drop();
    }
  }
  RKMBVHNodeListIterator it(leaves, leaves.Size());
  RKMBVHTree *tree = nullptr;
  if (FAILED(RKMBVHTreeBuilder(RKMBVHTreeBuilder::Basic).Run(it, tree)))
    return drop();
  return tree;
}

// The pairs of triangles, the mesh's first, whose boxes come within d. The nodes' float boxes prune a
// pair apart by more than d along an axis, with a slack far above the rounding of the sums; the leaves
// decide on the triangles' exact boxes, as the distance between the boxes.
class NearBoxWalk : public RKMBVHDescentOperator
{
public:
  NearBoxWalk(const BenchMeshScene &scene, double d) : m_scene(scene), m_d2(d * d), m_reach(d + 1e-9 * scene.diagonal)
  {
  }
  std::vector<std::pair<int, int>> pairs;
  bool failed = false;

protected:
  unsigned char Filter(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    if (failed)
      return 0;
    const RKMPolyBoxf &ba = BoxOf(a), &bb = BoxOf(b);
    return !(bb.GetXMin() > ba.GetXMax() + m_reach || bb.GetXMax() < ba.GetXMin() - m_reach ||
             bb.GetYMin() > ba.GetYMax() + m_reach || bb.GetYMax() < ba.GetYMin() - m_reach ||
             bb.GetZMin() > ba.GetZMax() + m_reach || bb.GetZMax() < ba.GetZMin() - m_reach);
  }
  // The larger box opens: a pair of a large box and a small one is settled a level sooner.
  int Choose(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    return Size(BoxOf(a)) >= Size(BoxOf(b)) ? ChooseFirst : ChooseSecond;
  }
  HRESULT ProcessLeafNodes(RKMBVHNodeConst &a, RKMBVHNodeConst &b) override
  {
    const int s = static_cast<const TriangleIndex *>(a.GetAttribute())->triangle;
    const int t = static_cast<const TriangleIndex *>(b.GetAttribute())->triangle;
    const std::array<double, 6> &p = m_scene.boxes[0][static_cast<size_t>(s)];
    const std::array<double, 6> &q = m_scene.boxes[1][static_cast<size_t>(t)];
    double sq = 0.0;
    for (int e = 0; e < 3; ++e)
    {
      const double g = std::max({0.0, q[e] - p[3 + e], p[e] - q[3 + e]});
      sq += g * g;
    }
    if (sq > m_d2)
      return S_OK;
    // No exception may cross the library's walk.
    try
    {
      pairs.emplace_back(s, t);
    }
    catch (const std::bad_alloc &)
    {
      failed = true;
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

private:
  const BenchMeshScene &m_scene;
  double m_d2, m_reach;
};

enum Method
{
  Fast,
  Plain,
  Fcl,
  Cgal,
  kMethodCount
};

const char *const kMethodNames[kMethodCount] = {"fast", "plain", "FCL", "CGAL"};

// The pairs for one d in each library's types, and what the check found.
struct ContactSet
{
  std::string label;
  // tol: the plain test's length; band: how far from d a distance may lie for a wrong answer to be
  // put down to rounding.
  double d = 0.0, maxSq = 0.0, tol = 0.0, band = 0.0;
  size_t pairs = 0;
  std::vector<RKMMathPoint> ours;  // six vertices a pair
  std::vector<V3> fcl;             // the same
  std::vector<K::Triangle_3> cgal; // two a pair
  long yes[kMethodCount] = {}, wrong[kMethodCount] = {};
  // Pairs whose answers differ; among them those at a distance from d beyond the band, and the largest
  // |distance − d| / d.
  long differ = 0, beyond = 0, oursBeyond = 0;
  double widest = 0.0;
  std::string example;
};

std::vector<ContactSet> &Sets()
{
  static std::vector<ContactSet> sets;
  return sets;
}

std::string BenchName(const ContactSet &s, int method) { return "Contact/" + s.label + "/" + kMethodNames[method]; }

K::Point_3 ToCgal(const RKMMathPoint &p) { return {p.x, p.y, p.z}; }

ContactSet Prepare(const BenchMeshScene &scene, const char *label, double fraction,
                   const std::vector<std::pair<int, int>> &pairs)
{
  ContactSet s;
  s.label = label;
  s.d = fraction * scene.diagonal;
  s.maxSq = s.d * s.d;
  s.tol = 1e-9 * scene.diagonal;
  s.band = 1e-9 * scene.diagonal;
  s.pairs = pairs.size();
  s.ours.reserve(6 * s.pairs);
  s.fcl.reserve(6 * s.pairs);
  s.cgal.reserve(2 * s.pairs);
  for (const auto &[a, b] : pairs)
    for (int side = 0; side < 2; ++side)
    {
      const size_t t = static_cast<size_t>(side == 0 ? a : b);
      const RKMMathPoint p[3] = {scene.Corner(side, t, 0), scene.Corner(side, t, 1), scene.Corner(side, t, 2)};
      for (const RKMMathPoint &v : p)
      {
        s.ours.push_back(v);
        s.fcl.emplace_back(v.x, v.y, v.z);
      }
      s.cgal.emplace_back(ToCgal(p[0]), ToCgal(p[1]), ToCgal(p[2]));
    }
  return s;
}

bool Answer(const ContactSet &s, size_t i, int method, GeoUtil::FastTriangleContactAccelerator &accelerator)
{
  const RKMMathPoint *p = s.ours.data() + 6 * i;
  double d2 = 0.0;
  RKMMathPoint p1, p2;
  switch (method)
  {
  case Fast:
    return GeoUtil::FastTriangleToTriangleContact(p, p + 3, s.maxSq, d2, p1, p2, accelerator) != 0;
  case Plain:
    return GeoUtil::TriangleToTriangleContact(p, p + 3, s.maxSq, d2, p1, p2, 0, s.tol) != 0;
  case Fcl:
  {
    V3 a, b;
    return FclDistance::triDistance(s.fcl.data() + 6 * i, s.fcl.data() + 6 * i + 3, a, b) <= s.d;
  }
  default:
    return CGAL::squared_distance(s.cgal[2 * i], s.cgal[2 * i + 1]) <= s.maxSq;
  }
}

void Check(ContactSet &s)
{
  GeoUtil::FastTriangleContactAccelerator accelerator(RKMGetDefaultTolerance());
  for (size_t i = 0; i < s.pairs; ++i)
  {
    bool answer[kMethodCount];
    for (int m = 0; m < kMethodCount; ++m)
    {
      answer[m] = Answer(s, i, m, accelerator);
      s.yes[m] += answer[m];
    }
    if (std::all_of(answer + 1, answer + kMethodCount, [&](bool a) { return a == answer[0]; }))
      continue;
    ++s.differ;
    const RKMMathPoint *p = s.ours.data() + 6 * i;
    auto e = [&](int k) { return EK::Point_3(p[k].x, p[k].y, p[k].z); };
    const EK::FT exact = CGAL::squared_distance(EK::Triangle_3(e(0), e(1), e(2)), EK::Triangle_3(e(3), e(4), e(5)));
    const bool truth = exact <= EK::FT(s.maxSq);
    bool oursWrong = false;
    for (int m = 0; m < kMethodCount; ++m)
      if (answer[m] != truth)
      {
        ++s.wrong[m];
        oursWrong |= m == Fast || m == Plain;
      }
    const double distance = std::sqrt(CGAL::to_double(exact)), off = std::fabs(distance - s.d);
    s.widest = std::max(s.widest, off / s.d);
    if (off <= s.band)
      continue;
    ++s.beyond;
    s.oursBeyond += oursWrong;
    if (!s.example.empty())
      continue;
    char text[200];
    std::snprintf(text, sizeof text,
                  "pair %zu: distance %.17g against d %.17g; fast %d plain %d FCL %d CGAL %d; points", i, distance, s.d,
                  answer[Fast], answer[Plain], answer[Fcl], answer[Cgal]);
    s.example = text;
    for (int k = 0; k < 6; ++k)
    {
      std::snprintf(text, sizeof text, " (%.17g, %.17g, %.17g)", p[k].x, p[k].y, p[k].z);
      s.example += text;
    }
  }
}

// One iteration walks the whole set; the reporter divides by its size. The answers are summed so that
// none can be dropped; ours and FCL's are calls into their libraries, CGAL's is inlined.
void Run(benchmark::State &state, const ContactSet &s, int method)
{
  GeoUtil::FastTriangleContactAccelerator accelerator(RKMGetDefaultTolerance());
  const size_t n = s.pairs;
  const RKMMathPoint *ours = s.ours.data();
  const V3 *fcl = s.fcl.data();
  const K::Triangle_3 *cgal = s.cgal.data();
  for (auto _ : state)
  {
    long yes = 0;
    double d2 = 0.0;
    RKMMathPoint p1, p2;
    V3 a, b;
    if (method == Fast)
      for (size_t i = 0; i < n; ++i)
        yes += GeoUtil::FastTriangleToTriangleContact(ours + 6 * i, ours + 6 * i + 3, s.maxSq, d2, p1, p2, accelerator);
    else if (method == Plain)
      for (size_t i = 0; i < n; ++i)
        yes += GeoUtil::TriangleToTriangleContact(ours + 6 * i, ours + 6 * i + 3, s.maxSq, d2, p1, p2, 0, s.tol);
    else if (method == Fcl)
      for (size_t i = 0; i < n; ++i)
        yes += FclDistance::triDistance(fcl + 6 * i, fcl + 6 * i + 3, a, b) <= s.d;
    else
      for (size_t i = 0; i < n; ++i)
        yes += CGAL::squared_distance(cgal[2 * i], cgal[2 * i + 1]) <= s.maxSq;
    benchmark::DoNotOptimize(yes);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(n));
}
} // namespace

long RegisterContactBenchmarks(const BenchMeshScene &scene)
{
  RKMBVHTree *trees[2] = {BuildTree(scene, 0), BuildTree(scene, 1)};
  std::vector<ContactSet> &sets = Sets();
  const struct
  {
    const char *label;
    double fraction;
  } kDistances[] = {{"0.1%", 0.001}, {"1%", 0.01}};
  for (const auto &[label, fraction] : kDistances)
  {
    NearBoxWalk walk(scene, fraction * scene.diagonal);
    if (!trees[0] || !trees[1] || FAILED(walk.Descend(*trees[0], *trees[1])) || walk.failed)
    {
      std::printf("contact, d = %s of the diagonal: the hierarchies or the walk ran out of memory\n", label);
      continue;
    }
    sets.push_back(Prepare(scene, label, fraction, walk.pairs));
  }
  for (RKMBVHTree *tree : trees)
    if (tree)
      tree->Release();

  long failures = 0;
  for (ContactSet &s : sets)
  {
    Check(s);
    std::printf("contact, d = %s of the diagonal (%.6g): %zu pairs with boxes within d; yes: fast %ld, plain %ld, "
                "FCL %ld, CGAL %ld; ",
                s.label.c_str(), s.d, s.pairs, s.yes[Fast], s.yes[Plain], s.yes[Fcl], s.yes[Cgal]);
    if (s.differ == 0)
      std::printf("the answers agree on every pair\n");
    else
      std::printf("the answers differ on %ld (wrong by the exact kernel: fast %ld, plain %ld, FCL %ld, CGAL %ld), "
                  "their distance from d at most %.1e of d; %ld farther than 1e-9 of the diagonal from d, %ld of "
                  "them with ours wrong\n",
                  s.differ, s.wrong[Fast], s.wrong[Plain], s.wrong[Fcl], s.wrong[Cgal], s.widest, s.beyond,
                  s.oursBeyond);
    if (!s.example.empty())
      std::printf("  %s\n", s.example.c_str());
    failures += s.oursBeyond;
  }
  // The set is complete: the registered runs keep references into it.
  for (const ContactSet &s : sets)
    for (int m = 0; m < kMethodCount; ++m)
      benchmark::RegisterBenchmark(BenchName(s, m).c_str(), [&s, m](benchmark::State &st) { Run(st, s, m); });
  return failures;
}

void PrintContactSummary(const std::map<std::string, double> &ns)
{
  const std::vector<ContactSet> &sets = Sets();
  if (sets.empty())
    return;
  std::printf("\ntriangle contact tests on the armadillo scene's pairs whose boxes come within d: ns per pair, "
              "peer time / fast time (above 1: fast ahead), fast time / plain time (at most 1: fast not slower)\n");
  std::printf("%-17s %9s %8s %8s %8s %8s %8s %9s %9s %10s\n", "d", "pairs", "yes", "fast", "plain", "FCL", "CGAL",
              "FCL/fast", "CGAL/fast", "fast/plain");
  double worstPeer = HUGE_VAL, worstPlain = 0.0;
  for (const ContactSet &s : sets)
  {
    double t[kMethodCount];
    for (int m = 0; m < kMethodCount; ++m)
    {
      const auto it = ns.find(BenchName(s, m));
      t[m] = it == ns.end() || s.pairs == 0 ? std::nan("") : it->second / static_cast<double>(s.pairs);
    }
    if (std::all_of(t, t + kMethodCount, [](double v) { return std::isnan(v); }))
      continue;
    char d[40];
    std::snprintf(d, sizeof d, "%s (%.4g)", s.label.c_str(), s.d);
    std::printf("%-17s %9zu %8ld %8.1f %8.1f %8.1f %8.1f %9.2f %9.2f %10.2f\n", d, s.pairs, s.yes[Fast], t[Fast],
                t[Plain], t[Fcl], t[Cgal], t[Fcl] / t[Fast], t[Cgal] / t[Fast], t[Fast] / t[Plain]);
    if (!std::isnan(t[Fast]))
    {
      worstPeer = std::min(worstPeer, std::min(t[Fcl], t[Cgal]) / t[Fast]);
      worstPlain = std::max(worstPlain, t[Fast] / t[Plain]);
    }
  }
  if (worstPeer == HUGE_VAL)
    return;
  std::printf("goals: fast at least twice as fast as the faster peer: %s (worst %.2fx); fast never slower than "
              "plain: %s (worst fast/plain %.2f)\n",
              worstPeer >= 2.0 ? "met" : "not met", worstPeer, worstPlain <= 1.0 ? "met" : "not met", worstPlain);
}
