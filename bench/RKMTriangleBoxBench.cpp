// Triangle–box and line–triangle tests, ours against CGAL's (Exact_predicates_inexact_constructions_kernel)
// on the same inputs in the same run.
//
// Voxelisation: a mesh (the armadillo of bench/get_meshes.sh's folder, the example's bunny without it,
// or a file given as argument) into a 256³ grid over its box. Each triangle is tested against the cells
// its own box covers; the (triangle, cell) pairs are listed once, before any timing. Ours: the fast
// floating-point test (tolerance 0), the exact test in the Adaptive mode on the coordinates as read,
// and in the Gridded mode on the vertices snapped once to the grid of the mesh's largest coordinate.
// CGAL: do_intersect(Triangle_3, Bbox_3).
//
// Lines: a fixed-seed pool of 10^5 distinct (line, triangle) pairs walked 100 times, 10^7 tests a
// run. Each line passes through a point uniform in the mesh's box grown by 10% of its size (5% on each
// side); its triangle is drawn uniformly from the mesh. In the "random" set the direction is uniform on
// the sphere; in the "aimed" set it points at a point uniform in the triangle's box doubled about its
// centre, so that a good share of the pairs meet. Ours: RKMPolyRayTriangleIntersector(0), whose hits
// include those behind the origin; CGAL: do_intersect(Line_3, Triangle_3).
//
// CGAL's tests require triangles with area: pairs of the others are left out of its runs and of the
// comparisons, and counted. Every answer is compared with CGAL's before anything is timed. Each timing
// is the median CPU time of several repetitions; ns per pair divides it by the pairs of that run.
//
// usage: rkm_bench_tribox [benchmark options] [mesh file]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RKMMathBox.h"
#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMMeshReader.h"
#include "RKMPolyExactArithmetic.h"
#include "RKMPolyRayTriangleIntersector.h"
#include "RKMPolyTriangleBoxIntersector.h"
#include "RKMPolyTriangleBoxIntersector2.h"
#include "RKMTriangleBoxBenchPeers.h"

namespace
{
constexpr int kCells = 256;
constexpr std::size_t kLinePool = 100000;
constexpr int kLinePasses = 100;
constexpr std::uint64_t kSeed = 20261208;
constexpr int kRepetitions = 7;

enum class VoxelMethod
{
  Fast,
  Adaptive,
  Gridded,
  Cgal
};
const char *const kVoxelNames[] = {"Voxel/OursFast", "Voxel/OursExactAdaptive", "Voxel/OursExactGridded",
                                   "Voxel/CGAL"};
const char *const kVoxelLabels[] = {"ours, fast, tolerance 0", "ours, exact, Adaptive", "ours, exact, Gridded",
                                    "CGAL do_intersect(Triangle_3, Bbox_3)"};

struct LineSet
{
  std::string name;
  std::vector<RKMMathPoint> origins;
  std::vector<RKMMathVector> directions;
  std::vector<int> triangle;
  int cgalSet = -1;
  std::size_t oursHits = 0, cgalHits = 0, missed = 0, extra = 0;
};

struct Counts
{
  std::size_t pairs = 0, meet = 0, cells = 0, missed = 0, extra = 0, undetermined = 0;
};

// Everything the timed loops read, built once.
struct Data
{
  std::string meshName;
  std::size_t vertices = 0, triangles = 0, degenerate = 0;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  float maxCoord = 0.0f;
  // Three corners a triangle, as read and snapped to the Gridded arithmetic's grid.
  std::vector<RKMMathPoint> corners, snapped;
  std::vector<int> pairTriangle, pairCell;
  std::vector<RKMMathBox> pairBox;
  RKMPolyExactArithmetic adaptive{RKMPolyExactArithmetic::Adaptive};
  RKMPolyExactArithmetic gridded{RKMPolyExactArithmetic::Gridded};
  std::unique_ptr<CgalTriBoxPeer> cgal;
  std::size_t cgalPairs = 0;
  Counts voxel[4];
  std::vector<LineSet> lines;
};

Data &D()
{
  static Data d;
  return d;
}

std::size_t OursFast(const Data &d, unsigned char *answers)
{
  std::size_t hits = 0;
  const RKMMathPoint *T = d.corners.data();
  const std::size_t n = d.pairBox.size();
  for (std::size_t k = 0; k < n; ++k)
  {
    const RKMMathPoint *t = T + 3 * d.pairTriangle[k];
    const unsigned char meet = RKMPolyTriangleBoxIntersector::Intersects(t[0], t[1], t[2], d.pairBox[k], 0.0);
    answers[k] = meet;
    hits += meet;
  }
  return hits;
}

// Answers 1 for a meeting, 0 for disjoint and 2 for anything else.
std::size_t OursExact(const Data &d, bool gridded, unsigned char *answers)
{
  std::size_t hits = 0;
  const RKMMathPoint *T = gridded ? d.snapped.data() : d.corners.data();
  RKMPolyTriangleBoxIntersector2 test(gridded ? &d.gridded : &d.adaptive);
  const std::size_t n = d.pairBox.size();
  for (std::size_t k = 0; k < n; ++k)
  {
    const int r = test.Intersect(T + 3 * d.pairTriangle[k], d.pairBox[k]);
    const unsigned char meet = r == RKMPolyTriangleBoxIntersector2::ResultMeet ? 1 : (r == 0 ? 0 : 2);
    answers[k] = meet;
    hits += meet == 1;
  }
  return hits;
}

std::size_t Voxelise(const Data &d, VoxelMethod m, unsigned char *answers)
{
  switch (m)
  {
  case VoxelMethod::Fast:
    return OursFast(d, answers);
  case VoxelMethod::Adaptive:
    return OursExact(d, false, answers);
  case VoxelMethod::Gridded:
    return OursExact(d, true, answers);
  case VoxelMethod::Cgal:
    break;
  }
  return d.cgal->TriangleBox(answers);
}

std::size_t OursLines(const Data &d, const LineSet &set, int passes, unsigned char *answers)
{
  const RKMPolyRayTriangleIntersector test(0.0);
  RKMPolyRayTriangleIntersector::Result r;
  const RKMMathPoint *T = d.corners.data();
  const std::size_t n = set.origins.size();
  std::size_t hits = 0;
  for (int pass = 0; pass < passes; ++pass)
  {
    hits = 0;
    for (std::size_t k = 0; k < n; ++k)
    {
      const RKMMathPoint *t = T + 3 * set.triangle[k];
      const unsigned char meet = test.Run(set.origins[k], set.directions[k], t[0], t[1], t[2], r) == S_OK ? 1 : 0;
      answers[k] = meet;
      hits += meet;
    }
  }
  return hits;
}

bool Exists(const std::string &path)
{
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f)
    std::fclose(f);
  return f != nullptr;
}

bool Load(const std::string &path)
{
  rkmclash::Mesh mesh;
  std::string error;
  if (!rkmclash::ReadMesh(path, mesh, error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  Data &d = D();
  d.meshName = path.substr(path.find_last_of('/') + 1);
  d.vertices = mesh.vertices.size();
  d.triangles = mesh.triangles.size();
  if (d.triangles == 0)
  {
    std::fprintf(stderr, "%s: no triangles\n", path.c_str());
    return false;
  }
  for (int a = 0; a < 3; ++a)
  {
    d.lo[a] = std::numeric_limits<double>::infinity();
    d.hi[a] = -d.lo[a];
  }
  for (const auto &v : mesh.vertices)
    for (int a = 0; a < 3; ++a)
    {
      d.lo[a] = std::min(d.lo[a], v[a]);
      d.hi[a] = std::max(d.hi[a], v[a]);
    }
  std::vector<double> flat;
  flat.reserve(9 * d.triangles);
  for (const auto &t : mesh.triangles)
    for (int i : t)
    {
      const auto &v = mesh.vertices[i];
      d.corners.emplace_back(v[0], v[1], v[2]);
      flat.insert(flat.end(), v.begin(), v.end());
    }

  // The grid of the mesh's largest coordinate, taken one float step up so that rounding it to a float
  // cannot leave a vertex beyond the grid's range.
  double largest = 0.0;
  for (int a = 0; a < 3; ++a)
    largest = std::max({largest, std::fabs(d.lo[a]), std::fabs(d.hi[a])});
  d.maxCoord = std::nextafter(static_cast<float>(largest), std::numeric_limits<float>::infinity());
  d.gridded.SetMaxCoord(d.maxCoord);
  d.snapped = d.corners;
  for (RKMMathPoint &p : d.snapped)
  {
    d.gridded.Normalize(p);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
    {
      std::fprintf(stderr, "a vertex snapped outside the grid\n");
      return false;
    }
  }

  d.cgal.reset(new CgalTriBoxPeer(flat.data(), d.triangles));
  for (std::size_t t = 0; t < d.triangles; ++t)
    d.degenerate += d.cgal->IsDegenerate(t);
  return true;
}

// The cells of the 256³ grid whose closed boxes meet each triangle's box. The cell limits are computed
// once, so that neighbouring cells share their faces exactly.
void MakeVoxelPairs()
{
  Data &d = D();
  std::vector<double> limits[3];
  for (int a = 0; a < 3; ++a)
  {
    for (int i = 0; i < kCells; ++i)
      limits[a].push_back(d.lo[a] + (d.hi[a] - d.lo[a]) * i / kCells);
    limits[a].push_back(d.hi[a]);
  }
  auto first = [&](int a, double v) {
    const double h = (d.hi[a] - d.lo[a]) / kCells;
    int i = h > 0 ? std::clamp(static_cast<int>(std::floor((v - d.lo[a]) / h)), 0, kCells - 1) : 0;
    while (i > 0 && limits[a][i] >= v)
      --i;
    while (i < kCells - 1 && limits[a][i + 1] < v)
      ++i;
    return i;
  };
  auto last = [&](int a, double v) {
    const double h = (d.hi[a] - d.lo[a]) / kCells;
    int i = h > 0 ? std::clamp(static_cast<int>(std::floor((v - d.lo[a]) / h)), 0, kCells - 1) : 0;
    while (i < kCells - 1 && limits[a][i + 1] <= v)
      ++i;
    while (i > 0 && limits[a][i] > v)
      --i;
    return i;
  };
  std::vector<double> flatBoxes;
  for (std::size_t t = 0; t < d.triangles; ++t)
  {
    const RKMMathPoint *c = &d.corners[3 * t];
    int i0[3], i1[3];
    for (int a = 0; a < 3; ++a)
    {
      i0[a] = first(a, std::min({c[0][a], c[1][a], c[2][a]}));
      i1[a] = last(a, std::max({c[0][a], c[1][a], c[2][a]}));
    }
    for (int k = i0[2]; k <= i1[2]; ++k)
      for (int j = i0[1]; j <= i1[1]; ++j)
        for (int i = i0[0]; i <= i1[0]; ++i)
        {
          const double b[6] = {limits[0][i], limits[0][i + 1], limits[1][j], limits[1][j + 1],
                               limits[2][k], limits[2][k + 1]};
          d.pairTriangle.push_back(static_cast<int>(t));
          d.pairCell.push_back(i + kCells * (j + kCells * k));
          d.pairBox.emplace_back(b[0], b[1], b[2], b[3], b[4], b[5]);
          flatBoxes.insert(flatBoxes.end(), b, b + 6);
        }
  }
  d.cgalPairs = d.cgal->SetBoxPairs(d.pairTriangle.data(), flatBoxes.data(), d.pairTriangle.size());
}

std::size_t DistinctCells(const std::vector<int> &cells)
{
  std::vector<unsigned char> seen(static_cast<std::size_t>(kCells) * kCells * kCells, 0);
  std::size_t n = 0;
  for (int c : cells)
    if (!seen[c])
    {
      seen[c] = 1;
      ++n;
    }
  return n;
}

// Every method once, untimed: its counts and its differences from CGAL on CGAL's pairs.
void CheckVoxels()
{
  Data &d = D();
  const std::size_t n = d.pairBox.size();
  std::vector<unsigned char> cgal(d.cgalPairs);
  Voxelise(d, VoxelMethod::Cgal, cgal.data());
  for (int m = 0; m < 4; ++m)
  {
    Counts &c = d.voxel[m];
    std::vector<int> hitCells;
    if (m == static_cast<int>(VoxelMethod::Cgal))
    {
      c.pairs = d.cgalPairs;
      for (std::size_t k = 0; k < d.cgalPairs; ++k)
        if (cgal[k])
          hitCells.push_back(d.pairCell[d.cgal->BoxPairIndex(k)]);
    }
    else
    {
      std::vector<unsigned char> ours(n);
      Voxelise(d, static_cast<VoxelMethod>(m), ours.data());
      c.pairs = n;
      for (std::size_t k = 0; k < n; ++k)
      {
        c.undetermined += ours[k] > 1;
        if (ours[k] == 1)
          hitCells.push_back(d.pairCell[k]);
      }
      for (std::size_t k = 0; k < d.cgalPairs; ++k)
      {
        const unsigned char o = ours[d.cgal->BoxPairIndex(k)];
        c.missed += cgal[k] && o != 1;
        c.extra += !cgal[k] && o == 1;
      }
    }
    c.meet = hitCells.size();
    c.cells = DistinctCells(hitCells);
  }
}

void MakeLineSets()
{
  Data &d = D();
  std::mt19937_64 rng(kSeed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0), sym(-1.0, 1.0);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(d.triangles) - 1);
  for (const char *name : {"random", "aimed"})
  {
    LineSet s;
    s.name = name;
    for (std::size_t k = 0; k < kLinePool; ++k)
    {
      RKMMathPoint o;
      for (int a = 0; a < 3; ++a)
      {
        const double e = d.hi[a] - d.lo[a];
        o[a] = d.lo[a] - 0.05 * e + 1.1 * e * unit(rng);
      }
      const int t = pick(rng);
      RKMMathVector dir;
      if (s.name == "random")
        dir = RKMMathVector(normal(rng), normal(rng), normal(rng));
      else
      {
        const RKMMathPoint *c = &d.corners[3 * t];
        for (int a = 0; a < 3; ++a)
        {
          const double lo = std::min({c[0][a], c[1][a], c[2][a]}), hi = std::max({c[0][a], c[1][a], c[2][a]});
          dir[a] = 0.5 * (lo + hi) + (hi - lo) * sym(rng) - o[a];
        }
      }
      dir.Normalize();
      s.origins.push_back(o);
      s.directions.push_back(dir);
      s.triangle.push_back(t);
    }
    std::vector<double> origins, directions;
    for (std::size_t k = 0; k < kLinePool; ++k)
    {
      origins.insert(origins.end(), {s.origins[k].x, s.origins[k].y, s.origins[k].z});
      directions.insert(directions.end(), {s.directions[k].x, s.directions[k].y, s.directions[k].z});
    }
    s.cgalSet = d.cgal->AddLinePairs(origins.data(), directions.data(), s.triangle.data(), kLinePool);

    const std::size_t nc = d.cgal->LinePairCount(s.cgalSet);
    std::vector<unsigned char> ours(kLinePool), cgal(nc);
    s.oursHits = OursLines(d, s, 1, ours.data());
    s.cgalHits = d.cgal->LineTriangle(s.cgalSet, 1, cgal.data());
    for (std::size_t k = 0; k < nc; ++k)
    {
      const unsigned char o = ours[d.cgal->LinePairIndex(s.cgalSet, k)];
      s.missed += cgal[k] && !o;
      s.extra += !cgal[k] && o;
    }
    d.lines.push_back(std::move(s));
  }
}

void RunVoxel(benchmark::State &state, VoxelMethod m)
{
  const Data &d = D();
  std::vector<unsigned char> answers(d.pairBox.size());
  for (auto _ : state)
  {
    std::size_t hits = Voxelise(d, m, answers.data());
    benchmark::DoNotOptimize(hits);
    benchmark::ClobberMemory();
  }
}

void RunLines(benchmark::State &state, const LineSet &set, bool cgal)
{
  const Data &d = D();
  std::vector<unsigned char> answers(kLinePool);
  for (auto _ : state)
  {
    std::size_t hits = cgal ? d.cgal->LineTriangle(set.cgalSet, kLinePasses, answers.data())
                            : OursLines(d, set, kLinePasses, answers.data());
    benchmark::DoNotOptimize(hits);
    benchmark::ClobberMemory();
  }
}

std::string Versus(std::size_t missed, std::size_t extra)
{
  if (missed == 0 && extra == 0)
    return "identical";
  return std::to_string(missed) + " missed, " + std::to_string(extra) + " extra";
}

const char *Met(double ratio, double goal) { return ratio >= goal ? "met" : "not met"; }

class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run> &runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        m_ns[r.run_name.function_name] = r.GetAdjustedCPUTime();
  }

  void Finalize() override
  {
    ConsoleReporter::Finalize();
    const Data &d = D();
    auto ns = [&](const std::string &name, double pairs) {
      auto it = m_ns.find(name);
      return it == m_ns.end() ? std::nan("") : it->second / pairs;
    };
    std::printf("\n%s: %zu vertices, %zu triangles (%zu without area, left out of CGAL's runs); box "
                "[%g, %g] x [%g, %g] x [%g, %g]; Gridded max coordinate %g (grid step %g)\n",
                d.meshName.c_str(), d.vertices, d.triangles, d.degenerate, d.lo[0], d.hi[0], d.lo[1], d.hi[1],
                d.lo[2], d.hi[2], static_cast<double>(d.maxCoord), 2 * d.gridded.GetCoordinatePrecision());
    std::printf("\nVoxelisation, %d^3 cells over the box: %zu (triangle, cell) pairs from the triangles' boxes "
                "(%zu for CGAL); median CPU time of %d repetitions\n\n",
                kCells, d.pairBox.size(), d.cgalPairs, kRepetitions);
    std::printf("| method | ns per pair | pairs meeting | cells hit | vs CGAL (on its pairs) | CGAL / ours |\n");
    std::printf("|---|---|---|---|---|---|\n");
    const double cgal = ns(kVoxelNames[3], static_cast<double>(d.cgalPairs));
    double ratio[3] = {0, 0, 0};
    for (int m = 0; m < 4; ++m)
    {
      const Counts &c = d.voxel[m];
      const double t = ns(kVoxelNames[m], static_cast<double>(c.pairs));
      std::string versus = m == 3 ? "—" : Versus(c.missed, c.extra);
      if (c.undetermined)
        versus += ", " + std::to_string(c.undetermined) + " undetermined";
      if (m == 2 && (c.missed || c.extra))
        versus += " (snapped triangles)";
      char speed[32] = "—";
      if (m < 3)
      {
        ratio[m] = cgal / t;
        std::snprintf(speed, sizeof speed, "%.2f", ratio[m]);
      }
      std::printf("| %s | %.1f | %zu | %zu | %s | %s |\n", kVoxelLabels[m], t, c.meet, c.cells, versus.c_str(),
                  speed);
    }
    std::printf("\nGoals: fast >= 3x CGAL: %s (%.2f); exact >= 1x CGAL: Adaptive %s (%.2f), Gridded %s (%.2f)\n",
                Met(ratio[0], 3), ratio[0], Met(ratio[1], 1), ratio[1], Met(ratio[2], 1), ratio[2]);

    std::printf("\nLines: %zu distinct (line, triangle) pairs walked %d times, %zu tests a run; hits per walk\n\n",
                kLinePool, kLinePasses, kLinePool * kLinePasses);
    std::printf("| set | ours ns per pair | CGAL ns per pair | ours hits | CGAL hits | vs CGAL (on its pairs) | CGAL / "
                "ours |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    double randomRatio = std::nan("");
    for (const LineSet &s : d.lines)
    {
      const double ours = ns("Line/" + s.name + "/Ours", static_cast<double>(kLinePool) * kLinePasses);
      const double peer =
          ns("Line/" + s.name + "/CGAL", static_cast<double>(d.cgal->LinePairCount(s.cgalSet)) * kLinePasses);
      if (s.name == "random")
        randomRatio = peer / ours;
      std::printf("| %s | %.2f | %.2f | %zu | %zu | %s | %.2f |\n", s.name.c_str(), ours, peer, s.oursHits,
                  s.cgalHits, Versus(s.missed, s.extra).c_str(), peer / ours);
    }
    std::printf("\nGoal: line-triangle >= 3x CGAL on the random set: %s (%.2f)\n", Met(randomRatio, 3), randomRatio);
  }

private:
  std::map<std::string, double> m_ns;
};
} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  std::string path;
  if (argc > 1)
    path = argv[1];
  else if (Exists(std::string(RKM_BENCH_MESHES) + "/armadillo.off"))
    path = std::string(RKM_BENCH_MESHES) + "/armadillo.off";
  else
  {
    std::printf("%s/armadillo.off not found (bench/get_meshes.sh fetches it): the bunny instead\n",
                RKM_BENCH_MESHES);
    path = RKM_BENCH_BUNNY;
  }
  if (!Load(path))
    return 1;
  MakeVoxelPairs();
  CheckVoxels();
  MakeLineSets();

  for (int m = 0; m < 4; ++m)
    benchmark::RegisterBenchmark(kVoxelNames[m], [m](benchmark::State &st) { RunVoxel(st, static_cast<VoxelMethod>(m)); })
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
  for (const LineSet &s : D().lines)
    for (bool cgal : {false, true})
      benchmark::RegisterBenchmark(("Line/" + s.name + (cgal ? "/CGAL" : "/Ours")).c_str(),
                                   [&s, cgal](benchmark::State &st) { RunLines(st, s, cgal); })
          ->Repetitions(kRepetitions)
          ->ReportAggregatesOnly(true);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
