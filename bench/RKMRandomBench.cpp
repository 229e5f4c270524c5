// Uniform doubles and normal variates: the library's generators against the standard library's engines
// and distributions and, where installed, GSL's, in the same run.
//
// Uniform: one iteration draws 10^7 doubles and sums them, from each of our sources through the
// RKMPolyUniformRandomGenerator facade (DoubleRand, in [0, 1]); from std::mt19937_64 and
// std::minstd_rand through std::uniform_real_distribution<double>(0, 1); and from GSL's gsl_rng_uniform
// on gsl_rng_mt19937 and gsl_rng_taus2 (in [0, 1)), seeded by gsl_rng_set.
//
// Normal: one iteration draws 10^7 variates of mean 1 and deviation 2: ours by each method over the
// linear congruential source (every call also takes its two discarded uniform draws); the standard
// library's std::normal_distribution over std::mt19937_64 (the polar method, caching its second value);
// GSL's 1 + gsl_ran_gaussian (polar), gsl_ran_gaussian_ratio_method and gsl_ran_gaussian_ziggurat on
// gsl_rng_mt19937. The ratios at the end are ours over each peer, in CPU time (the machine is shared;
// the medians with --benchmark_repetitions).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#ifdef RKM_BENCH_WITH_GSL
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#endif

#include "RKMPolyNormalRandomGenerator.h"
#include "RKMPolyUniformRandomGenerator.h"

namespace
{
constexpr int kDraws = 10000000;
constexpr unsigned int kSeed = 4357;
constexpr double kMu = 1.0, kSigma = 2.0;

template <class Draw>
void Loop(benchmark::State &state, Draw draw)
{
  for (auto _ : state)
  {
    double sum = 0.0;
    for (int i = 0; i < kDraws; ++i)
      sum += draw();
    benchmark::DoNotOptimize(sum);
  }
}

void BM_UniformOurs(benchmark::State &state)
{
  RKMPolyUniformRandomGenerator g(kSeed, static_cast<RKMPolyUniformRandomGenerator::Type>(state.range(0)));
  Loop(state, [&] { return g.DoubleRand(); });
}

template <class Engine>
void BM_UniformStd(benchmark::State &state)
{
  Engine e(kSeed);
  std::uniform_real_distribution<double> d(0.0, 1.0);
  Loop(state, [&] { return d(e); });
}

void BM_NormalOurs(benchmark::State &state)
{
  RKMPolyUniformRandomGenerator u(kSeed, RKMPolyUniformRandomGenerator::TypeLCG);
  RKMPolyNormalRandomGenerator g(kMu, kSigma, u, static_cast<RKMPolyNormalRandomGenerator::Type>(state.range(0)));
  Loop(state, [&] { return g.Rand(); });
}

void BM_NormalStd(benchmark::State &state)
{
  std::mt19937_64 e(kSeed);
  std::normal_distribution<double> d(kMu, kSigma);
  Loop(state, [&] { return d(e); });
}

#ifdef RKM_BENCH_WITH_GSL
struct GslRng
{
  gsl_rng *r;
  explicit GslRng(const gsl_rng_type *type) : r(gsl_rng_alloc(type)) { gsl_rng_set(r, kSeed); }
  ~GslRng() { gsl_rng_free(r); }
};

void BM_UniformGslMT(benchmark::State &state)
{
  GslRng g(gsl_rng_mt19937);
  Loop(state, [&] { return gsl_rng_uniform(g.r); });
}

void BM_UniformGslTaus2(benchmark::State &state)
{
  GslRng g(gsl_rng_taus2);
  Loop(state, [&] { return gsl_rng_uniform(g.r); });
}

void BM_NormalGslPolar(benchmark::State &state)
{
  GslRng g(gsl_rng_mt19937);
  Loop(state, [&] { return kMu + gsl_ran_gaussian(g.r, kSigma); });
}

void BM_NormalGslRatio(benchmark::State &state)
{
  GslRng g(gsl_rng_mt19937);
  Loop(state, [&] { return kMu + gsl_ran_gaussian_ratio_method(g.r, kSigma); });
}

void BM_NormalGslZiggurat(benchmark::State &state)
{
  GslRng g(gsl_rng_mt19937);
  Loop(state, [&] { return kMu + gsl_ran_gaussian_ziggurat(g.r, kSigma); });
}
#endif

// Keeps the CPU time of every repetition; the ratios use the medians.
struct Collector : benchmark::ConsoleReporter
{
  std::map<std::string, double> cpu;
  std::map<std::string, std::vector<double>> runs;
  void ReportRuns(const std::vector<Run> &report) override
  {
    for (const Run &r : report)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
      {
        std::vector<double> &t = runs[r.benchmark_name()];
        t.push_back(r.GetAdjustedCPUTime());
        std::sort(t.begin(), t.end());
        cpu[r.benchmark_name()] = t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
      }
    ConsoleReporter::ReportRuns(report);
  }
  void Ratios(const char *title, const std::vector<std::string> &ours, const std::vector<std::string> &peers)
  {
    std::printf("\n%s: ours / peer, CPU time (below 1: ours faster)\n%-24s", title, "");
    for (const std::string &p : peers)
      std::printf(" %14.14s", p.c_str() + 3);
    std::printf("\n");
    for (const std::string &o : ours)
    {
      if (!cpu.count(o))
        continue;
      std::printf("%-24s", o.c_str() + 3);
      for (const std::string &p : peers)
        if (cpu.count(p))
          std::printf(" %14.3f", cpu[o] / cpu[p]);
        else
          std::printf(" %14s", "-");
      std::printf("\n");
    }
  }
};
} // namespace

// Arguments: the source type (2 standard, 3 linear congruential, 4 minimal standard) and the normal
// method (0 polar, 1 Box–Muller, 2 ratio of uniforms).
BENCHMARK(BM_UniformOurs)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_UniformStd, std::mt19937_64)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_UniformStd, std::minstd_rand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalOurs)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalStd)->Unit(benchmark::kMillisecond);
#ifdef RKM_BENCH_WITH_GSL
BENCHMARK(BM_UniformGslMT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniformGslTaus2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalGslPolar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalGslRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalGslZiggurat)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Ratios("uniform doubles", {"BM_UniformOurs/2", "BM_UniformOurs/3", "BM_UniformOurs/4"},
                  {"BM_UniformStd<std::mt19937_64>", "BM_UniformStd<std::minstd_rand>", "BM_UniformGslMT",
                   "BM_UniformGslTaus2"});
  reporter.Ratios("normals", {"BM_NormalOurs/0", "BM_NormalOurs/1", "BM_NormalOurs/2"},
                  {"BM_NormalStd", "BM_NormalGslPolar", "BM_NormalGslRatio", "BM_NormalGslZiggurat"});
  benchmark::Shutdown();
  return 0;
}
