// Cubic B-splines: evaluation of the point and first derivative at 10^6 random parameters on curves of
// 10, 10^3 and 10^5 spans and on a surface of 50 × 50 patches, and interpolation through 10^3 to 10^5
// points at our Greville parameters. Peers on the same control points, knots and parameters: Eigen's
// Spline (curves) and, where installed, OpenCASCADE's GeomAdaptor_Curve / GeomAdaptor_Surface::D1 and
// GeomAPI_Interpolate (whose knots differ from ours; both curves pass through the same points at the
// same parameters).
#include "RKMPolyMathCubicBSplineCurve.h"
#include "RKMPolyMathCubicBSplineSurface.h"

#include "RKMMathPoint.h"

#include <benchmark/benchmark.h>
#include <unsupported/Eigen/Splines>

#ifdef RKM_BENCH_WITH_OCCT
#include <GeomAPI_Interpolate.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
// Each curve and surface benchmark evaluates this many parameters per iteration, and
// SetItemsProcessed multiplies by it, so rates are per evaluation.
constexpr int kEvaluations = 1000000;

// Knots with steps in [0.5, 1.5], control points (or data) on a noisy helix, parameters uniform over
// the knots' range: all from fixed seeds.
std::vector<double> Knots(long count, unsigned seed)
{
  // Yields count strictly increasing knots from 0; a count of 0 or 1 still yields the single knot
  // 0, since the vector starts non-empty.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> step(0.5, 1.5);
  std::vector<double> knots{0.0};
  while (static_cast<long>(knots.size()) < count)
    knots.push_back(knots.back() + step(rng));
  return knots;
}

std::vector<double> Points(long count, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> noise(-0.2, 0.2);
  std::vector<double> points;
  for (long i = 0; i < count; ++i)
  {
    const double a = 0.3 * static_cast<double>(i);
    points.insert(points.end(), {std::cos(a) + noise(rng), std::sin(a) + noise(rng), 0.05 * a + noise(rng)});
  }
  return points;
}

// Always kEvaluations values whatever the range, so every case times the same number of
// evaluations.
std::vector<double> Parameters(double low, double high, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> t(low, high);
  std::vector<double> ts(kEvaluations);
  for (double &x : ts)
    x = t(rng);
  return ts;
}

// Greville parameter of control point i for n control points over n − 2 distinct knots; clamping
// indices to [0, n − 3] acts like repeated end knots, so i = 0 gives the first knot, i = n − 1 the
// last, and with knots 0, 1, 2.5 (n = 5) i = 1 gives (0 + 0 + 1) / 3.
double Greville(const std::vector<double> &knots, long n, long i)
{
  auto knot = [&](long k) { return knots[static_cast<size_t>(std::min(std::max(k, 0L), n - 3))]; };
  return (knot(i - 2) + knot(i - 1) + knot(i)) / 3.0;
}

// One curve case: spans, control points, knots and parameters.
struct CurveCase
{
  // Control point count, spans + 3 for a cubic, against spans + 1 knots.
  long n;
  std::vector<double> knots, points, ts;
  // Members initialize in declaration order, and ts reads knots, so knots must stay declared
  // before ts.
  explicit CurveCase(long spans)
      : n(spans + 3), knots(Knots(spans + 1, 11)), points(Points(spans + 3, 12)),
        ts(Parameters(knots.front(), knots.back(), 13))
  {
  }
};

const CurveCase &Curve(long spans)
{
  // All three cases are built together on the first call, whichever span count is asked for.
  static const CurveCase c10(10), c1000(1000), c100000(100000);
  // Any span count other than 10 or 1000 gets the 10^5 case, so Spans must list only these three.
  return spans == 10 ? c10 : spans == 1000 ? c1000 : c100000;
}

void BM_CurveD1_Ours(benchmark::State &state)
{
  const CurveCase &c = Curve(state.range(0));
  const RKMPolyMathCubicBSplineCurve curve(c.n, c.points.data(), c.knots.data(), 0);
  for (auto _ : state)
  {
    double sum = 0;
    for (double t : c.ts)
    {
      RKMMathPoint p;
      double d[3];
      curve.EvalFirstDeriv(t, p, d);
      // One point coordinate and one derivative component go into sum, handed to DoNotOptimize so
      // the evaluations are kept; the Eigen and OCCT loops add the same components.
      sum += p.x + d[1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}

void BM_CurveD1_Eigen(benchmark::State &state)
{
  using Spline = Eigen::Spline<double, 3, 3>;
  const CurveCase &c = Curve(state.range(0));
  // Eigen takes the full knot vector, n + 4 entries with each end knot four times: with 10 spans
  // (n = 13) entries 0–3 are knots[0], 4–12 knots[1..9] and 13–16 knots[10].
  Spline::KnotVectorType full(c.n + 4);
  for (long i = 0; i < c.n + 4; ++i)
    full(i) = c.knots[static_cast<size_t>(std::min(std::max(i - 3, 0L), c.n - 3))];
  // One column per control point, one row per coordinate.
  Spline::ControlPointVectorType control(3, c.n);
  for (long i = 0; i < c.n; ++i)
    for (int k = 0; k < 3; ++k)
      control(k, i) = c.points[static_cast<size_t>(3 * i + k)];
  const Spline spline(full, control);
  for (auto _ : state)
  {
    double sum = 0;
    for (double t : c.ts)
    {
      // Column 0 holds the point and column 1 the first derivative, so d(0, 0) and d(1, 1) match
      // p.x and d[1] of ours.
      const auto d = spline.derivatives(t, 1);
      sum += d(0, 0) + d(1, 1);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}

// The surface: 53 × 53 control points, 50 × 50 patches, 10^6 parameter pairs.
struct SurfaceCase
{
  // 51 knots give 50 spans and 53 control points each way; BM_SurfaceD1_OCCT reads point (i, j) at
  // 3·(j·nu + i), u fastest.
  long nu = 53, nv = 53;
  std::vector<double> uKnots = Knots(51, 21), vKnots = Knots(51, 22), points = Points(53 * 53, 23);
  // Default member initializers run in declaration order, so uKnots and vKnots are already filled
  // here.
  std::vector<double> us = Parameters(uKnots.front(), uKnots.back(), 24);
  std::vector<double> vs = Parameters(vKnots.front(), vKnots.back(), 25);
};

const SurfaceCase &Surface()
{
  static const SurfaceCase s;
  return s;
}

void BM_SurfaceD1_Ours(benchmark::State &state)
{
  const SurfaceCase &c = Surface();
  const RKMPolyMathCubicBSplineSurface surface(c.nu, c.nv, c.points.data(), c.uKnots.data(), c.vKnots.data(), 0);
  for (auto _ : state)
  {
    double sum = 0;
    for (int k = 0; k < kEvaluations; ++k)
    {
      RKMMathPoint p;
      double du[3], dv[3];
      surface.NewEvalUpToFirstDeriv(c.us[static_cast<size_t>(k)], c.vs[static_cast<size_t>(k)], p, du, dv);
      sum += p.x + du[1] + dv[2];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}

// Interpolation data: points on the noisy helix.
struct InterpolationCase
{
  long n;
  std::vector<double> knots, points;
  // count points need count − 2 knots, count − 3 spans, the same relation as CurveCase.
  explicit InterpolationCase(long count) : n(count), knots(Knots(count - 2, 31)), points(Points(count, 32)) {}
};

const InterpolationCase &Interpolation(long n)
{
  static const InterpolationCase i1(1000), i2(10000), i3(100000);
  // Other counts get the 10^5 case; Counts lists only these three.
  return n == 1000 ? i1 : n == 10000 ? i2 : i3;
}

void BM_Interpolate_Ours(benchmark::State &state)
{
  const InterpolationCase &c = Interpolation(state.range(0));
  for (auto _ : state)
  {
    // The build itself is what is timed, redone each iteration; GetPolynomials goes to
    // DoNotOptimize only so the build is kept.
    const RKMPolyMathCubicBSplineCurve curve(c.n, c.points.data(), c.knots.data(), 1);
    benchmark::DoNotOptimize(curve.GetPolynomials());
  }
  state.SetItemsProcessed(state.iterations() * c.n);
  // Not timed: the curve meets every point at its Greville parameter.
  const RKMPolyMathCubicBSplineCurve curve(c.n, c.points.data(), c.knots.data(), 1);
  double worst = 0;
  for (long i = 0; i < c.n; ++i)
  {
    RKMMathPoint p;
    // Only the x coordinate is compared; the largest gap becomes the max_error counter.
    curve.Evaluate(Greville(c.knots, c.n, i), p);
    worst = std::max(worst, std::fabs(p.x - c.points[static_cast<size_t>(3 * i)]));
  }
  state.counters["max_error"] = worst;
}

#ifdef RKM_BENCH_WITH_OCCT
Handle(Geom_BSplineCurve) OcctCurve(const std::vector<double> &knots, const std::vector<double> &points, long n)
{
  // These OCCT arrays are indexed from 1, hence i + 1.
  TColgp_Array1OfPnt poles(1, static_cast<int>(n));
  for (long i = 0; i < n; ++i)
    poles.SetValue(static_cast<int>(i + 1), gp_Pnt(points[3 * i], points[3 * i + 1], points[3 * i + 2]));
  const int count = static_cast<int>(knots.size());
  TColStd_Array1OfReal k(1, count);
  TColStd_Array1OfInteger mults(1, count);
  for (int i = 0; i < count; ++i)
  {
    k.SetValue(i + 1, knots[static_cast<size_t>(i)]);
    // End multiplicity 4 clamps the curve like Eigen's repeated knots; multiplicities sum to count
    // + 6 = n + 4, poles + degree + 1: n = 13 gives 11 knots summing to 17.
    mults.SetValue(i + 1, i == 0 || i == count - 1 ? 4 : 1);
  }
  return new Geom_BSplineCurve(poles, k, mults, 3);
}

void BM_CurveD1_OCCT(benchmark::State &state)
{
  const CurveCase &c = Curve(state.range(0));
  const GeomAdaptor_Curve adaptor(OcctCurve(c.knots, c.points, c.n));
  for (auto _ : state)
  {
    double sum = 0;
    for (double t : c.ts)
    {
      gp_Pnt p;
      gp_Vec v;
      adaptor.D1(t, p, v);
      sum += p.X() + v.Y();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}

void BM_SurfaceD1_OCCT(benchmark::State &state)
{
  const SurfaceCase &c = Surface();
  TColgp_Array2OfPnt poles(1, static_cast<int>(c.nu), 1, static_cast<int>(c.nv));
  for (long j = 0; j < c.nv; ++j)
    for (long i = 0; i < c.nu; ++i)
    {
      // Pole (i + 1, j + 1) takes the point at 3·(j·nu + i), reading the flat array with u
      // fastest.
      const double *p = &c.points[static_cast<size_t>(3 * (j * c.nu + i))];
      poles.SetValue(static_cast<int>(i + 1), static_cast<int>(j + 1), gp_Pnt(p[0], p[1], p[2]));
    }
  auto arrays = [](const std::vector<double> &knots, TColStd_Array1OfReal &k, TColStd_Array1OfInteger &m)
  {
    const int count = static_cast<int>(knots.size());
    // Resized without copying, as every entry is overwritten next; the 1 × 1 arrays below exist
    // only to be resized here.
    k.Resize(1, count, false);
    m.Resize(1, count, false);
    for (int i = 0; i < count; ++i)
    {
      k.SetValue(i + 1, knots[static_cast<size_t>(i)]);
      m.SetValue(i + 1, i == 0 || i == count - 1 ? 4 : 1);
    }
  };
  TColStd_Array1OfReal uk(1, 1), vk(1, 1);
  TColStd_Array1OfInteger um(1, 1), vm(1, 1);
  arrays(c.uKnots, uk, um);
  arrays(c.vKnots, vk, vm);
  const GeomAdaptor_Surface adaptor(new Geom_BSplineSurface(poles, uk, vk, um, vm, 3, 3));
  for (auto _ : state)
  {
    double sum = 0;
    for (int k = 0; k < kEvaluations; ++k)
    {
      gp_Pnt p;
      gp_Vec du, dv;
      adaptor.D1(c.us[static_cast<size_t>(k)], c.vs[static_cast<size_t>(k)], p, du, dv);
      sum += p.X() + du.Y() + dv.Z();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}

void BM_Interpolate_OCCT(benchmark::State &state)
{
  const InterpolationCase &c = Interpolation(state.range(0));
  const int n = static_cast<int>(c.n);
  Handle(TColgp_HArray1OfPnt) points = new TColgp_HArray1OfPnt(1, n);
  Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, n);
  for (int i = 0; i < n; ++i)
  {
    const double *p = &c.points[static_cast<size_t>(3 * i)];
    points->SetValue(i + 1, gp_Pnt(p[0], p[1], p[2]));
    // Pinning the data to our Greville parameters makes both interpolants meet the same points at
    // the same parameters.
    params->SetValue(i + 1, Greville(c.knots, c.n, i));
  }
  // Any failed iteration marks the run skipped once timing ends, keeping the check out of the
  // loop's cost.
  bool done = true;
  for (auto _ : state)
  {
    // Standard_False requests a non-periodic curve; 1e-9 is the tolerance passed to OCCT.
    GeomAPI_Interpolate interpolate(points, params, Standard_False, 1e-9);
    interpolate.Perform();
    done = done && interpolate.IsDone();
    benchmark::DoNotOptimize(interpolate.Curve().get());
  }
  state.SetItemsProcessed(state.iterations() * c.n);
  if (!done)
    state.SkipWithError("the interpolation failed");
}
#endif

// These arguments must remain the keys Curve and Interpolation recognise; milliseconds suit
// iterations of 10^6 evaluations or a full interpolation.
void Spans(benchmark::internal::Benchmark *b) { b->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond); }
void Counts(benchmark::internal::Benchmark *b) { b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }
} // namespace

BENCHMARK(BM_CurveD1_Ours)->Apply(Spans);
BENCHMARK(BM_CurveD1_Eigen)->Apply(Spans);
BENCHMARK(BM_SurfaceD1_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Interpolate_Ours)->Apply(Counts);
#ifdef RKM_BENCH_WITH_OCCT
BENCHMARK(BM_CurveD1_OCCT)->Apply(Spans);
BENCHMARK(BM_SurfaceD1_OCCT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Interpolate_OCCT)->Apply(Counts);
#endif

BENCHMARK_MAIN();
