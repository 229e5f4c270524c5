// Least-squares planes: RKMPolyFitPlaneToPointsOper::Fit against Eigen and CGAL on the same point
// sets in the same run.
//
// Input: kSets fixed-seed sets of 16 to 64 points, each on a plane of random orientation through a
// point of a box of 200, spread over 1 to 10 along each of two directions in the plane and by 1% of
// that across it. The points are converted to each library's types before anything is timed.
//
// Ours: Fit on the set's RKMMathPoint array (the plane's origin and directions read back). Eigen 3: the
// centroid, the six covariance sums as in ours, then SelfAdjointEigenSolver<Matrix3d>::compute, the
// normal being the eigenvector of the smallest eigenvalue. CGAL 5.5: linear_least_squares_fitting_3
// with Dimension_tag<0> on Exact_predicates_inexact_constructions_kernel points, diagonalised by its
// Eigen traits (for 3×3, SelfAdjointEigenSolver::computeDirect, the closed form).
//
// Before timing, the largest angle between our normal and each peer's (up to sign) is printed; a failed
// fit ends the program with status 1. One benchmark iteration fits every set; the ratios at the end are
// each peer's ns per fit over ours, in CPU time (the machine is shared; the medians with
// --benchmark_repetitions).

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RKMFitPlaneBenchPeers.h"
#include "RKMMathConstants.h"
#include "RKMMathPlane.h"
#include "RKMMathPoint.h"
#include "RKMPolyCoodinatesSystemUtil.h"
#include "RKMPolyFitPlaneToPointsOper.h"

namespace
{
constexpr int kSets = 100000;

struct Input
{
  std::vector<double> xyz;
  std::vector<int> offsets;
  std::vector<RKMMathPoint> ours;
  std::vector<Eigen::Vector3d> eigen;
};

const Input &Sets()
{
  static const Input in = []
  {
    Input s;
    std::mt19937_64 rng(20261207);
    std::uniform_int_distribution<int> count(16, 64);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), centre(-100.0, 100.0), extent(1.0, 10.0);
    s.offsets.push_back(0);
    for (int i = 0; i < kSets; ++i)
    {
      RKMMathVector n, u, v;
      do
        n = RKMMathVector(unit(rng), unit(rng), unit(rng));
      while (FAILED(RKMPolyCoodinatesSystemUtil::CompleteBasis(n, u, v)));
      n.Normalize();
      const RKMMathPoint o(centre(rng), centre(rng), centre(rng));
      const double eu = extent(rng), ev = extent(rng), noise = 0.01 * std::fmin(eu, ev);
      const int m = count(rng);
      for (int k = 0; k < m; ++k)
      {
        const RKMMathPoint p = o + u * (eu * unit(rng)) + v * (ev * unit(rng)) + n * (noise * unit(rng));
        s.xyz.insert(s.xyz.end(), {p.x, p.y, p.z});
        s.ours.push_back(p);
        s.eigen.emplace_back(p.x, p.y, p.z);
      }
      s.offsets.push_back(s.offsets.back() + m);
    }
    return s;
  }();
  return in;
}

/// Fits every set; the unit normals into normals when not null. The sum keeps the work observable.
double OursFitAll(const Input &s, double *normals, bool &failed)
{
  double sum = 0.0;
  failed = false;
  for (int i = 0; i < kSets; ++i)
  {
    RKMMathPlane plane;
    if (FAILED(RKMPolyFitPlaneToPointsOper::Fit(s.ours.data() + s.offsets[i], s.offsets[i + 1] - s.offsets[i], plane)))
      failed = true;
    RKMMathVector u, v;
    plane.GetDirections(u, v);
    const RKMMathPoint &o = plane.GetOrigin();
    sum += u.x + u.y + u.z + v.x + v.y + v.z + o.x + o.y + o.z;
    if (normals)
    {
      const RKMMathVector n = plane.GetNormal();
      normals[3 * i] = n.x;
      normals[3 * i + 1] = n.y;
      normals[3 * i + 2] = n.z;
    }
  }
  return sum;
}

double EigenFitAll(const Input &s, double *normals)
{
  double sum = 0.0;
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
  for (int i = 0; i < kSets; ++i)
  {
    const Eigen::Vector3d *p = s.eigen.data() + s.offsets[i];
    const int m = s.offsets[i + 1] - s.offsets[i];
    Eigen::Vector3d c = Eigen::Vector3d::Zero();
    for (int k = 0; k < m; ++k)
      c += p[k];
    c /= m;
    double xx = 0, xy = 0, yy = 0, xz = 0, yz = 0, zz = 0;
    for (int k = 0; k < m; ++k)
    {
      const Eigen::Vector3d d = p[k] - c;
      xx += d.x() * d.x();
      xy += d.x() * d.y();
      yy += d.y() * d.y();
      xz += d.x() * d.z();
      yz += d.y() * d.z();
      zz += d.z() * d.z();
    }
    Eigen::Matrix3d a;
    a << xx, xy, xz, xy, yy, yz, xz, yz, zz;
    solver.compute(a);
    const Eigen::Vector3d n = solver.eigenvectors().col(0);
    sum += n.x() + n.y() + n.z() + c.x() + c.y() + c.z();
    if (normals)
    {
      normals[3 * i] = n.x();
      normals[3 * i + 1] = n.y();
      normals[3 * i + 2] = n.z();
    }
  }
  return sum;
}

const CgalPlaneFits &Cgal()
{
  static const CgalPlaneFits c(Sets().xyz.data(), Sets().offsets.data(), kSets);
  return c;
}

/// Largest angle in degrees between the normals of a and b, taken up to sign.
double LargestAngle(const std::vector<double> &a, const std::vector<double> &b)
{
  double worst = 0.0;
  for (int i = 0; i < kSets; ++i)
  {
    const RKMMathVector u(a[3 * i], a[3 * i + 1], a[3 * i + 2]), v(b[3 * i], b[3 * i + 1], b[3 * i + 2]);
    const double angle = u.GetAngleTo(v);
    worst = std::fmax(worst, std::fmin(angle, RKMPI - angle));
  }
  return worst * 180.0 / RKMPI;
}

const char *const kMethods[] = {"Ours", "Eigen", "CGAL"};

void Run(benchmark::State &state, int method)
{
  const Input &s = Sets();
  for (auto _ : state)
  {
    bool failed = false;
    const double sum =
        method == 0 ? OursFitAll(s, nullptr, failed) : (method == 1 ? EigenFitAll(s, nullptr) : Cgal().FitAll(nullptr));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSets);
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run> &runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    // With --benchmark_repetitions the median is kept, otherwise the single run.
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Iteration && !m_median.count(r.run_name.function_name))
        m_ns[r.run_name.function_name] = r.GetAdjustedCPUTime() / kSets;
      else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
      {
        m_median.insert(r.run_name.function_name);
        m_ns[r.run_name.function_name] = r.GetAdjustedCPUTime() / kSets;
      }
  }
  void Finalize() override
  {
    ConsoleReporter::Finalize();
    auto ns = [&](const char *m)
    {
      auto it = m_ns.find(std::string("FitPlane/") + m);
      return it == m_ns.end() ? std::nan("") : it->second;
    };
    std::printf("\nns per fit: ours %.1f  Eigen %.1f  CGAL %.1f  | Eigen/ours %.2f  CGAL/ours %.2f "
                "(above 1: ours faster)\n",
                ns("Ours"), ns("Eigen"), ns("CGAL"), ns("Eigen") / ns("Ours"), ns("CGAL") / ns("Ours"));
  }

private:
  std::map<std::string, double> m_ns;
  std::set<std::string> m_median;
};
} // namespace

int main(int argc, char **argv)
{
  const Input &s = Sets();
  std::vector<double> ours(3 * kSets), eigen(3 * kSets), cgal(3 * kSets);
  bool failed = false;
  OursFitAll(s, ours.data(), failed);
  if (failed)
  {
    std::fprintf(stderr, "a fit failed\n");
    return 1;
  }
  EigenFitAll(s, eigen.data());
  Cgal().FitAll(cgal.data());
  std::printf("%d sets, %d points; largest angle between the normals, degrees: ours-Eigen %.3g  ours-CGAL %.3g\n",
              kSets, s.offsets.back(), LargestAngle(ours, eigen), LargestAngle(ours, cgal));
  for (int m = 0; m < 3; ++m)
    benchmark::RegisterBenchmark((std::string("FitPlane/") + kMethods[m]).c_str(),
                                 [m](benchmark::State &st) { Run(st, m); });
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
