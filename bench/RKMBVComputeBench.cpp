// Building blocks of bounding volume computation, ours against peers on the same inputs in one run.
//
// Eigen-solver: RKMMath3x3SymMatrix::EigenVectors against SelfAdjointEigenSolver<Matrix3d>::compute
// (tridiagonal QR) and ::computeDirect (closed form), on kMatrices random symmetric matrices with
// entries uniform in [-1, 1] (fixed seed), walked in turn. Before timing, each method's largest
// residual |A·v − λ·v| / |A|₂ and largest |vᵢ·vⱼ − δᵢⱼ| over the set are printed in units of
// ε = 2⁻⁵² (computed in long double), so that the times compare equal accuracy.
//
// Fitting: the vertices of each real mesh of bench/get_meshes.sh's folder (the example's bunny when it
// holds none) in a std::vector<RKMMathPoint>, which ours reads through a VertexCoordIterator (three
// virtual calls a vertex a walk). RKMPolyBVComputeTools::ComputeOBB (no placement, no box) against a
// principal-axes box in Eigen over the vector itself, in the same three walks: the mean, the 3×3
// covariance then SelfAdjointEigenSolver<Matrix3d>::compute, the projections on the axes for their
// extents; ComputeAABB against a plain min/max loop over the vector. Before timing, both boxes'
// volumes are printed and must agree within a relative 1e-6, and both axis-aligned boxes must be
// identical; the program ends with status 1 otherwise.
//
// Ray–box: RKMPolyRayAABBIntersector(0, 1)::Run on kRays fixed-seed rays, each against its own random
// box, against CGAL's do_intersect(Ray_3, Bbox_3) (Exact_predicates_inexact_constructions_kernel, where
// CGAL is installed) on the same doubles, its rays and boxes built before the timing. The answers that
// differ are counted, with how far the worst of them is from grazing its box (in long double).
//
// Prints ns per call, vertex or ray and, at the end, each peer's time over ours.
//
// usage: rkm_bench_bvcompute [benchmark options] [mesh folder]

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RKMMath3x3SymMatrix.h"
#include "RKMMathBox.h"
#include "RKMMathDirection.h"
#include "RKMMathOBBBase.h"
#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMMeshReader.h"
#include "RKMPolyBVComputeTools.h"
#include "RKMPolyRayAABBIntersector.h"
#ifdef RKM_BENCH_WITH_CGAL
#include "RKMBVComputeBenchPeers.h"
#endif

namespace
{
using Rng = std::mt19937_64;

constexpr int kMatrices = 4096;
constexpr std::uint64_t kSeed = 20240611;

// Symmetric matrices with the six distinct entries uniform in [-scale, scale].
std::vector<RKMMath3x3SymMatrix> RandomSymMatrices(int n, std::uint64_t seed, double scale = 1.0)
{
  Rng rng(seed);
  std::uniform_real_distribution<double> u(-scale, scale);
  std::vector<RKMMath3x3SymMatrix> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i)
  {
    double six[6];
    for (double &v : six)
      v = u(rng);
    out.emplace_back(six);
  }
  return out;
}

Eigen::Matrix3d ToEigen(const RKMMath3x3SymMatrix &a)
{
  Eigen::Matrix3d m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m(i, j) = a(i, j);
  return m;
}

std::vector<Eigen::Matrix3d> ToEigen(const std::vector<RKMMath3x3SymMatrix> &in)
{
  std::vector<Eigen::Matrix3d> out;
  out.reserve(in.size());
  for (const RKMMath3x3SymMatrix &a : in)
    out.push_back(ToEigen(a));
  return out;
}

enum class EigenMethod
{
  Ours,
  Compute,
  ComputeDirect
};
const char *const kEigenMethodNames[] = {"ours", "compute", "computeDirect"};

// Eigenvalues in any order with their unit eigenvectors as columns.
struct EigenPairs
{
  Eigen::Vector3d values;
  Eigen::Matrix3d vectors;
};

EigenPairs Solve(const RKMMath3x3SymMatrix &a, EigenMethod method)
{
  EigenPairs p;
  if (method == EigenMethod::Ours)
  {
    int count;
    double values[3];
    unsigned char simple[3], accurate;
    RKMMathVector v[3];
    a.EigenVectors(count, values, simple, v, accurate);
    for (int i = 0; i < 3; ++i)
    {
      p.values(i) = values[i];
      p.vectors.col(i) = Eigen::Vector3d(v[i].x, v[i].y, v[i].z);
    }
    return p;
  }
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
  if (method == EigenMethod::Compute)
    solver.compute(ToEigen(a));
  else
    solver.computeDirect(ToEigen(a));
  p.values = solver.eigenvalues();
  p.vectors = solver.eigenvectors();
  return p;
}

struct EigenAccuracy
{
  double residual = 0.0;       // largest |A·v − λ·v| / |A|₂, in ε
  double orthonormality = 0.0; // largest |vᵢ·vⱼ − δᵢⱼ|, in ε
};

EigenAccuracy MeasureAccuracy(const std::vector<RKMMath3x3SymMatrix> &in, EigenMethod method)
{
  using L = long double;
  EigenAccuracy acc;
  for (const RKMMath3x3SymMatrix &a : in)
  {
    const EigenPairs p = Solve(a, method);
    const double norm = p.values.cwiseAbs().maxCoeff();
    for (int i = 0; i < 3; ++i)
    {
      L r2 = 0;
      for (int row = 0; row < 3; ++row)
      {
        L r = -static_cast<L>(p.values(i)) * p.vectors(row, i);
        for (int col = 0; col < 3; ++col)
          r += static_cast<L>(a(row, col)) * p.vectors(col, i);
        r2 += r * r;
      }
      acc.residual = std::max(acc.residual, static_cast<double>(std::sqrt(r2)) / (norm * DBL_EPSILON));
      for (int j = i; j < 3; ++j)
      {
        L dot = 0;
        for (int k = 0; k < 3; ++k)
          dot += static_cast<L>(p.vectors(k, i)) * p.vectors(k, j);
        acc.orthonormality =
            std::max(acc.orthonormality, static_cast<double>(std::fabs(dot - (i == j))) / DBL_EPSILON);
      }
    }
  }
  return acc;
}

struct EigenInputs
{
  std::vector<RKMMath3x3SymMatrix> ours;
  std::vector<Eigen::Matrix3d> eigen;
  EigenAccuracy accuracy[3];
};

EigenInputs &EigenSet()
{
  static EigenInputs set;
  return set;
}

std::string EigenBenchName(EigenMethod method)
{
  return std::string("EigenVectors/") + kEigenMethodNames[static_cast<int>(method)];
}

// One iteration walks the whole set; the reporter divides by its size.
void RunEigen(benchmark::State &state, EigenMethod method)
{
  const EigenInputs &in = EigenSet();
  const int n = static_cast<int>(in.ours.size());
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
  for (auto _ : state)
  {
    if (method == EigenMethod::Ours)
      for (int i = 0; i < n; ++i)
      {
        int count;
        double values[3];
        unsigned char simple[3], accurate;
        RKMMathVector v[3];
        in.ours[i].EigenVectors(count, values, simple, v, accurate);
        benchmark::DoNotOptimize(values);
        benchmark::DoNotOptimize(v);
      }
    else if (method == EigenMethod::Compute)
      for (int i = 0; i < n; ++i)
      {
        solver.compute(in.eigen[i]);
        benchmark::DoNotOptimize(solver.eigenvalues());
        benchmark::DoNotOptimize(solver.eigenvectors());
      }
    else
      for (int i = 0; i < n; ++i)
      {
        solver.computeDirect(in.eigen[i]);
        benchmark::DoNotOptimize(solver.eigenvalues());
        benchmark::DoNotOptimize(solver.eigenvectors());
      }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void RegisterEigen()
{
  EigenInputs &in = EigenSet();
  in.ours = RandomSymMatrices(kMatrices, kSeed);
  in.eigen = ToEigen(in.ours);
  std::printf("eigen-solver: %d random symmetric matrices, entries in [-1, 1], seed %llu\n", kMatrices,
              static_cast<unsigned long long>(kSeed));
  for (EigenMethod m : {EigenMethod::Ours, EigenMethod::Compute, EigenMethod::ComputeDirect})
  {
    EigenAccuracy &a = in.accuracy[static_cast<int>(m)];
    a = MeasureAccuracy(in.ours, m);
    std::printf("  %-14s largest residual %6.2f eps·|A|, largest |vi·vj - dij| %6.2f eps\n",
                kEigenMethodNames[static_cast<int>(m)], a.residual, a.orthonormality);
    benchmark::RegisterBenchmark(EigenBenchName(m).c_str(), [m](benchmark::State &st) { RunEigen(st, m); });
  }
}

// ---------------------------------------------------------------------------------------------------
// Fitting over the vertices of real meshes.

// A caller's vertex array as the tools read it.
class VectorVertices : public RKMPolyBVComputeTools::VertexCoordIterator
{
public:
  explicit VectorVertices(const std::vector<RKMMathPoint> &points) : m_points(points) {}
  void Begin() override { m_index = 0; }
  unsigned char IsDone() const override { return m_index >= m_points.size(); }
  void Next() override { ++m_index; }
  HRESULT GetCoord(RKMMathPoint &p) override
  {
    p = m_points[m_index];
    return S_OK;
  }

private:
  const std::vector<RKMMathPoint> &m_points;
  size_t m_index = 0;
};

// The principal-axes box as written with Eigen: extents along the covariance's eigenvectors.
struct EigenBox
{
  Eigen::Matrix3d axes;
  Eigen::Vector3d lo, hi;
};

EigenBox EigenPrincipalBox(const std::vector<RKMMathPoint> &points)
{
  const double n = static_cast<double>(points.size());
  Eigen::Vector3d sum = Eigen::Vector3d::Zero();
  for (const RKMMathPoint &p : points)
    sum += Eigen::Vector3d(p.x, p.y, p.z);
  const Eigen::Vector3d mean = sum / n;
  Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
  for (const RKMMathPoint &p : points)
  {
    const Eigen::Vector3d d = Eigen::Vector3d(p.x, p.y, p.z) - mean;
    covariance.noalias() += d * d.transpose();
  }
  covariance /= n;
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance);
  EigenBox box;
  box.axes = solver.eigenvectors();
  const Eigen::Matrix3d toAxes = box.axes.transpose();
  box.lo = Eigen::Vector3d::Constant(HUGE_VAL);
  box.hi = Eigen::Vector3d::Constant(-HUGE_VAL);
  for (const RKMMathPoint &p : points)
  {
    const Eigen::Vector3d u = toAxes * Eigen::Vector3d(p.x, p.y, p.z);
    box.lo = box.lo.cwiseMin(u);
    box.hi = box.hi.cwiseMax(u);
  }
  return box;
}

struct MinMax
{
  double lo[3], hi[3];
};

MinMax PlainMinMax(const std::vector<RKMMathPoint> &points)
{
  MinMax b = {{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}};
  for (const RKMMathPoint &p : points)
  {
    b.lo[0] = std::min(b.lo[0], p.x);
    b.lo[1] = std::min(b.lo[1], p.y);
    b.lo[2] = std::min(b.lo[2], p.z);
    b.hi[0] = std::max(b.hi[0], p.x);
    b.hi[1] = std::max(b.hi[1], p.y);
    b.hi[2] = std::max(b.hi[2], p.z);
  }
  return b;
}

enum class Fit
{
  OursAABB,
  LoopAABB,
  OursOBB,
  EigenOBB
};
const char *const kFitNames[] = {"AABB/ours", "AABB/loop", "OBB/ours", "OBB/eigen"};

struct FitMesh
{
  std::string name;
  std::vector<RKMMathPoint> points;
  double oursVolume = 0.0, eigenVolume = 0.0;
  bool volumesAgree = false, boxesIdentical = false;
};

std::vector<FitMesh> &FitMeshes()
{
  static std::vector<FitMesh> meshes;
  return meshes;
}

std::string FitBenchName(Fit fit, const std::string &mesh)
{
  return std::string(kFitNames[static_cast<int>(fit)]) + "/" + mesh;
}

// One iteration fits the whole mesh; the reporter divides by its vertex count.
void RunFit(benchmark::State &state, Fit fit, const FitMesh &mesh)
{
  VectorVertices vertices(mesh.points);
  for (auto _ : state)
  {
    switch (fit)
    {
    case Fit::OursAABB:
    {
      RKMMathBox box;
      benchmark::DoNotOptimize(RKMPolyBVComputeTools::ComputeAABB(vertices, nullptr, box));
      benchmark::DoNotOptimize(box);
      break;
    }
    case Fit::LoopAABB:
    {
      MinMax box = PlainMinMax(mesh.points);
      benchmark::DoNotOptimize(box);
      break;
    }
    case Fit::OursOBB:
    {
      RKMMathOBBBase obb;
      benchmark::DoNotOptimize(RKMPolyBVComputeTools::ComputeOBB(vertices, nullptr, obb, nullptr));
      benchmark::DoNotOptimize(obb);
      break;
    }
    case Fit::EigenOBB:
    {
      EigenBox box = EigenPrincipalBox(mesh.points);
      benchmark::DoNotOptimize(box);
      break;
    }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mesh.points.size()));
}

// The meshes of the folder, or the bunny when it holds none of them.
void LoadFitMeshes(const std::string &folder)
{
  std::vector<std::string> paths;
  for (const char *file : {"armadillo.off", "buildings.obj", "head.stl", "motorBike.obj"})
    if (std::FILE *f = std::fopen((folder + "/" + file).c_str(), "rb"))
    {
      std::fclose(f);
      paths.push_back(folder + "/" + file);
    }
  if (paths.empty())
  {
    std::printf("fitting: no mesh in %s (bench/get_meshes.sh fills it), the bunny instead\n", folder.c_str());
    paths.push_back(RKM_BENCH_BUNNY);
  }
  for (const std::string &path : paths)
  {
    rkmclash::Mesh mesh;
    std::string error;
    if (!rkmclash::ReadMesh(path, mesh, error))
    {
      std::printf("fitting: %s\n", error.c_str());
      continue;
    }
    FitMesh m;
    m.name = mesh.name;
    m.points.reserve(mesh.vertices.size());
    for (const auto &v : mesh.vertices)
      m.points.emplace_back(v[0], v[1], v[2]);
    FitMeshes().push_back(std::move(m));
  }
}

// Both principal-axes boxes and both axis-aligned boxes of every mesh, compared before any timing.
bool CheckFits()
{
  bool ok = true;
  std::printf("fitting: principal-axes box volume, ours (ComputeOBB) and Eigen's; axis-aligned boxes\n");
  for (FitMesh &m : FitMeshes())
  {
    VectorVertices vertices(m.points);
    RKMMathOBBBase obb;
    const HRESULT hrOBB = RKMPolyBVComputeTools::ComputeOBB(vertices, nullptr, obb, nullptr);
    const RKMMathVector &half = obb.Diagonal();
    m.oursVolume = 8.0 * half.x * half.y * half.z;
    const EigenBox e = EigenPrincipalBox(m.points);
    m.eigenVolume = (e.hi - e.lo).prod();
    const double relative = std::fabs(m.oursVolume - m.eigenVolume) / std::fabs(m.eigenVolume);
    m.volumesAgree = SUCCEEDED(hrOBB) && relative <= 1e-6;

    RKMMathBox box;
    const HRESULT hrAABB = RKMPolyBVComputeTools::ComputeAABB(vertices, nullptr, box);
    const MinMax plain = PlainMinMax(m.points);
    double lo[3], hi[3];
    box.GetExtremities(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    m.boxesIdentical = SUCCEEDED(hrAABB);
    for (int k = 0; k < 3; ++k)
      m.boxesIdentical = m.boxesIdentical && lo[k] == plain.lo[k] && hi[k] == plain.hi[k];

    std::printf("  %-10s %8zu vertices: volume ours %.12g, Eigen %.12g, relative difference %.1e (%s); "
                "axis-aligned boxes %s\n",
                m.name.c_str(), m.points.size(), m.oursVolume, m.eigenVolume, relative,
                m.volumesAgree ? "agree" : "DISAGREE", m.boxesIdentical ? "identical" : "DIFFER");
    ok = ok && m.volumesAgree && m.boxesIdentical;
  }
  return ok;
}

void RegisterFits()
{
  for (const FitMesh &m : FitMeshes())
    for (Fit fit : {Fit::OursAABB, Fit::LoopAABB, Fit::OursOBB, Fit::EigenOBB})
      benchmark::RegisterBenchmark(FitBenchName(fit, m.name).c_str(),
                                   [fit, &m](benchmark::State &st) { RunFit(st, fit, m); });
}

// ---------------------------------------------------------------------------------------------------
// Rays against boxes.

constexpr int kRays = 1000000;
constexpr std::uint64_t kRaySeed = 20261208;

struct RaySet
{
  std::vector<RKMMathPoint> origins;
  std::vector<RKMMathDirection> directions;
  std::vector<RKMMathBox> boxes;
  long oursHits = 0;
#ifdef RKM_BENCH_WITH_CGAL
  std::unique_ptr<CgalRayBoxes> cgal;
  long cgalHits = 0, differ = 0;
  double worstMargin = 0.0;
#endif
};

RaySet &Rays()
{
  static RaySet set;
  return set;
}

// Boxes with centres uniform in [-1, 1]³ and half-sizes uniform in [0.05, 0.5]; origins uniform in
// [-2, 2]³; directions uniform on the sphere, but every tenth ray along ±x, ±y or ±z.
void MakeRays()
{
  RaySet &set = Rays();
  Rng rng(kRaySeed);
  std::uniform_real_distribution<double> centre(-1.0, 1.0), half(0.05, 0.5), origin(-2.0, 2.0);
  std::normal_distribution<double> gauss;
  set.origins.reserve(kRays);
  set.directions.reserve(kRays);
  set.boxes.reserve(kRays);
  for (int i = 0; i < kRays; ++i)
  {
    double c[3], h[3];
    for (int k = 0; k < 3; ++k)
    {
      c[k] = centre(rng);
      h[k] = half(rng);
    }
    set.boxes.emplace_back(c[0] - h[0], c[0] + h[0], c[1] - h[1], c[1] + h[1], c[2] - h[2], c[2] + h[2]);
    const double ox = origin(rng), oy = origin(rng), oz = origin(rng);
    set.origins.emplace_back(ox, oy, oz);
    if (i % 10 == 0)
    {
      const int axis = static_cast<int>(rng() % 3);
      RKMMathVector d(0, 0, 0);
      d[axis] = rng() % 2 ? 1.0 : -1.0;
      set.directions.emplace_back(d);
    }
    else
    {
      const double dx = gauss(rng), dy = gauss(rng), dz = gauss(rng);
      set.directions.emplace_back(RKMMathVector(dx, dy, dz));
    }
  }
}

long OursRayHits(const RaySet &set)
{
  const RKMPolyRayAABBIntersector intersector(0.0, 1.0);
  long hits = 0;
  const size_t n = set.origins.size();
  for (size_t i = 0; i < n; ++i)
  {
    RKMPolyRayAABBIntersector::Result r;
    intersector.Run(set.origins[i], set.directions[i], set.boxes[i], r);
    hits += r.intersects;
  }
  return hits;
}

// Every ray of the first kPickRays against every box of the first kPickBoxes: the scene stays in cache,
// so the test itself is timed rather than the memory streaming past it.
constexpr int kPickRays = 1000, kPickBoxes = 1000;

long OursAllPairs(const RaySet &set)
{
  const RKMPolyRayAABBIntersector intersector(0.0, 1.0);
  long hits = 0;
  for (int i = 0; i < kPickRays; ++i)
    for (int j = 0; j < kPickBoxes; ++j)
    {
      RKMPolyRayAABBIntersector::Result r;
      intersector.Run(set.origins[i], set.directions[i], set.boxes[j], r);
      hits += r.intersects;
    }
  return hits;
}

#ifdef RKM_BENCH_WITH_CGAL
// How far ray i passes from grazing its box, in long double: the smallest of its clearance inside each
// slab it runs parallel to, the length of its parameter interval in the box, and that interval's end
// (a ray leaving behind its origin). Positive: a hit with that clearance; negative: a miss by that much.
long double RayMargin(const RKMMathPoint &o, const RKMMathDirection &d, const RKMMathBox &box)
{
  using L = long double;
  double lo[3], hi[3];
  box.GetExtremities(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
  L tnear = -HUGE_VALL, tfar = HUGE_VALL, margin = HUGE_VALL;
  for (int k = 0; k < 3; ++k)
  {
    if (d[k] == 0.0)
    {
      margin = std::min(margin, std::min(static_cast<L>(o[k]) - lo[k], static_cast<L>(hi[k]) - o[k]));
      continue;
    }
    const L a = (static_cast<L>(lo[k]) - o[k]) / d[k], b = (static_cast<L>(hi[k]) - o[k]) / d[k];
    tnear = std::max(tnear, std::min(a, b));
    tfar = std::min(tfar, std::max(a, b));
  }
  return std::min(margin, std::min(tfar - tnear, tfar));
}

void CompareRays()
{
  RaySet &set = Rays();
  const size_t n = set.origins.size();
  std::vector<double> packedRays(6 * n), packedBoxes(6 * n);
  for (size_t i = 0; i < n; ++i)
  {
    double *r = &packedRays[6 * i], *b = &packedBoxes[6 * i];
    for (int k = 0; k < 3; ++k)
    {
      r[k] = set.origins[i][k];
      r[3 + k] = set.directions[i][k];
    }
    set.boxes[i].GetExtremities(b[0], b[3], b[1], b[4], b[2], b[5]);
  }
  set.cgal = std::make_unique<CgalRayBoxes>(packedRays.data(), packedBoxes.data(), static_cast<int>(n));
  std::vector<unsigned char> cgal(n);
  set.cgal->Answers(cgal.data());
  const RKMPolyRayAABBIntersector intersector(0.0, 1.0);
  for (size_t i = 0; i < n; ++i)
  {
    RKMPolyRayAABBIntersector::Result r;
    intersector.Run(set.origins[i], set.directions[i], set.boxes[i], r);
    set.cgalHits += cgal[i];
    if (r.intersects != cgal[i])
    {
      ++set.differ;
      const long double margin = RayMargin(set.origins[i], set.directions[i], set.boxes[i]);
      set.worstMargin = std::max(set.worstMargin, static_cast<double>(std::fabs(margin)));
    }
  }
}
#endif

void RegisterRays()
{
  MakeRays();
  RaySet &set = Rays();
  set.oursHits = OursRayHits(set);
  std::printf("ray-box: %d rays, seed %llu, each against its own box (centres in [-1, 1]^3, half-sizes in "
              "[0.05, 0.5], origins in [-2, 2]^3, every tenth ray axis-aligned); ours hits %ld\n",
              kRays, static_cast<unsigned long long>(kRaySeed), set.oursHits);
  benchmark::RegisterBenchmark("RayAABB/ours", [](benchmark::State &st) {
    const RaySet &s = Rays();
    for (auto _ : st)
      benchmark::DoNotOptimize(OursRayHits(s));
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(s.origins.size()));
  });
  benchmark::RegisterBenchmark("RayAABBPicking/ours", [](benchmark::State &st) {
    const RaySet &s = Rays();
    for (auto _ : st)
      benchmark::DoNotOptimize(OursAllPairs(s));
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(kPickRays) * kPickBoxes);
  });
#ifdef RKM_BENCH_WITH_CGAL
  CompareRays();
  std::printf("  CGAL hits %ld; answers that differ: %ld", set.cgalHits, set.differ);
  if (set.differ)
    std::printf(", the farthest of them %.1e from grazing its box (box sizes 0.1 to 1)", set.worstMargin);
  std::printf("\n");
  benchmark::RegisterBenchmark("RayAABB/CGAL", [](benchmark::State &st) {
    const RaySet &s = Rays();
    for (auto _ : st)
      benchmark::DoNotOptimize(s.cgal->CountHits());
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(s.origins.size()));
  });
  std::printf("  picking, every ray against every box of a %d × %d subset: ours %ld hits, CGAL %ld\n", kPickRays,
              kPickBoxes, OursAllPairs(set), set.cgal->CountAllPairs(kPickRays, kPickBoxes));
  benchmark::RegisterBenchmark("RayAABBPicking/CGAL", [](benchmark::State &st) {
    const RaySet &s = Rays();
    for (auto _ : st)
      benchmark::DoNotOptimize(s.cgal->CountAllPairs(kPickRays, kPickBoxes));
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(kPickRays) * kPickBoxes);
  });
#else
  std::printf("  CGAL not found: ours alone\n");
#endif
}

// ---------------------------------------------------------------------------------------------------

// Collects the time of each benchmark (the median of its repetitions) and prints each peer's time over
// ours at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run> &runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Iteration)
        m_runs[r.benchmark_name()].push_back(r.GetAdjustedRealTime());
  }
  void Finalize() override
  {
    ConsoleReporter::Finalize();
    PrintEigen();
    PrintFits();
    PrintRays();
  }

private:
  // The median time per iteration of a benchmark, in ns, divided by count; NaN when it did not run.
  double Ns(const std::string &name, double count)
  {
    auto it = m_runs.find(name);
    if (it == m_runs.end() || it->second.empty())
      return std::nan("");
    std::vector<double> t = it->second;
    std::sort(t.begin(), t.end());
    const size_t n = t.size();
    return (n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2) / count;
  }

  void PrintEigen()
  {
    const EigenInputs &in = EigenSet();
    double ns[3];
    for (int m = 0; m < 3; ++m)
      ns[m] = Ns(EigenBenchName(static_cast<EigenMethod>(m)), static_cast<double>(in.ours.size()));
    if (std::isnan(ns[0]) && std::isnan(ns[1]) && std::isnan(ns[2]))
      return;
    std::printf("\neigen-solver: ns per call, largest residual (eps·|A|), largest orthonormality error (eps), "
                "time / our time (above 1: ours faster)\n");
    std::printf("  %-14s %9s %9s %9s %9s\n", "method", "ns", "residual", "orthon.", "vs ours");
    for (int m = 0; m < 3; ++m)
      std::printf("  %-14s %9.1f %9.2f %9.2f %9.2f\n", kEigenMethodNames[m], ns[m], in.accuracy[m].residual,
                  in.accuracy[m].orthonormality, ns[m] / ns[0]);
  }

  void PrintFits()
  {
    bool header = false;
    for (const FitMesh &m : FitMeshes())
    {
      double ns[4];
      for (int f = 0; f < 4; ++f)
        ns[f] = Ns(FitBenchName(static_cast<Fit>(f), m.name), static_cast<double>(m.points.size()));
      if (std::isnan(ns[0]) && std::isnan(ns[1]) && std::isnan(ns[2]) && std::isnan(ns[3]))
        continue;
      if (!header)
      {
        std::printf("\nfitting: ns per vertex; peer time / our time (above 1: ours faster)\n");
        std::printf("  %-10s %9s | %9s %9s %10s | %9s %9s %11s | %s\n", "mesh", "vertices", "AABB ours", "min/max",
                    "loop/ours", "OBB ours", "Eigen PCA", "Eigen/ours", "volumes");
        header = true;
      }
      std::printf("  %-10s %9zu | %9.2f %9.2f %10.2f | %9.2f %9.2f %11.2f | %s\n", m.name.c_str(), m.points.size(),
                  ns[0], ns[1], ns[1] / ns[0], ns[2], ns[3], ns[3] / ns[2], m.volumesAgree ? "agree" : "DISAGREE");
    }
  }

  void PrintRays()
  {
    const RaySet &set = Rays();
    const double n = static_cast<double>(set.origins.size());
    const double ours = Ns("RayAABB/ours", n);
#ifdef RKM_BENCH_WITH_CGAL
    const double cgal = Ns("RayAABB/CGAL", n);
#else
    const double cgal = std::nan("");
#endif
    if (std::isnan(ours) && std::isnan(cgal))
      return;
    const double pairs = static_cast<double>(kPickRays) * kPickBoxes, oursPick = Ns("RayAABBPicking/ours", pairs);
#ifdef RKM_BENCH_WITH_CGAL
    const double cgalPick = Ns("RayAABBPicking/CGAL", pairs);
#else
    const double cgalPick = std::nan("");
#endif
    std::printf("\nray-box: ns per test; CGAL time / our time (above 1: ours faster)\n");
    std::printf("  %-34s %9s %9s %11s %9s\n", "", "ours", "CGAL", "CGAL/ours", "differ");
#ifdef RKM_BENCH_WITH_CGAL
    std::printf("  %-34s %9.2f %9.2f %11.2f %9ld\n", "10^6 rays, each its own box", ours, cgal, cgal / ours, set.differ);
#else
    std::printf("  %-34s %9.2f %9s %11s %9s\n", "10^6 rays, each its own box", ours, "-", "-", "-");
#endif
    std::printf("  %-34s %9.2f %9.2f %11.2f\n", "10^3 rays × 10^3 boxes (in cache)", oursPick, cgalPick,
                cgalPick / oursPick);
  }

  std::map<std::string, std::vector<double>> m_runs;
};
} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  const std::string folder = argc > 1 ? argv[1] : RKM_BENCH_MESHES;
  RegisterEigen();
  LoadFitMeshes(folder);
  const bool fitsAgree = CheckFits();
  RegisterFits();
  RegisterRays();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return fitsAgree ? 0 : 1;
}
