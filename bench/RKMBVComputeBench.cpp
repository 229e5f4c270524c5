// Building blocks of bounding volume computation, ours against Eigen's on the same inputs in one run.
//
// Eigen-solver: RKMMath3x3SymMatrix::EigenVectors against SelfAdjointEigenSolver<Matrix3d>::compute
// (tridiagonal QR) and ::computeDirect (closed form), on kMatrices random symmetric matrices with
// entries uniform in [-1, 1] (fixed seed), walked in turn. Before timing, each method's largest
// residual |A·v − λ·v| / |A|₂ and largest |vᵢ·vⱼ − δᵢⱼ| over the set are printed in units of
// ε = 2⁻⁵² (computed in long double), so that the times compare equal accuracy. Prints ns per call and,
// at the end, Eigen's time over ours.
//
// usage: rkm_bench_bvcompute [benchmark options]

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "RKMMath3x3SymMatrix.h"
#include "RKMMathVector.h"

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

// Collects ns per call and prints each peer's time over ours at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run> &runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Iteration)
        m_ns[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override
  {
    ConsoleReporter::Finalize();
    const EigenInputs &in = EigenSet();
    double ns[3];
    for (int m = 0; m < 3; ++m)
    {
      const auto it = m_ns.find(EigenBenchName(static_cast<EigenMethod>(m)));
      ns[m] = it == m_ns.end() ? std::nan("") : it->second / static_cast<double>(in.ours.size());
    }
    if (std::isnan(ns[0]) && std::isnan(ns[1]) && std::isnan(ns[2]))
      return;
    std::printf("\neigen-solver: ns per call, largest residual (eps·|A|), largest orthonormality error (eps), "
                "time / our time (above 1: ours faster)\n");
    std::printf("  %-14s %9s %9s %9s %9s\n", "method", "ns", "residual", "orthon.", "vs ours");
    for (int m = 0; m < 3; ++m)
      std::printf("  %-14s %9.1f %9.2f %9.2f %9.2f\n", kEigenMethodNames[m], ns[m], in.accuracy[m].residual,
                  in.accuracy[m].orthonormality, ns[m] / ns[0]);
  }

private:
  std::map<std::string, double> m_ns;
};
} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  RegisterEigen();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
