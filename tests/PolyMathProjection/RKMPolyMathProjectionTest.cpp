// Projection onto curves, quad surfaces and triangle surfaces against a brute-force oracle: dense
// sampling of the parameter domain refined by a pattern search on the distance. Starts are the best
// sample of a coarse grid; on every S_OK the answer must be a foot (the iteration's own test) in the
// domain, and where the oracle's foot lies inside the domain ours must be S_OK and as near.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "RKMMathLine.h"
#include "RKMMathPlane.h"
#include "RKMPolyMathCircleCurve.h"
#include "RKMPolyMathConeSurface.h"
#include "RKMPolyMathCubicBSplineCurve.h"
#include "RKMPolyMathCubicBSplineSurface.h"
#include "RKMPolyMathCubicBSplineSurfaceIsopar.h"
#include "RKMPolyMathCubicBezierCurve.h"
#include "RKMPolyMathCurveProjectOper.h"
#include "RKMPolyMathCylinderSurface.h"
#include "RKMPolyMathLineCurve.h"
#include "RKMPolyMathPNTriangleSurface.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathPolyLineCurve.h"
#include "RKMPolyMathQuadSurfaceProjectOper.h"
#include "RKMPolyMathSolidOfRevolutionSurface.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathTorusSurface.h"
#include "RKMPolyMathTriangleSideCurve.h"
#include "RKMPolyMathTriangleSurfaceProjectOper.h"
#include "RKMPolyMathTriangleSurfaceWithSupport.h"

namespace
{
using P = RKMMathPoint;
using V = RKMMathVector;
constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Uniform(std::mt19937_64 &g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }
V RandomVector(std::mt19937_64 &g, double s) { return V(Uniform(g, -s, s), Uniform(g, -s, s), Uniform(g, -s, s)); }

/// A parametric object for the oracle: its point at x, and its domain, [lo0, hi0] × [lo1, hi1], or
/// the triangle x0, x1 ≥ 0, x0 + x1 ≤ 1.
struct Shape
{
  std::function<P(const double *)> at;
  int dims;
  bool triangle;
  double lo[2], hi[2];

  bool Inside(const double *x, double margin) const
  {
    for (int k = 0; k < dims; ++k)
      if (!(x[k] >= lo[k] + margin && x[k] <= hi[k] - margin))
        return false;
    return !triangle || x[0] + x[1] <= 1.0 - margin;
  }
  /// The best of an n-per-side grid of the domain.
  void BestSample(const P &q, int n, double *best) const
  {
    double bestD = HUGE_VAL;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= (dims == 2 ? n : 0); ++j)
      {
        double x[2] = {lo[0] + (hi[0] - lo[0]) * i / n, dims == 2 ? lo[1] + (hi[1] - lo[1]) * j / n : 0.0};
        if (!Inside(x, 0.0))
          continue;
        const double d = q.SquareDistanceTo(at(x));
        if (d < bestD)
          bestD = d, best[0] = x[0], best[1] = x[1];
      }
  }
  /// The oracle's foot: the best dense sample, then a pattern search along the axes and the
  /// triangle's third side direction, halving the step down to 1e-14 of the domain.
  double Oracle(const P &q, double *x) const
  {
    BestSample(q, dims == 1 ? 4000 : 300, x);
    double d = q.SquareDistanceTo(at(x));
    const double dirs[3][2] = {{1, 0}, {0, 1}, {1, -1}};
    for (double step = (hi[0] - lo[0]) / 300; step > 1e-14 * (hi[0] - lo[0]);)
    {
      bool moved = false;
      for (int k = 0; k < (dims == 1 ? 1 : 3); ++k)
        for (double s : {step, -step})
        {
          double y[2] = {x[0] + s * dirs[k][0], x[1] + s * dirs[k][1]};
          if (!Inside(y, 0.0))
            continue;
          const double e = q.SquareDistanceTo(at(y));
          if (e < d)
            d = e, x[0] = y[0], x[1] = y[1], moved = true;
        }
      if (!moved)
        step *= 0.5;
    }
    return std::sqrt(d);
  }
};

/// Counts of one kind's trials.
struct Tally
{
  int trials = 0, failures = 0;
};

/// Our answer against the oracle's: a foot where S_OK, and as near where the oracle's foot is inside.
void Check(const Shape &shape, const P &q, HRESULT hr, const P &p, const double *x, bool isFoot, double tolerance,
           Tally &tally, const std::string &what)
{
  ++tally.trials;
  double ox[2] = {0, 0};
  const double oracle = shape.Oracle(q, ox);
  if (hr == S_OK)
  {
    EXPECT_TRUE(isFoot) << what << ": S_OK at a point that is not a foot";
    EXPECT_TRUE(shape.Inside(x, -1e-12) || (!shape.triangle && shape.dims == 2)) << what << ": outside the domain";
    EXPECT_NEAR(p.DistanceTo(shape.at(x)), 0.0, 1e-12) << what;
  }
  else
    ++tally.failures;
  if (shape.Inside(ox, 1e-3))
  {
    EXPECT_EQ(hr, S_OK) << what << ": the oracle's foot is inside";
    EXPECT_LE(q.DistanceTo(p), oracle + tolerance) << what;
  }
}

/// Orthogonality by the operators' own test, with room for the last step's rounding.
bool CurveFoot(const RKMPolyMathCurve &c, const P &q, double t)
{
  auto f = [&](double s)
  {
    P pt;
    double d[3];
    c.Evaluate(s, pt);
    c.EvaluateDerivative(s, d);
    return (q - pt) * V(d[0], d[1], d[2]);
  };
  const double df = (f(t + 1e-5) - f(t - 1e-5)) / 2e-5;
  return std::fabs(f(t)) < 10 * (1e-11 * (std::fabs(df) + 1) + 1e-15 * std::fabs(t));
}

bool SurfaceFoot(const std::function<void(double, double, P &, double *, double *)> &eval, const P &q,
                 const double *x)
{
  auto fg = [&](double u, double v, double *out)
  {
    P s;
    double du[3], dv[3];
    eval(u, v, s, du, dv);
    out[0] = (q - s) * V(du[0], du[1], du[2]);
    out[1] = (q - s) * V(dv[0], dv[1], dv[2]);
  };
  const double h = 0.004642;
  double c[2], a[2], b[2], slope = 0;
  fg(x[0], x[1], c);
  for (int k = 0; k < 2; ++k)
  {
    fg(x[0] + (k == 0 ? h : 0), x[1] + (k == 1 ? h : 0), a);
    fg(x[0] - (k == 0 ? h : 0), x[1] - (k == 1 ? h : 0), b);
    slope += (std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1])) / (2 * h);
  }
  return std::fabs(c[0]) + std::fabs(c[1]) < 10 * (1e-4 * (slope + 1) + 1e-7 * (std::fabs(x[0]) + std::fabs(x[1])));
}

RKMPolyMathCubicBSplineSurface RandomBSplineSurface(std::mt19937_64 &g)
{
  std::vector<double> points;
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 6; ++i)
      points.insert(points.end(), {0.4 * i + Uniform(g, -0.1, 0.1), 0.4 * j + Uniform(g, -0.1, 0.1), Uniform(g, -0.4, 0.4)});
  const double knots[4] = {0, 1.0 / 3, 2.0 / 3, 1};
  return RKMPolyMathCubicBSplineSurface(6, 6, points.data(), knots, knots, 0);
}

RKMPolyMathPNTriangleSurface RandomPN(std::mt19937_64 &g)
{
  const P corners[3] = {P(0, 0, 0) + RandomVector(g, 0.2), P(2, 0, 0) + RandomVector(g, 0.2),
                        P(0.8, 1.8, 0) + RandomVector(g, 0.2)};
  V normals[3];
  for (V &n : normals)
  {
    n = V(0, 0, 1) + RandomVector(g, 0.4);
    n.Normalize();
  }
  return RKMPolyMathPNTriangleSurface(corners, normals);
}
} // namespace

TEST(Projection, CurvesAgainstOracle)
{
  const std::uint64_t seed = 7401;
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 g(seed);
  Tally tally;
  for (int round = 0; round < 12; ++round)
  {
    P control[4];
    for (P &c : control)
      c = P(0, 0, 0) + RandomVector(g, 1.0);
    const RKMPolyMathCubicBezierCurve bezier(control);
    std::vector<double> points;
    for (int k = 0; k < 8; ++k)
      points.insert(points.end(), {0.5 * k, Uniform(g, -0.6, 0.6), Uniform(g, -0.6, 0.6)});
    const double knots[6] = {0, 0.2, 0.4, 0.6, 0.8, 1};
    const RKMPolyMathCubicBSplineCurve bspline(8, points.data(), knots, 0);
    const RKMPolyMathCubicBSplineSurface surface = RandomBSplineSurface(g);
    const RKMPolyMathCubicBSplineSurfaceIsopar isopar(&surface, round % 2, Uniform(g, 0.1, 0.9), 1);
    const RKMPolyMathPNTriangleSurface pn = RandomPN(g);
    const RKMPolyMathTriangleSideCurve side(pn, 1 + round % 3);
    const RKMPolyMathCurve *curves[] = {&bezier, &bspline, &isopar, &side};
    for (const RKMPolyMathCurve *curve : curves)
    {
      const Shape shape{[&](const double *x)
                        {
                          P p;
                          curve->Evaluate(x[0], p);
                          return p;
                        },
                        1, false, {0, 0}, {1, 0}};
      const RKMPolyMathCurveProjectOper oper(*curve);
      for (int trial = 0; trial < 10; ++trial)
      {
        const double tq = Uniform(g, 0, 1);
        const P q = shape.at(&tq) + RandomVector(g, 0.1);
        double x[2] = {0, 0};
        shape.BestSample(q, 32, x);
        P p;
        const HRESULT hr = oper.Project(q, p, x[0]);
        Check(shape, q, hr, p, x, CurveFoot(*curve, q, x[0]), 2e-9, tally,
              "curve kind " + std::to_string(curve->GetType()) + " round " + std::to_string(round));
      }
    }
  }
  std::printf("curves: %d of %d projections E_FAIL\n", tally.failures, tally.trials);
}

TEST(Projection, SurfacesAgainstOracle)
{
  const std::uint64_t seed = 7402;
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 g(seed);
  Tally tally;
  const P o(0.3, -0.2, 0.5);
  const V u(1, 0, 0), v(0, 1, 0), w(0, 0, 1);
  RKMPolyMathSphereSurface sphere(o, 1.5);
  sphere.SetBaseAxis(u, v, w);
  RKMPolyMathCylinderSurface cylinder(o, w, 1.0);
  cylinder.SetBaseAxis(u, v);
  RKMPolyMathConeSurface cone(o, w, 0.4);
  cone.SetBaseAxis(o + w * 2.0, u, v);
  RKMPolyMathTorusSurface torus(o, w, 2.0, 0.6);
  torus.SetBaseAxis(u, v);
  for (int round = 0; round < 6; ++round)
  {
    const RKMPolyMathCubicBSplineSurface bspline = RandomBSplineSurface(g);
    const RKMPolyMathPNTriangleSurface pn = RandomPN(g);
    const RKMPolyMathTriangleSurfaceWithSupport support(&cylinder, Uniform(g, 0.3, 1), Uniform(g, -1, 0),
                                                        Uniform(g, 2, 3), Uniform(g, -1, 0), Uniform(g, 1, 2),
                                                        Uniform(g, 0.5, 1));
    struct Quad
    {
      const RKMPolyMathQuadSurface *s;
      double lo[2], hi[2];
    } quads[] = {{&sphere, {0, -0.4 * kPi * 1.5}, {2 * kPi * 1.5, 0.4 * kPi * 1.5}},
                 {&cylinder, {0, -1}, {2 * kPi, 1}},
                 {&cone, {0, -1}, {2 * kPi, 2}},
                 {&torus, {0, 0}, {4 * kPi, 1.2 * kPi}},
                 {&bspline, {0, 0}, {1, 1}}};
    for (const Quad &quad : quads)
    {
      const Shape shape{[&](const double *x)
                        {
                          P p;
                          quad.s->Evaluate(x[0], x[1], p);
                          return p;
                        },
                        2, false, {quad.lo[0], quad.lo[1]}, {quad.hi[0], quad.hi[1]}};
      const RKMPolyMathQuadSurfaceProjectOper oper(*quad.s);
      for (int trial = 0; trial < 6; ++trial)
      {
        const double xq[2] = {Uniform(g, quad.lo[0], quad.hi[0]), Uniform(g, quad.lo[1], quad.hi[1])};
        const P q = shape.at(xq) + RandomVector(g, 0.15);
        double x[2] = {0, 0};
        shape.BestSample(q, 16, x);
        P p;
        const HRESULT hr = oper.Project(q, p, x[0], x[1]);
        const bool foot = SurfaceFoot([&](double a, double b, P &s, double *da, double *db)
                                      { quad.s->Evaluate(a, b, s), quad.s->EvaluatePartialDerivatives(a, b, da, db); },
                                      q, x);
        Check(shape, q, hr, p, x, foot, 1e-6 * 4, tally, "surface kind " + std::to_string(quad.s->GetType()));
      }
    }
    for (const RKMPolyMathTriangleSurface *tri : {static_cast<const RKMPolyMathTriangleSurface *>(&pn),
                                                  static_cast<const RKMPolyMathTriangleSurface *>(&support)})
    {
      const Shape shape{[&](const double *x)
                        {
                          P p;
                          tri->Evaluate(x[0], x[1], 1 - x[0] - x[1], p);
                          return p;
                        },
                        2, true, {0, 0}, {1, 1}};
      const RKMPolyMathTriangleSurfaceProjectOper oper(*tri);
      for (int trial = 0; trial < 10; ++trial)
      {
        const double a = Uniform(g, 0, 1), b = Uniform(g, 0, 1 - a), xq[2] = {a, b};
        const P q = shape.at(xq) + RandomVector(g, 0.15);
        double x[2] = {0, 0}, c = 0;
        shape.BestSample(q, 16, x);
        P p;
        const HRESULT hr = oper.Project(q, p, x[0], x[1], c);
        EXPECT_EQ(c, 1 - x[0] - x[1]);
        const bool foot = SurfaceFoot([&](double s, double t, P &pt, double *da, double *db)
                                      { tri->Evaluate(s, t, 1 - s - t, pt), tri->EvaluatePartialDerivatives(s, t, 1 - s - t, da, db); },
                                      q, x);
        Check(shape, q, hr, p, x, foot, 1e-6 * 3, tally, "triangle kind " + std::to_string(tri->GetType()));
      }
    }
  }
  std::printf("surfaces: %d of %d projections E_FAIL\n", tally.failures, tally.trials);
}

TEST(Projection, EdgeCases)
{
  const RKMPolyMathLineCurve line(P(0, 0, 0), P(2, 0, 0));
  const RKMPolyMathCurveProjectOper onLine(line);
  P p;
  double t = 0.3;
  EXPECT_EQ(onLine.Project(P(1.5, 1, 0), p, t), S_OK);
  EXPECT_DOUBLE_EQ(t, 0.75);
  // The foot beyond the end: the end, which is no zero of F.
  t = 0.5;
  EXPECT_EQ(onLine.Project(P(3, 1, 0), p, t), E_FAIL);
  EXPECT_EQ(t, 1.0);
  EXPECT_EQ(p, P(2, 0, 0));
  // A start that cannot be improved is kept.
  t = 1.0;
  p = P(9, 9, 9);
  EXPECT_EQ(onLine.Project(P(3, 1, 0), p, t), E_FAIL);
  EXPECT_EQ(t, 1.0);
  EXPECT_EQ(p, P(2, 0, 0));

  // A derivative below η stops at once: S_OK on a zero, E_FAIL elsewhere, the start kept.
  const RKMPolyMathLineCurve stub(P(0, 0, 0), P(0.01, 0, 0));
  const RKMPolyMathCurveProjectOper onStub(stub);
  t = 0.25;
  EXPECT_EQ(onStub.Project(P(10, 0, 0), p, t), E_FAIL);
  EXPECT_EQ(t, 0.25);
  const RKMPolyMathLineCurve point(P(1, 1, 1), P(1, 1, 1));
  t = 0.4;
  EXPECT_EQ(RKMPolyMathCurveProjectOper(point).Project(P(5, 0, 0), p, t), S_OK);
  EXPECT_EQ(t, 0.4);

  // The plane in closed form, whatever the start.
  const RKMPolyMathPlaneSurface plane(RKMMathPlane(P(1, 2, 3), V(0, 1, 0), V(0, 0, 1)));
  const RKMPolyMathQuadSurfaceProjectOper onPlane(plane);
  for (double start : {0.0, -1e30, 7.0})
  {
    double u = start, v = -start;
    EXPECT_EQ(onPlane.Project(P(-4, 5, 6), p, u, v), S_OK);
    EXPECT_EQ(p, P(1, 5, 6));
    EXPECT_EQ(u, 3.0);
    EXPECT_EQ(v, 3.0);
  }
  EXPECT_DOUBLE_EQ(RKMPolyMathQuadSurfaceProjectOper::GetDistanceToAxis(P(3, 4, 7), P(0, 0, 1), V(0, 0, 2)), 5.0);
  EXPECT_DOUBLE_EQ(RKMPolyMathTriangleSurfaceProjectOper::GetDistanceToAxis(P(3, 4, 7), P(0, 0, 1), V(0, 0, 2)), 5.0);
}

TEST(Projection, UnwrittenOrNonFiniteValuesFail)
{
  // The polyline writes no point: its buffers stay NaN and the answer is E_FAIL, the start kept.
  const P points[3] = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)};
  const RKMPolyMathPolyLineCurve polyline(points, 3);
  P p(7, 7, 7);
  double t = 0.5;
  EXPECT_EQ(RKMPolyMathCurveProjectOper(polyline).Project(P(0.5, 0.5, 0), p, t), E_FAIL);
  EXPECT_EQ(t, 0.5);
  // The solid of revolution gives neither a point nor partial derivatives alone.
  const RKMPolyMathLineCurve profile(P(1, 0, 0), P(1, 0, 1));
  const RKMPolyMathSolidOfRevolutionSurface solid(RKMMathLine(P(0, 0, 0), V(0, 0, 1)), &profile, 2 * kPi);
  double u = 1, v = 0.5;
  EXPECT_EQ(RKMPolyMathQuadSurfaceProjectOper(solid).Project(P(2, 0, 0.5), p, u, v), E_FAIL);
  EXPECT_EQ(u, 1.0);
  EXPECT_EQ(v, 0.5);
  // A support triangle without a support evaluates nothing.
  const RKMPolyMathTriangleSurfaceWithSupport bare;
  double a = 0.2, b = 0.3, c = 0;
  EXPECT_EQ(RKMPolyMathTriangleSurfaceProjectOper(bare).Project(P(0, 0, 1), p, a, b, c), E_FAIL);
  EXPECT_EQ(a, 0.2);
  EXPECT_EQ(b, 0.3);
  // A non-finite point or start fails at once, the outputs untouched.
  const RKMPolyMathLineCurve line(P(0, 0, 0), P(1, 0, 0));
  const RKMPolyMathCircleCurve circle(P(0, 0, 0), V(0, 0, 1), 1.0);
  for (const P &q : {P(kNaN, 0, 0), P(0, HUGE_VAL, 0)})
  {
    p = P(7, 7, 7);
    t = 0.5;
    EXPECT_EQ(RKMPolyMathCurveProjectOper(line).Project(q, p, t), E_FAIL);
    EXPECT_EQ(t, 0.5);
    EXPECT_EQ(p, P(7, 7, 7));
  }
  t = kNaN;
  EXPECT_EQ(RKMPolyMathCurveProjectOper(circle).Project(P(1, 1, 0), p, t), E_FAIL);
  u = kNaN;
  EXPECT_EQ(RKMPolyMathQuadSurfaceProjectOper(solid).Project(P(1, 1, 0), p, u, v), E_FAIL);
  const RKMPolyMathPNTriangleSurface zero;
  a = HUGE_VAL;
  EXPECT_EQ(RKMPolyMathTriangleSurfaceProjectOper(zero).Project(P(1, 1, 0), p, a, b, c), E_FAIL);
  EXPECT_EQ(p, P(7, 7, 7));
}

namespace
{
/// Opens the Jacobian to the test.
struct QuadProbe : RKMPolyMathQuadSurfaceProjectOper
{
  using RKMPolyMathQuadSurfaceProjectOper::RKMPolyMathQuadSurfaceProjectOper;
  using RKMPolyMathQuadSurfaceProjectOper::EvalFandG;
};
} // namespace

TEST(Projection, NearSingularStartDescends)
{
  // Q a tenth of the radius off a unit cylinder's axis, the start a quarter turn from the foot: there
  // det J = r·cos(θ − θQ) is below η while F = r·sin(θQ − θ) is no zero, a start the Newton
  // iteration alone gives up on. The descent must reach the foot at distance 1 − r.
  RKMPolyMathCylinderSurface cylinder(P(0, 0, 0), V(0, 0, 1), 1.0);
  cylinder.SetBaseAxis(V(1, 0, 0), V(0, 1, 0));
  const QuadProbe oper(cylinder);
  const double r = 0.1, thetaQ = 0.7;
  const P q(r * std::cos(thetaQ), r * std::sin(thetaQ), 0.3);
  double x[2] = {thetaQ + kPi / 2 - 0.002, -0.5}, f = 0, g = 0, j[4];
  ASSERT_TRUE(oper.EvalFandG(q, x, f, g, j));
  EXPECT_LT(std::fabs(j[0] * j[3] - j[1] * j[2]), oper.GetEta());
  P p;
  EXPECT_EQ(oper.Project(q, p, x[0], x[1]), S_OK);
  EXPECT_NEAR(q.DistanceTo(p), 1 - r, 1e-6);
  EXPECT_NEAR(x[0], thetaQ, 1e-3);
  EXPECT_TRUE(SurfaceFoot([&](double a, double b, P &s, double *da, double *db)
                          { cylinder.Evaluate(a, b, s), cylinder.EvaluatePartialDerivatives(a, b, da, db); },
                          q, x));
}
