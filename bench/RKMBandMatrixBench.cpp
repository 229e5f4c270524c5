// Banded symmetric positive-definite solves: RKMPolyMathNxNBandSymMatrix against LAPACK's dpbtrf and
// dpbtrs on the same matrix and right-hand sides in the same run.
//
// Input: N = 10^4, 10^5, 10^6, band width 4 (the matrices of cubic interpolation), fixed-seed random
// off-diagonal coefficients in [−1, 1] and a diagonal that dominates its row; three right-hand sides.
// LAPACK's band storage (column-major, AB(1 + i − j, j) = A(i, j), ldab = 4) is converted from ours
// before anything is timed.
//
// Ours: SolveCholesky with three right-hand sides, which factors once into a separate matrix and runs
// both substitutions for the three together. LAPACK: dpbtrf('L', n, 3, ab, 4), then dpbtrs('L', n, 3,
// 3, ab, 4, b, n). LAPACK factors in place, so its matrix is restored before each iteration, and the
// right-hand sides of both are, with the timer paused. Before timing, the largest difference between
// the two solutions, relative to the largest entry, is printed. The ratios at the end are ours over
// LAPACK's, in CPU time (the machine is shared; the medians with --benchmark_repetitions).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "RKMPolyMathNxNBandSymMatrix.h"

extern "C" {
void dpbtrf_(const char *uplo, const int *n, const int *kd, double *ab, const int *ldab, int *info);
void dpbtrs_(const char *uplo, const int *n, const int *kd, const int *nrhs, const double *ab, const int *ldab,
             double *b, const int *ldb, int *info);
}

namespace
{
constexpr long kBand = 4;
constexpr int kRhs = 3;

struct Problem
{
  long n;
  RKMPolyMathNxNBandSymMatrix a;
  std::vector<double> ab;  // LAPACK's lower band storage
  std::vector<double> rhs; // kRhs right-hand sides, n each

  explicit Problem(long size) : n(size), a(size, kBand), ab(static_cast<size_t>(kBand * size)), rhs(kRhs * size)
  {
    std::mt19937_64 rng(1234 + size);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (long i = 0; i < n; ++i)
    {
      for (long j = std::max(0L, i - kBand + 1); j < i; ++j)
        a.SetCoef(i, j, u(rng));
      a.SetCoef(i, i, 2.0 * kBand + u(rng));
    }
    for (long j = 0; j < n; ++j)
      for (long i = j; i < std::min(n, j + kBand); ++i)
        ab[j * kBand + (i - j)] = a.GetCoef(i, j);
    for (double &v : rhs)
      v = u(rng);
  }
};

Problem &Get(long n)
{
  static std::map<long, Problem> problems;
  auto it = problems.find(n);
  if (it == problems.end())
    it = problems.emplace(n, Problem(n)).first;
  return it->second;
}

void BM_Ours(benchmark::State &state)
{
  Problem &p = Get(state.range(0));
  RKMPolyMathNxNBandSymMatrix factor(p.n, kBand);
  std::vector<double> x(p.rhs.size());
  for (auto _ : state)
  {
    state.PauseTiming();
    std::memcpy(x.data(), p.rhs.data(), x.size() * sizeof(double));
    state.ResumeTiming();
    if (p.a.SolveCholesky(x.data(), kRhs, nullptr, &factor) != S_OK)
      state.SkipWithError("not positive definite");
    benchmark::DoNotOptimize(x.data());
  }
}

void BM_Lapack(benchmark::State &state)
{
  Problem &p = Get(state.range(0));
  std::vector<double> ab(p.ab.size()), x(p.rhs.size());
  const int n = static_cast<int>(p.n), kd = kBand - 1, ldab = kBand, nrhs = kRhs;
  for (auto _ : state)
  {
    state.PauseTiming();
    std::memcpy(ab.data(), p.ab.data(), ab.size() * sizeof(double));
    std::memcpy(x.data(), p.rhs.data(), x.size() * sizeof(double));
    state.ResumeTiming();
    int info = 0;
    dpbtrf_("L", &n, &kd, ab.data(), &ldab, &info);
    dpbtrs_("L", &n, &kd, &nrhs, ab.data(), &ldab, x.data(), &n, &info);
    if (info != 0)
      state.SkipWithError("LAPACK failed");
    benchmark::DoNotOptimize(x.data());
  }
}

void CheckAgreement()
{
  for (long n : {10000L, 100000L, 1000000L})
  {
    Problem &p = Get(n);
    RKMPolyMathNxNBandSymMatrix factor(n, kBand);
    std::vector<double> ours = p.rhs, lapack = p.rhs, ab = p.ab;
    const int ni = static_cast<int>(n), kd = kBand - 1, ldab = kBand, nrhs = kRhs;
    int info = 0;
    dpbtrf_("L", &ni, &kd, ab.data(), &ldab, &info);
    dpbtrs_("L", &ni, &kd, &nrhs, ab.data(), &ldab, lapack.data(), &ni, &info);
    const HRESULT hr = p.a.SolveCholesky(ours.data(), kRhs, nullptr, &factor);
    double diff = 0.0, top = 0.0;
    for (size_t i = 0; i < ours.size(); ++i)
    {
      diff = std::max(diff, std::fabs(ours[i] - lapack[i]));
      top = std::max(top, std::fabs(lapack[i]));
    }
    std::printf("N = %ld: ours %s, LAPACK info %d, largest difference %.2e of the largest entry\n", n,
                hr == S_OK ? "S_OK" : "failed", info, diff / top);
  }
}

// Keeps the CPU time of every repetition; the ratios use the medians.
struct Collector : benchmark::ConsoleReporter
{
  std::map<long, double> ours, lapack;
  std::map<long, std::vector<double>> oursRuns, lapackRuns;
  void ReportRuns(const std::vector<Run> &runs) override
  {
    for (const Run &r : runs)
    {
      if (r.error_occurred || r.run_type != Run::RT_Iteration)
        continue;
      const std::string name = r.benchmark_name();
      const long n = std::stol(name.substr(name.find('/') + 1));
      std::vector<double> &t = (name.rfind("BM_Ours", 0) == 0 ? oursRuns : lapackRuns)[n];
      t.push_back(r.GetAdjustedCPUTime());
      std::sort(t.begin(), t.end());
      (name.rfind("BM_Ours", 0) == 0 ? ours : lapack)[n] =
          t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
} // namespace

BENCHMARK(BM_Ours)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lapack)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  CheckAgreement();
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nours / LAPACK, CPU time (below 1: ours faster)\n");
  for (const auto &[n, t] : reporter.ours)
    if (reporter.lapack.count(n))
      std::printf("  N = %-8ld %.3f\n", n, t / reporter.lapack[n]);
  benchmark::Shutdown();
  return 0;
}
