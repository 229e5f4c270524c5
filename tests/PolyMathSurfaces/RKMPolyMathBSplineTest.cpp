// Cubic Bézier and B-spline curves and surfaces: curves against Eigen's spline on the same full knot
// vector, the Bézier curve against de Casteljau, surfaces against the tensor product of that oracle;
// patches, boundaries, copies and isoparametric curves against their surface; second derivatives
// against differences; interpolation through random data; rejected input gives the empty object.
#include "RKMPolyMathCubicBSplineCurve.h"
#include "RKMPolyMathCubicBSplineSurface.h"
#include "RKMPolyMathCubicBSplineSurfaceIsopar.h"
#include "RKMPolyMathCubicBezierCurve.h"
#include "RKMPolyMathCubicBezierSurface.h"
#include "RKMPolyMathCurveVisitor.h"
#include "RKMPolyMathSurfaceVisitor.h"

#include "RKMMathPoint.h"

#include <gtest/gtest.h>
#include <unsupported/Eigen/Splines>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using Spline = Eigen::Spline<double, 3, 3>;
using P = RKMMathPoint;
using V = RKMMathVector;
// NaN placed in knots, coordinates and parameters to trigger rejection.
const double kNaN = std::nan("");

// Strictly increasing knots, steps 0.05 to 2, starting in [-3, 3]; count distinct knots give count
// − 1 spans, so n control points need n − 2 knots.
std::vector<double> RandomKnots(std::mt19937 &rng, long count)
{
  std::uniform_real_distribution<double> step(0.05, 2.0), start(-3.0, 3.0);
  std::vector<double> knots{start(rng)};
  while (static_cast<long>(knots.size()) < count)
    knots.push_back(knots.back() + step(rng));
  return knots;
}

// count points as interleaved x, y, z triples, each coordinate in [-10, 10].
std::vector<double> RandomPoints(std::mt19937 &rng, long count)
{
  std::uniform_real_distribution<double> coord(-10.0, 10.0);
  std::vector<double> points(static_cast<size_t>(3 * count));
  for (double &c : points)
    c = coord(rng);
  return points;
}

// The oracle: Eigen's spline on the full clamped knot vector.
Spline Oracle(const std::vector<double> &knots, const double *points, long n)
{
  // Order 4 needs n + 4 knots; clamping the index i − 3 to [0, n − 3] repeats the end knots four
  // times. For n = 5 with knots k0, k1, k2 this gives k0 k0 k0 k0 k1 k2 k2 k2 k2.
  Spline::KnotVectorType full(n + 4);
  for (long i = 0; i < n + 4; ++i)
    full(i) = knots[static_cast<size_t>(std::min(std::max(i - 3, 0L), n - 3))];
  // Eigen takes one control point per column.
  Spline::ControlPointVectorType control(3, n);
  for (long i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      control(c, i) = points[3 * i + c];
  return Spline(full, control);
}

V Vec(const double *d) { return {d[0], d[1], d[2]}; }
// A tolerance of 0.0 demands that the two results agree exactly.
void ExpectNear(const V &a, const V &b, double tol) { EXPECT_LE((a - b).Norm(), tol) << a.x << " " << b.x; }
void ExpectNear(const P &a, const P &b, double tol) { ExpectNear(a.AsVector(), b.AsVector(), tol); }
// True only when all three coordinates are NaN.
bool IsNaN(const P &p) { return std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z); }

// Point and derivative of the tensor product of oracle curves: rows along u first, then along v.
void SurfaceOracle(const std::vector<double> &uk, const std::vector<double> &vk, const std::vector<double> &pts,
                   long nu, long nv, double u, double v, P &point, V &du, V &dv)
{
  // The grid is stored with u running fastest: row j's nu points start at 3·j·nu.
  std::vector<double> at(static_cast<size_t>(3 * nv)), along(static_cast<size_t>(3 * nv));
  for (long j = 0; j < nv; ++j)
  {
    // Each u row gives its point and its u derivative at u; column 0 of derivatives() is the
    // value, column 1 the first derivative.
    const auto d = Oracle(uk, pts.data() + 3 * j * nu, nu).derivatives(u, 1);
    for (int c = 0; c < 3; ++c)
      at[3 * j + c] = d(c, 0), along[3 * j + c] = d(c, 1);
  }
  // A v curve through the row points gives the surface point and ∂v; the same v curve built on the
  // row derivatives gives ∂u, since the v combination is linear.
  const auto d = Oracle(vk, at.data(), nv).derivatives(v, 1);
  const auto e = Oracle(vk, along.data(), nv)(v);
  point = {d(0, 0), d(1, 0), d(2, 0)}, dv = {d(0, 1), d(1, 1), d(2, 1)}, du = {e(0), e(1), e(2)};
}

// Counts which visit hook each dispatch reaches.
struct Visits : RKMPolyMathCurveVisitor, RKMPolyMathSurfaceVisitor
{
  int bezier = 0, isopar = 0, surface = 0;
  HRESULT VisitConcrete(RKMPolyMathCubicBSplineSurfaceIsopar &) override { return ++isopar, S_OK; }
  HRESULT VisitConcrete(RKMPolyMathCubicBezierCurve &) override { return ++bezier, S_OK; }
  using RKMPolyMathSurfaceVisitor::VisitConcrete;
  // The B-spline surface visit is expected to reach this hook.
  HRESULT VisitDefault(RKMPolyMathSurface &) override { return ++surface, S_OK; }
};
} // namespace

TEST(BSplineCurve, MatchesEigenSplineOnAndOffKnots)
{
  const std::uint32_t seed = 2801;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 40; ++round)
  {
    // At least four points, which is one span, and up to 37 spans.
    const long n = std::uniform_int_distribution<long>(4, 40)(rng);
    const std::vector<double> knots = RandomKnots(rng, n - 2), pts = RandomPoints(rng, n);
    const RKMPolyMathCubicBSplineCurve curve(n, pts.data(), knots.data(), 0);
    const Spline oracle = Oracle(knots, pts.data(), n);
    ASSERT_EQ(curve.GetNbControlPoints(), n);
    std::vector<double> ts;
    std::uniform_real_distribution<double> inside(knots.front(), knots.back());
    for (int k = 0; k < 50; ++k)
      ts.push_back(inside(rng));
    // Each knot and its neighbours 5e-16 to either side check that the span chosen at a boundary
    // still matches Eigen.
    for (double k : knots)
      ts.insert(ts.end(), {k, k + 5e-16, k - 5e-16});
    // Parameters outside the knot range must extend the end spans the way Eigen does.
    ts.insert(ts.end(), {knots.front() - 0.7, knots.back() + 0.4});
    for (double t : ts)
    {
      const auto d = oracle.derivatives(t, 1);
      P p;
      double dt[3], dt2[3];
      curve.Evaluate(t, p);
      curve.EvaluateDerivative(t, dt);
      ExpectNear(p, P(d(0, 0), d(1, 0), d(2, 0)), 1e-11);
      ExpectNear(Vec(dt), V(d(0, 1), d(1, 1), d(2, 1)), 1e-9);
      // EvalFirstDeriv must give exactly the derivative that EvaluateDerivative gives.
      curve.EvalFirstDeriv(t, p, dt2);
      ExpectNear(Vec(dt2), Vec(dt), 0.0);
    }
    // Second derivatives against central differences of the first, and the bound above all of them.
    const double bound = curve.GetMaxSecondDerivative(), h = 1e-6;
    // The second derivative jumps at knots, so differences are compared only when t lies more than
    // 2h from every knot; the bound is checked everywhere, with a relative slack of 1e-12.
    for (int k = 0; k < 30; ++k)
    {
      const double t = inside(rng);
      double a[3], b[3], c[3];
      curve.EvaluateSecondDerivative(t, c);
      curve.EvaluateDerivative(t - h, a);
      curve.EvaluateDerivative(t + h, b);
      EXPECT_LE(Vec(c).Norm(), bound * (1 + 1e-12));
      if (std::all_of(knots.begin(), knots.end(), [&](double k) { return std::fabs(t - k) > 2 * h; }))
      {
        // Within a span the first derivative is quadratic, so the central difference is exact but
        // for rounding; the tolerance grows with the curve's size through bound.
        ExpectNear(Vec(c), (Vec(b) - Vec(a)) / (2 * h), 1e-5 * (1 + bound));
      }
    }
  }
}

TEST(BSplineCurve, SnapsOntoInnerKnotAndSingleSpanIsBezier)
{
  const double knots[3] = {0.0, 0.5, 1.0}, pts[15] = {0, 0, 0, 1, 2, 0, 2, -1, 1, 3, 0, 0, 4, 1, 2};
  // Five points on knots 0, 0.5, 1: two spans meeting at 0.5.
  const RKMPolyMathCubicBSplineCurve curve(5, pts, knots, 0);
  P on, above;
  curve.Evaluate(0.5, on);
  curve.Evaluate(0.5 + 5e-16, above);
  // Exact equality: a parameter within 5e-16 of the inner knot evaluates as the knot itself.
  EXPECT_EQ(on, above);
  const RKMMathPoint bezierPoints[4] = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0, 0}};
  const double unit[2] = {0.0, 1.0};
  // Four points on the single span [0, 1] reproduce the Bézier curve with the same control points,
  // here also outside [0, 1].
  const RKMPolyMathCubicBSplineCurve single(4, &bezierPoints[0].x, unit, 0);
  const RKMPolyMathCubicBezierCurve bezier(bezierPoints);
  EXPECT_EQ(single.IsSingleSpan(), 1);
  for (double t : {-0.5, 0.0, 0.3, 1.0, 1.2})
  {
    P a, b;
    single.Evaluate(t, a);
    bezier.Evaluate(t, b);
    ExpectNear(a, b, 1e-13);
  }
}

TEST(BezierCurve, MatchesDeCasteljau)
{
  const std::uint32_t seed = 2802;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Parameters reach 0.3 beyond each end, so extrapolation is checked too.
  std::uniform_real_distribution<double> unit(-0.3, 1.3);
  for (int round = 0; round < 20; ++round)
  {
    const std::vector<double> c = RandomPoints(rng, 4);
    const P pts[4] = {{c[0], c[1], c[2]}, {c[3], c[4], c[5]}, {c[6], c[7], c[8]}, {c[9], c[10], c[11]}};
    const RKMPolyMathCubicBezierCurve curve(pts);
    for (int k = 0; k < 20; ++k)
    {
      const double t = unit(rng);
      V q[4] = {pts[0].AsVector(), pts[1].AsVector(), pts[2].AsVector(), pts[3].AsVector()};
      V tangent;
      // De Casteljau: each level blends neighbours. Once levels 3 and 2 are done, q[0] and q[1]
      // are the last pair, and 3(q[1] − q[0]) is the tangent at t. Level 1 then leaves the point
      // in q[0].
      for (int level = 3; level > 0; --level)
      {
        if (level == 1)
          tangent = (q[1] - q[0]) * 3.0;
        for (int i = 0; i < level; ++i)
          q[i] = q[i] * (1 - t) + q[i + 1] * t;
      }
      P p;
      double d[3], d2[3], a[3], b[3];
      curve.Evaluate(t, p);
      curve.EvaluateDerivative(t, d);
      curve.EvaluateSecondDerivative(t, d2);
      curve.EvaluateDerivative(t - 1e-6, a);
      curve.EvaluateDerivative(t + 1e-6, b);
      ExpectNear(p.AsVector(), q[0], 1e-12);
      ExpectNear(Vec(d), tangent, 1e-11);
      ExpectNear(Vec(d2), (Vec(b) - Vec(a)) / 2e-6, 1e-5);
      // The bound covers the parameter range [0, 1] only.
      if (t >= 0 && t <= 1)
      {
        EXPECT_LE(Vec(d2).Norm(), curve.GetMaxSecondDerivative() * (1 + 1e-12));
      }
    }
  }
  Visits visits;
  RKMPolyMathCubicBezierCurve curve;
  // A Bézier curve dispatches to its own hook.
  EXPECT_EQ(visits.RKMPolyMathCurveVisitor::Visit(curve), S_OK);
  EXPECT_EQ(visits.bezier, 1);
}

// Runs twice: without the environment variable, and in a process of its own with it set.
TEST(BezierCurve, TangentRuleFollowsEnvironment)
{
  // The rule is chosen from the environment, so each branch needs a run of its own.
  const bool optimal = std::getenv("UVUseOptimalTangent") != nullptr;
  const P ends[2] = {{0, 0, 0}, {3, 0, 0}};
  const V tangents[2] = {{1, 1, 0}, {0, 1, 0}};
  // The last argument 1 forces the rule that the variable selects.
  const RKMPolyMathCubicBezierCurve lambda(ends, tangents, 0), forced(ends, tangents, 1);
  P p1, p2;
  lambda.GetControlPoint(RKMPolyMathCubicBezierCurve::P1, p1);
  lambda.GetControlPoint(RKMPolyMathCubicBezierCurve::P2, p2);
  // ((B − A)·TA / 3)·TA = TA; (A − B)·TB = 0.
  EXPECT_EQ(p1, P(1, 1, 0));
  // With B − A = (3, 0, 0) and TA = (1, 1, 0) the projection is 1, which puts P1 at (1, 1, 0). TB
  // is orthogonal to A − B, so the default rule leaves P2 on B, while the other rule gives B + TB.
  EXPECT_EQ(p2, optimal ? P(3, 1, 0) : P(3, 0, 0));
  forced.GetControlPoint(RKMPolyMathCubicBezierCurve::P2, p2);
  EXPECT_EQ(p2, P(3, 1, 0));
}

TEST(BSplineSurface, MatchesTensorProductOfOracle)
{
  const std::uint32_t seed = 2803;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 8; ++round)
  {
    // Four to nine control points each way, so one to six spans.
    const long nu = std::uniform_int_distribution<long>(4, 9)(rng), nv = std::uniform_int_distribution<long>(4, 9)(rng);
    const std::vector<double> uk = RandomKnots(rng, nu - 2), vk = RandomKnots(rng, nv - 2);
    const std::vector<double> pts = RandomPoints(rng, nu * nv);
    RKMPolyMathCubicBSplineSurface surface(nu, nv, pts.data(), uk.data(), vk.data(), 0);
    std::uniform_real_distribution<double> u(uk.front() - 0.2, uk.back() + 0.2), v(vk.front() - 0.2, vk.back() + 0.2);
    for (int k = 0; k < 30; ++k)
    {
      // The first sample sits on an inner u knot and just above an inner v knot.
      const double a = k == 0 ? uk[1] : u(rng), b = k == 0 ? vk[1] + 5e-16 : v(rng);
      P point, expected, side;
      V du, dv, normal, flipped;
      double su[3], sv[3];
      SurfaceOracle(uk, vk, pts, nu, nv, a, b, expected, du, dv);
      // Orientation −2 is expected to give the normalised ∂u × ∂v, and −1 its exact opposite.
      surface.SetOrientation(-2);
      surface.Evaluate(a, b, point, normal);
      surface.EvaluatePartialDerivatives(a, b, su, sv);
      ExpectNear(point, expected, 1e-10);
      ExpectNear(Vec(su), du, 1e-8);
      ExpectNear(Vec(sv), dv, 1e-8);
      V cross = du ^ dv;
      cross.Normalize();
      ExpectNear(normal, cross, 1e-8);
      surface.SetOrientation(-1);
      surface.Evaluate(a, b, flipped);
      ExpectNear(flipped, -normal, 0.0);
      // Side 3 runs backwards in u along the last v knot; its derivative is −∂u.
      surface.EvaluateAlongSide(3, a, side);
      // a is reflected across the middle of the u range: side parameter a maps to u = front + back
      // − a.
      surface.Evaluate(uk.front() + uk.back() - a, vk.back(), point);
      ExpectNear(side, point, 0.0);
      double dside[3];
      surface.EvaluateDerivativeAlongSide(3, a, dside);
      surface.EvaluatePartialDerivatives(uk.front() + uk.back() - a, vk.back(), su, sv);
      ExpectNear(Vec(dside), -Vec(su), 0.0);
    }
    // Patches, boundaries, the copy and isoparametric curves against the surface.
    const std::unique_ptr<RKMPolyMathQuadSurface> clone(surface.Clone());
    // A value copy of the surface; the clone, the copy and the isoparametric curves must match the
    // surface exactly.
    const RKMPolyMathCubicBSplineSurface copy = surface;
    // Direction 0 fixes u at a random value and the curve runs in v; direction 1 fixes v.
    const RKMPolyMathCubicBSplineSurfaceIsopar isoU(&surface, 0, u(rng), 0), isoV(&surface, 1, v(rng), 1);
    // There are nu − 3 by nv − 3 patches, one per pair of knot spans.
    for (long i = 0; i < nu - 3; ++i)
      for (long j = 0; j < nv - 3; ++j)
      {
        const std::unique_ptr<RKMPolyMathCubicBezierSurface> patch(surface.GetBezierPatch(i, j));
        ASSERT_TRUE(patch);
        // Patch (i, j) maps its local (s, r) in [0, 1]² linearly onto [uk[i], uk[i+1]] × [vk[j],
        // vk[j+1]], so s = 0.3 lands 30% of the way along the u span.
        const double s = 0.3, r = 0.8, a = uk[i] + s * (uk[i + 1] - uk[i]), b = vk[j] + r * (vk[j + 1] - vk[j]);
        P p, q;
        patch->Evaluate(s, r, p);
        surface.Evaluate(a, b, q);
        ExpectNear(p, q, 1e-10);
        clone->Evaluate(a, b, p);
        ExpectNear(p, q, 0.0);
        copy.Evaluate(a, b, p);
        ExpectNear(p, q, 0.0);
        isoU.Evaluate(b, p);
        surface.Evaluate(isoU.GetParameter(), b, q);
        ExpectNear(p, q, 0.0);
        isoV.Evaluate(a, p);
        surface.Evaluate(a, isoV.GetParameter(), q);
        ExpectNear(p, q, 0.0);
      }
    // Odd sides run along u, at the first v knot for side 1 and at the last for side 3; side 2
    // sits at the last u knot and side 4 at the first.
    for (int sideIndex = 1; sideIndex <= 4; ++sideIndex)
    {
      const std::unique_ptr<RKMPolyMathCubicBSplineCurve> boundary(surface.GetBoundary(sideIndex));
      ASSERT_TRUE(boundary);
      const bool alongU = sideIndex % 2 == 1;
      const double t = alongU ? u(rng) : v(rng);
      P p, q;
      boundary->Evaluate(t, p);
      // Unlike EvaluateAlongSide, the boundary curve of side 3 is evaluated at t itself, not
      // reflected.
      surface.Evaluate(alongU ? t : (sideIndex == 2 ? uk.back() : uk.front()),
                       alongU ? (sideIndex == 3 ? vk.back() : vk.front()) : t, q);
      ExpectNear(p, q, 1e-10);
    }
    Visits visits;
    // The B-spline surface reaches the default hook.
    EXPECT_EQ(visits.RKMPolyMathSurfaceVisitor::Visit(surface), S_OK);
    EXPECT_EQ(visits.surface, 1);
  }
}

TEST(BezierSurface, BoundariesAndSides)
{
  std::mt19937 rng(2804);
  const std::vector<double> pts = RandomPoints(rng, 16);
  // The same 16 points make a Bézier patch and a one-span B-spline surface.
  const RKMPolyMathCubicBezierSurface patch(pts.data());
  const RKMPolyMathCubicBSplineSurface single(pts.data());
  for (int side = 1; side <= 4; ++side)
  {
    const std::unique_ptr<RKMPolyMathCubicBezierCurve> boundary(patch.GetBoundary(side));
    const std::unique_ptr<RKMPolyMathCubicBSplineCurve> bspline(single.GetBoundary(side));
    P a, b, c;
    double d[3], e[3];
    boundary->Evaluate(0.3, a);
    bspline->Evaluate(0.3, b);
    // Sides 3 and 4 run backwards along the side: 0.7 there is 0.3 on the forward boundary curve.
    patch.EvaluateAlongSide(side, side <= 2 ? 0.3 : 0.7, c);
    ExpectNear(a, b, 1e-12);
    ExpectNear(a, c, 1e-12);
    // The two classes must agree on the derivative along each side at the same side parameter.
    patch.EvaluateDerivativeAlongSide(side, 0.3, d);
    single.EvaluateDerivativeAlongSide(side, 0.3, e);
    ExpectNear(Vec(d), Vec(e), 1e-11);
  }
  // Only sides 1 to 4 exist.
  EXPECT_EQ(patch.GetBoundary(5), nullptr);
}

TEST(BSplineInterpolation, PassesThroughDataAtGrevilleAbscissae)
{
  const std::uint32_t seed = 2805;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (long n : {4L, 5L, 6L, 17L, 120L, 1000L})
  {
    const std::vector<double> knots = RandomKnots(rng, n - 2), data = RandomPoints(rng, n);
    // Flag 1 treats the points as data to interpolate and solves for the control points.
    const RKMPolyMathCubicBSplineCurve curve(n, data.data(), knots.data(), 1);
    ASSERT_EQ(curve.GetNbControlPoints(), n);
    for (long i = 0; i < n; ++i)
    {
      // The Greville abscissa of point i averages three consecutive entries of the clamped knot
      // vector; for n = 5 with knots k0, k1, k2 they are k0, (2k0 + k1)/3, (k0 + k1 + k2)/3, (k1 +
      // 2k2)/3 and k2.
      const double g = (knots[static_cast<size_t>(std::min(std::max(i - 2, 0L), n - 3))] +
                        knots[static_cast<size_t>(std::min(std::max(i - 1, 0L), n - 3))] +
                        knots[static_cast<size_t>(std::min(i, n - 3))]) / 3.0;
      P p;
      curve.Evaluate(g, p);
      ExpectNear(p, P(data[3 * i], data[3 * i + 1], data[3 * i + 2]), 1e-10 * 10.0);
    }
  }
  const long nu = 23, nv = 7;
  const std::vector<double> uk = RandomKnots(rng, nu - 2), vk = RandomKnots(rng, nv - 2);
  const std::vector<double> data = RandomPoints(rng, nu * nv);
  const RKMPolyMathCubicBSplineSurface surface(nu, nv, data.data(), uk.data(), vk.data(), 1);
  const double *gu, *gv;
  // One array of data parameters per direction, at which the surface must meet the data.
  surface.GetDataParameters(gu, gv);
  for (long j = 0; j < nv; ++j)
    for (long i = 0; i < nu; ++i)
    {
      P p;
      surface.Evaluate(gu[i], gv[j], p);
      ExpectNear(p, P(data[3 * (j * nu + i)], data[3 * (j * nu + i) + 1], data[3 * (j * nu + i) + 2]), 1e-9);
    }
  // The Greville constructor gives back the knots those parameters came from.
  int cu, cv;
  const double *cp, *knotsU;
  // The solved control points, reused below with the Greville constructor.
  surface.GetData(cu, cv, cp, knotsU);
  // The five-argument constructor takes abscissae instead of knots.
  const RKMPolyMathCubicBSplineSurface fromGreville(nu, nv, cp, gu, gv);
  for (long k = 0; k < nu - 2; ++k)
    EXPECT_NEAR(fromGreville.GetKnotsU()[k], uk[static_cast<size_t>(k)], 1e-12 * (1 + std::fabs(uk[k])));
}

TEST(BSplineFaults, RejectedInputGivesEmptyObjects)
{
  const double pts[15] = {0, 0, 0, 1, 0, 0, 2, 1, 0, 3, 0, 1, 4, 0, 0};
  const double good[3] = {0, 1, 2}, flat[3] = {0, 1, 1}, down[3] = {0, 2, 1}, nan[3] = {0, kNaN, 2};
  double bad[15];
  std::copy(pts, pts + 15, bad);
  bad[7] = kNaN;
  // In order: too few points, a repeated knot, decreasing knots, a NaN knot, null points, null
  // knots, a NaN data coordinate with interpolation, and a negative count.
  const RKMPolyMathCubicBSplineCurve curves[] = {
      {3, pts, good, 0}, {5, pts, flat, 0}, {5, pts, down, 1}, {5, pts, nan, 0}, {5, nullptr, good, 0},
      {5, pts, nullptr, 0}, {5, bad, good, 1}, {-1, pts, good, 0}};
  for (const RKMPolyMathCubicBSplineCurve &curve : curves)
  {
    EXPECT_EQ(curve.GetNbControlPoints(), 0);
    EXPECT_EQ(curve.GetKnots(), nullptr);
    EXPECT_EQ(curve.GetPolynomials(), nullptr);
    P p;
    // d starts at zero, so a NaN in it shows that the call wrote NaN.
    double d[3] = {};
    curve.Evaluate(0.5, p);
    curve.EvaluateSecondDerivative(0.5, d);
    EXPECT_TRUE(IsNaN(p) && std::isnan(d[2]));
    EXPECT_EQ(curve.GetMaxSecondDerivative(), 0.0);
  }
  std::vector<double> grid(48, 0.0);
  // Greville abscissae with a NaN, and ones whose knots would not increase.
  const double unitG[4] = {0, 1.0 / 3, 2.0 / 3, 1}, nanG[4] = {0, kNaN, 0.5, 1}, backG[4] = {0.5, 0.1, 0.6, 1};
  // unit gives one span for four points; back decreases, and nan2 holds a NaN.
  const double unit[2] = {0, 1}, back[2] = {1, 0}, nan2[2] = {0, kNaN};
  // In order: three points across u, decreasing v knots, NaN u knots with interpolation, null
  // points, and the two Greville sets; unitG is the Greville set of the single span on [0, 1].
  const RKMPolyMathCubicBSplineSurface surfaces[] = {{3, 4, grid.data(), unit, unit, 0},
                                                     {4, 4, grid.data(), unit, back, 0},
                                                     {4, 4, grid.data(), nan2, unit, 1},
                                                     {4, 4, nullptr, unit, unit, 0},
                                                     {4, 4, grid.data(), nanG, unitG},
                                                     {4, 4, grid.data(), backG, unitG}};
  for (const RKMPolyMathCubicBSplineSurface &surface : surfaces)
  {
    EXPECT_EQ(surface.GetNbU(), 0);
    EXPECT_EQ(surface.GetPolynomials(), nullptr);
    // An empty surface gives no clone, no patch and no boundary.
    EXPECT_EQ(surface.Clone(), nullptr);
    EXPECT_EQ(surface.GetBezierPatch(0, 0), nullptr);
    EXPECT_EQ(surface.GetBoundary(1), nullptr);
    P p;
    V n;
    surface.Evaluate(0.5, 0.5, p, n);
    EXPECT_TRUE(IsNaN(p) && std::isnan(n.x));
    // An isoparametric curve on an empty surface evaluates to NaN too.
    const RKMPolyMathCubicBSplineSurfaceIsopar iso(&surface, 0, 0.5, 0);
    iso.Evaluate(0.5, p);
    EXPECT_TRUE(IsNaN(p));
  }
}

TEST(BSplineFaults, NaNParametersRangesSidesAndDeepCopies)
{
  const double knots[3] = {2, 3, 5}, pts[15] = {0, 0, 0, 1, 0, 0, 2, 1, 0, 3, 0, 1, 4, 0, 0};
  // Knots 2, 3, 5 with five points: two spans.
  auto curve = std::make_unique<RKMPolyMathCubicBSplineCurve>(5, pts, knots, 0);
  const RKMPolyMathCubicBSplineCurve copy = *curve;
  // The original is destroyed before use, so the copy must hold its own data.
  curve.reset();
  P p;
  double d[3];
  // NaN and infinite parameters are not extrapolated: point and derivative come out NaN.
  for (double t : {kNaN, HUGE_VAL, -HUGE_VAL})
  {
    copy.Evaluate(t, p);
    copy.EvaluateDerivative(t, d);
    EXPECT_TRUE(IsNaN(p) && std::isnan(d[0]));
  }
  // At the last knot the clamped curve reaches its last control point.
  copy.Evaluate(5, p);
  ExpectNear(p, P(4, 0, 0), 1e-14);

  std::mt19937 rng(2806);
  const std::vector<double> grid = RandomPoints(rng, 25);
  auto surface = std::make_unique<RKMPolyMathCubicBSplineSurface>(5, 5, grid.data(), knots, knots, 0);
  // v is fixed at 4.0 and the curve runs in u.
  const RKMPolyMathCubicBSplineSurfaceIsopar iso(surface.get(), 1, 4.0, 0);
  // A copy that is used after the original is destroyed.
  RKMPolyMathCubicBSplineSurface moved = *surface;
  double u, v;
  // Sides 1 and 4 start at the first knot of the other direction: v = 2 and u = 2.
  ASSERT_TRUE(surface->SideParameterToUV(1, 2.5, u, v));
  EXPECT_EQ(v, 2.0);
  ASSERT_TRUE(surface->SideParameterToUV(4, 2.5, u, v));
  EXPECT_EQ(u, 2.0);
  EXPECT_FALSE(surface->SideParameterToUV(5, 2.5, u, v));
  // There are only two u spans, so patch index 2 is out of range, as is −1.
  EXPECT_EQ(surface->GetBezierPatch(2, 0), nullptr);
  EXPECT_EQ(surface->GetBezierPatch(-1, 0), nullptr);
  EXPECT_EQ(surface->GetBoundary(0), nullptr);
  EXPECT_EQ(surface->GetBoundary(5), nullptr);
  P corner;
  // Corner 3 is read before destruction and later compared with the copy at (5, 5), the last knot
  // each way.
  surface->GetPoint(3, corner);
  surface.reset();
  // The curve outlives the surface it was built on, so it and its copy must hold their own surface
  // data.
  const RKMPolyMathCubicBSplineSurfaceIsopar isoCopy = iso;
  isoCopy.GetPoint(2, p);
  P q;
  // End point 2 of the curve fixed at v = 4 lies at the last u knot, 5.
  moved.Evaluate(5, 4.0, q);
  EXPECT_EQ(p, q);
  moved.Evaluate(kNaN, 3, p);
  EXPECT_TRUE(IsNaN(p));
  moved.Evaluate(5, 5, p);
  ExpectNear(p, corner, 1e-13);
  Visits visits;
  RKMPolyMathCubicBSplineSurfaceIsopar visited = isoCopy;
  // A copied isoparametric curve still dispatches to its own hook.
  EXPECT_EQ(visits.RKMPolyMathCurveVisitor::Visit(visited), S_OK);
  EXPECT_EQ(visits.isopar, 1);
}
