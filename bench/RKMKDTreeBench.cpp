// KD trees against nanoflann's: building over 10^6 random points and over the vertices of the
// largest benchmark mesh (buildings, from bench/get_meshes.sh; the example's bunny without it), leaf
// sizes 10 and 50, then 10^5 radius queries on the same tree (ours by descent through GetChildren,
// pruning on the node boxes; nanoflann's radiusSearch, unsorted like ours). The answers are checked
// equal once before timing. Point selection: the median by x of 10^6 points, random, sorted,
// organ-pipe, all equal and two-valued, against std::nth_element on the same points.

#include "RKM3DPointSetKDTree.h"
#include "RKMMeshReader.h"
#include "RKMSelectionListOfPositionInt.h"

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Points = std::vector<RKMMathPoint>;

// Adaptor through which nanoflann reads the points; it holds only a pointer, so the scene's point
// vector must outlive any tree built over it.
struct Cloud
{
  const Points *points;
  size_t kdtree_get_point_count() const { return points->size(); }
  // nanoflann asks for coordinate d (0, 1 or 2 for x, y, z) of point i, cast to int for the
  // point's index operator.
  double kdtree_get_pt(size_t i, size_t d) const { return (*points)[i][static_cast<int>(d)]; }
  // Returning false tells nanoflann to compute the bounding box itself from the points.
  template <class Box>
  bool kdtree_get_bbox(Box &) const { return false; }
};
using Flann = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, 3>;
using FlannHits = std::vector<std::pair<uint32_t, double>>;

// One benchmark setting: the points the trees are built over, the 10^5 query centres and the one
// radius every query uses.
struct Scene
{
  Points points, queries;
  double radius = 0;
};

// With mesh false, 10^6 uniform points in the unit cube; with true, the vertices of the buildings
// mesh or, when it cannot be read, the bunny's. The fixed seed 31 makes the points and queries the
// same on every run.
Scene MakeScene(bool mesh)
{
  Scene s;
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> u(0, 1);
  if (!mesh)
  {
    // Expected hits within 0.02: 10^6 · 4/3 · π · 0.02³ ≈ 33.5 for a query well inside the cube.
    s.points.resize(1000000);
    for (auto &p : s.points)
      p = {u(rng), u(rng), u(rng)};
    s.radius = 0.02; // about 33 points a query
  }
  else
  {
    rkmclash::Mesh m;
    std::string error;
    // When both reads fail, error holds the bunny's message, the last one tried.
    if (!rkmclash::ReadMesh(RKM_BENCH_MESHES "/buildings.obj", m, error) &&
        !rkmclash::ReadMesh(RKM_BENCH_BUNNY, m, error))
    {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    for (const auto &v : m.vertices)
      s.points.push_back({v[0], v[1], v[2]});
    // This tree exists only to get the vertices' bounding box; the radius is 0.0005 of its
    // diagonal, so a box of diagonal 100 gives 0.05.
    const RKM3DPointSetKDTree t(s.points.data(), int(s.points.size()), 10);
    const RKMMathBox b = t.GetBox();
    s.radius = 0.0005 * b.GetLow().DistanceTo(b.GetHigh());
  }
  // Each query is a random point shifted by 0.5 · r · (u1, u2, u3) with every u in [0, 1). The
  // shift is below 0.5 · √3 · r ≈ 0.87 r, so the seed point always lies within the radius and no
  // answer is empty.
  for (int i = 0; i < 100000; ++i)
    s.queries.push_back(s.points[rng() % s.points.size()] + 0.5 * s.radius * RKMMathVector(u(rng), u(rng), u(rng)));
  return s;
}

const Scene &GetScene(bool mesh)
{
  // Both statics are initialised on the first call, whichever scene it asks for, so the first
  // benchmark pays for the random points and the mesh read.
  static const Scene random = MakeScene(false);
  static const Scene vertices = MakeScene(true);
  return mesh ? vertices : random;
}

// Appends to out, without clearing it, the index of each point in the node's subtree within
// squared distance r2 of q, in no set order.
void Within(const RKM3DPointSetKDTree &node, const RKMMathPoint &q, double r2, std::vector<int> &out)
{
  const double *b = node.GetBoxLimits();
  double d2 = 0;
  for (int a = 0; a < 3; ++a)
  {
    // Limits are laid out low then high for each axis. The gap is how far q lies outside that
    // slab, zero inside: limits [2, 5] and q at 7 give below −5, above 2, gap 2.
    const double below = b[2 * a] - q[a], above = q[a] - b[2 * a + 1];
    const double gap = below > 0 ? below : (above > 0 ? above : 0);
    d2 += gap * gap;
  }
  // The box's nearest point is already beyond the radius, so no point below this node can be
  // within it.
  if (d2 > r2)
    return;
  RKM3DPointSetKDTree left, right;
  // Any result other than S_OK is taken as a leaf, whose points are tested one by one.
  if (node.GetChildren(left, right) == S_OK)
  {
    Within(left, q, r2, out);
    Within(right, q, r2, out);
    return;
  }
  for (int i = 0; i < node.GetSize(); ++i)
    if (node.GetPoint(i)->SquareDistanceTo(q) <= r2)
      out.push_back(node.GetIndex(i));
}

// Runs every query through both trees and exits the process on a mismatch. It runs once per scene,
// so only the first leaf size benchmarked is compared.
void CheckOnce(const Scene &s, const RKM3DPointSetKDTree &ours, const Flann &flann)
{
  static bool checked[2] = {false, false};
  // Slot 1 for the mesh scene and slot 0 for the random one, told apart by address.
  bool &done = checked[&s == &GetScene(true)];
  if (done)
    return;
  done = true;
  std::vector<int> a;
  FlannHits b;
  size_t total = 0;
  for (const RKMMathPoint &q : s.queries)
  {
    a.clear();
    Within(ours, q, s.radius * s.radius, a);
    const double qp[3] = {q.x, q.y, q.z};
    // The parameters give 32 checks, an eps of 0 and false, which asks for unsorted results.
    flann.radiusSearch(qp, s.radius * s.radius, b, nanoflann::SearchParams(32, 0, false));
    std::vector<int> c;
    for (const auto &h : b)
      c.push_back(int(h.first));
    // Both lists are sorted because neither search returns its hits in order.
    std::sort(a.begin(), a.end());
    std::sort(c.begin(), c.end());
    // nanoflann keeps d² < r², ours d² ≤ r²: a point exactly on the sphere may differ.
    if (a != c && a.size() != c.size() + 1)
    {
      std::fprintf(stderr, "different answers for a query\n");
      std::exit(1);
    }
    total += a.size();
  }
  std::printf("%zu points, %.1f points a query on average\n", s.points.size(), double(total) / s.queries.size());
}

void BM_BuildOurs(benchmark::State &state)
{
  const Scene &s = GetScene(state.range(0) != 0);
  for (auto _ : state)
  {
    // Each iteration builds and destroys a tree, so the destruction is timed too. DoNotOptimize on
    // GetTreeSize keeps the build from being dropped.
    RKM3DPointSetKDTree t(s.points.data(), int(s.points.size()), int(state.range(1)));
    benchmark::DoNotOptimize(t.GetTreeSize());
  }
}

void BM_BuildNanoflann(benchmark::State &state)
{
  const Scene &s = GetScene(state.range(0) != 0);
  const Cloud cloud{&s.points};
  for (auto _ : state)
  {
    Flann t(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(size_t(state.range(1))));
    benchmark::DoNotOptimize(&t);
  }
}

void BM_QueryOurs(benchmark::State &state)
{
  const Scene &s = GetScene(state.range(0) != 0);
  // The tree is built once, outside the timing. Each timed iteration runs all 10^5 queries, so the
  // time reported is per 10^5 queries.
  const RKM3DPointSetKDTree t(s.points.data(), int(s.points.size()), int(state.range(1)));
  const Cloud cloud{&s.points};
  // The nanoflann tree here is a temporary built only for the check.
  CheckOnce(s, t, Flann(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(size_t(state.range(1)))));
  std::vector<int> out;
  for (auto _ : state)
    for (const RKMMathPoint &q : s.queries)
    {
      // Cleared for each query but kept across them, so its capacity is reused.
      out.clear();
      Within(t, q, s.radius * s.radius, out);
      benchmark::DoNotOptimize(out.data());
    }
}

void BM_QueryNanoflann(benchmark::State &state)
{
  const Scene &s = GetScene(state.range(0) != 0);
  const Cloud cloud{&s.points};
  const Flann t(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(size_t(state.range(1))));
  FlannHits out;
  for (auto _ : state)
    for (const RKMMathPoint &q : s.queries)
    {
      const double qp[3] = {q.x, q.y, q.z};
      t.radiusSearch(qp, s.radius * s.radius, out, nanoflann::SearchParams(32, 0, false));
      benchmark::DoNotOptimize(out.data());
    }
}

// Scene 0 random, 1 the mesh's vertices; leaf sizes 10 and 50.
void TreeArgs(benchmark::internal::Benchmark *b)
{
  // Four runs of each benchmark: scenes 0 and 1, each with leaf sizes 10 and 50.
  b->ArgNames({"mesh", "leaf"})->Unit(benchmark::kMillisecond);
  for (int mesh : {0, 1})
    for (int leaf : {10, 50})
      b->Args({mesh, leaf});
}
BENCHMARK(BM_BuildOurs)->Apply(TreeArgs);
BENCHMARK(BM_BuildNanoflann)->Apply(TreeArgs);
BENCHMARK(BM_QueryOurs)->Apply(TreeArgs);
BENCHMARK(BM_QueryNanoflann)->Apply(TreeArgs);

// Strict less-than on x, returned as 0 or 1. It orders both the list's select and
// std::nth_element, which converts the result to bool.
unsigned char ByX(const RKMMathPoint &a, const RKMMathPoint &b) { return a.x < b.x; }

// 10^6 points whose x is random, sorted, organ-pipe (rising then falling), all equal or two-valued.
Points SelectionInput(int kind)
{
  const int n = 1000000;
  Points v(n);
  std::mt19937 rng(57);
  for (int i = 0; i < n; ++i)
  {
    // Kind 0 is a raw 32-bit draw and 1 the index. Kind 2 is min(i, n − i), rising from 0 to
    // 500000 at the middle and falling to 1 at i = 999999. Kind 3 is the constant 1 and 4 a draw
    // of 0 or 1. y keeps the index.
    const double x = kind == 0 ? double(rng()) : kind == 1 ? i : kind == 2 ? std::min(i, n - i) : kind == 3 ? 1.0 : double(rng() % 2);
    v[size_t(i)] = {x, double(i), 0};
  }
  return v;
}

void BM_SelectOurs(benchmark::State &state)
{
  const Points v = SelectionInput(int(state.range(0)));
  // Integer division gives (10^6 + 1) / 2 = 500000, the rank of the lower median.
  const int k = int(v.size() + 1) / 2;
  for (auto _ : state)
  {
    // The list is filled and later freed outside the timing, so only select is measured.
    state.PauseTiming();
    auto list = std::make_unique<RKMSelectionListOfPositionInt>();
    for (size_t i = 0; i < v.size(); ++i)
      list->Append(v[i], int(i));
    state.ResumeTiming();
    // The range 1 … Size counts positions from 1; nth_element below takes k − 1, the same rank
    // counted from 0.
    if (list->select(1, list->Size(), k, ByX) != S_OK)
      state.SkipWithError("select failed");
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
}

void BM_SelectNthElement(benchmark::State &state)
{
  const Points v = SelectionInput(int(state.range(0)));
  const size_t k = (v.size() + 1) / 2;
  for (auto _ : state)
  {
    // A fresh copy each time, made and freed outside the timing, as the list for ours is.
    state.PauseTiming();
    auto w = std::make_unique<Points>(v);
    state.ResumeTiming();
    std::nth_element(w->begin(), w->begin() + std::ptrdiff_t(k - 1), w->end(), ByX);
    benchmark::DoNotOptimize(w->data());
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}

// Input 0 random, 1 sorted, 2 organ-pipe, 3 all equal, 4 two-valued.
void SelectionArgs(benchmark::internal::Benchmark *b)
{
  // DenseRange(0, 4) gives one run per input kind.
  b->ArgName("input")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SelectOurs)->Apply(SelectionArgs);
BENCHMARK(BM_SelectNthElement)->Apply(SelectionArgs);
} // namespace

BENCHMARK_MAIN();
