// Curves and the triangle surface with support: derivatives against central differences of each
// class's own Evaluate, end points against the evaluation at the ends, copies of the owned support.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "RKMMathPoint.h"
#include "RKMPolyMathCircleCurve.h"
#include "RKMPolyMathInQuadCurve.h"
#include "RKMPolyMathLineCurve.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathPolyLineCurve.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathTriangleSideCurve.h"
#include "RKMPolyMathTriangleSurfaceWithSupport.h"

namespace
{
// Initial value of outputs, so a derivative left unwritten fails each comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Step of the central differences; their error is of order kStep², about 1e-10, far below the 1e-7
// tolerances.
constexpr double kStep = 1e-5;

RKMMathVector Vec(const double *d) { return {d[0], d[1], d[2]}; }

/// A direct orthonormal frame (W = U × V) drawn from rng.
void Frame(std::mt19937 &rng, RKMMathVector &u, RKMMathVector &v, RKMMathVector &w)
{
  std::normal_distribution<double> g;
  // b only picks a direction off u: w = u × b normalised is orthogonal to u, v = w × u is then
  // unit length too, and u × v = w.
  RKMMathVector b(g(rng), g(rng), g(rng));
  u = RKMMathVector(g(rng), g(rng), g(rng));
  u.Normalize();
  w = u ^ b;
  w.Normalize();
  v = w ^ u;
}

/// Central difference of f at t.
RKMMathVector Diff(const std::function<RKMMathVector(double)> &f, double t)
{
  return (f(t + kStep) - f(t - kStep)) / (2.0 * kStep);
}

/// The curve's derivative against differences of its Evaluate at random t in (0, 1), and, when asked,
/// its second derivative against differences of its derivative; scale bounds the derivatives' size.
void CheckCurve(const RKMPolyMathCurve &curve, std::mt19937 &rng, double scale, bool second)
{
  const auto point = [&](double t)
  {
    RKMMathPoint p;
    curve.Evaluate(t, p);
    return p.AsVector();
  };
  const auto derivative = [&](double t)
  {
    double d[3] = {kNaN, kNaN, kNaN};
    curve.EvaluateDerivative(t, d);
    return Vec(d);
  };
  // t ± kStep stays inside (0, 1), so no difference straddles an end.
  std::uniform_real_distribution<double> ut(0.05, 0.95);
  for (int i = 0; i < 10; ++i)
  {
    const double t = ut(rng);
    // scale brings the tolerance to the size of the curve's derivatives.
    EXPECT_LE((derivative(t) - Diff(point, t)).Norm(), 1e-7 * scale) << "derivative at " << t;
    if (!second)
      continue;
    double dd[3] = {kNaN, kNaN, kNaN};
    curve.EvaluateSecondDerivative(t, dd);
    EXPECT_LE((Vec(dd) - Diff(derivative, t)).Norm(), 1e-7 * scale) << "second derivative at " << t;
  }
}

struct Supports
{
  RKMPolyMathPlaneSurface plane;
  RKMPolyMathSphereSurface sphere;
  // Fixed centre and radius; both frames are random, so the plane and the sphere's parametrisation
  // vary with the seed.
  explicit Supports(std::mt19937 &rng) : sphere(RKMMathPoint(1, -2, 0.5), 2.5)
  {
    RKMMathVector u, v, w;
    Frame(rng, u, v, w);
    plane.InitAxisSystem(RKMMathPoint(0.5, 1, -1), u, v, w);
    Frame(rng, u, v, w);
    sphere.SetBaseAxis(u, v, w);
  }
  // Pointers into this object, valid only while it lives.
  std::array<const RKMPolyMathQuadSurface *, 2> Both() const { return {&plane, &sphere}; }
};
} // namespace

TEST(RKMPolyMathCurve, LineCircleAndPolyLine)
{
  const std::uint32_t seed = 71;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const RKMMathPoint a(1, -2, 3), b(4, 0, -1);
  const double ad[3] = {1, -2, 3}, bd[3] = {4, 0, -1};
  const RKMPolyMathLineCurve line(ad, bd);
  RKMMathPoint p;
  line.Evaluate(0.5, p);
  // The parameter runs linearly from a at 0 to b at 1, so 0.5 is the midpoint.
  EXPECT_EQ(p, RKMMathPoint(2.5, -1, 1));
  CheckCurve(line, rng, 5.0, true); // the second derivative is written, as 0
  // The clone is a new line with the same end points, freed through Release.
  RKMPolyMathCurve *copy = line.Clone();
  ASSERT_TRUE(copy && copy->CastAsLine());
  EXPECT_EQ(copy->CastAsLine()->GetPoint1(), a);
  EXPECT_EQ(copy->CastAsLine()->GetPoint2(), b);
  copy->Release();

  RKMMathVector u, v, w;
  Frame(rng, u, v, w);
  const RKMMathPoint c(0.5, 2, -1);
  const double r = 1.75;
  RKMPolyMathCircleCurve circle(c, w, r);
  circle.SetBaseAxis(u, v);
  double low = kNaN, high = kNaN;
  circle.GetLimits(low, high);
  EXPECT_EQ(low, 0.0);
  // The upper limit is compared exactly, not within a tolerance.
  EXPECT_EQ(high, 6.2831854820251465);
  CheckCurve(circle, rng, r, true);
  std::uniform_real_distribution<double> ut(0.0, high);
  for (int i = 0; i < 10; ++i)
  {
    const double t = ut(rng);
    circle.Evaluate(t, p);
    // Each point lies at distance r from c, in the plane orthogonal to w.
    EXPECT_NEAR((p - c).Norm(), r, 1e-12);
    EXPECT_NEAR((p - c) * w, 0.0, 1e-12);
    double d[3];
    circle.EvaluateSecondDerivative(t, d);
    // The parameter is the angle, so the second derivative is −(p − c), pointing at the centre
    // with length r.
    EXPECT_LE((Vec(d) - (c - p)).Norm(), 1e-12);
  }
  copy = circle.Clone();
  ASSERT_TRUE(copy && copy->CastAsCircle());
  // The clone keeps the base axis set after construction.
  EXPECT_EQ(copy->CastAsCircle()->GetV(), v);
  RKMPolyMathObject::Release(copy);

  const RKMMathPoint pts[3] = {a, b, c};
  const RKMPolyMathPolyLineCurve poly(pts, 3);
  RKMMathPoint got(7, 7, 7);
  // Indices past the last point and negative ones fail without touching got.
  EXPECT_EQ(poly.GetPointByInd(3, got), E_FAIL);
  EXPECT_EQ(poly.GetPointByInd(-1, got), E_FAIL);
  EXPECT_EQ(got, RKMMathPoint(7, 7, 7));
  EXPECT_EQ(poly.GetPointByInd(2, got), S_OK);
  EXPECT_EQ(got, c);
  // An empty polyline has no point 0.
  EXPECT_EQ(RKMPolyMathPolyLineCurve().GetPointByInd(0, got), E_FAIL);
  // Polylines are not cloned.
  EXPECT_EQ(poly.Clone(), nullptr);
}

TEST(RKMPolyMathCurve, InQuadCurveOnPlaneAndSphere)
{
  const std::uint32_t seed = 7101;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const Supports s(rng);
  std::uniform_real_distribution<double> uv(-2.0, 2.0);
  for (const RKMPolyMathQuadSurface *surface : s.Both())
  {
    SCOPED_TRACE(surface == &s.plane ? "plane" : "sphere");
    const double u0 = uv(rng), v0 = uv(rng), u1 = uv(rng), v1 = uv(rng);
    // A straight segment in the support's parameters, from (u0, v0) to (u1, v1).
    const RKMPolyMathInQuadCurve curve(*surface, u0, v0, u1, v1);
    double g[4];
    EXPECT_EQ(curve.GetLocalCoords(g[0], g[1], g[2], g[3]), S_OK);
    EXPECT_TRUE(g[0] == u0 && g[1] == v0 && g[2] == u1 && g[3] == v1);
    // First derivatives only; the curve reports a zero second-derivative bound, as checked below.
    CheckCurve(curve, rng, 4.0, false);
    RKMMathPoint p, q;
    RKMMathVector n, m;
    curve.GetPoint(1, p);
    curve.Evaluate(0.0, q);
    // End point 1 is at t = 0 and end point 2 at t = 1; the normal at the end must equal the
    // support's normal at (u1, v1) exactly.
    EXPECT_EQ(p, q);
    curve.GetPoint(2, p);
    curve.Evaluate(1.0, q, n);
    EXPECT_EQ(p, q);
    surface->Evaluate(u1, v1, p, m);
    EXPECT_EQ(n, m);
    EXPECT_EQ(curve.GetMaxSecondDerivative(), 0.0);
  }
}

TEST(RKMPolyMathCurve, TriangleSurfaceWithSupportAndItsSides)
{
  const std::uint32_t seed = 7102;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const Supports s(rng);
  std::uniform_real_distribution<double> uv(-1.5, 1.5), w01(0.05, 0.45);
  for (const RKMPolyMathQuadSurface *support : s.Both())
  {
    const bool flat = support == &s.plane;
    SCOPED_TRACE(flat ? "plane" : "sphere");
    const RKMPolyMathTriangleSurfaceWithSupport tri(support, uv(rng), uv(rng), uv(rng), uv(rng), uv(rng), uv(rng));
    // The triangle clones its support rather than keep the pointer it was given.
    ASSERT_NE(tri.GetSupport(), nullptr);
    EXPECT_NE(tri.GetSupport(), support);
    for (int i = 0; i < 10; ++i)
    {
      // Moving a (or b) by h takes h from c, so that the weights keep summing to 1.
      const double a = w01(rng), b = w01(rng);
      const auto along = [&](double da, double db)
      {
        return [&, da, db](double h)
        {
          RKMMathPoint p;
          // The inner lambda captures a, b and tri by reference, and it is only used while they
          // live.
          tri.Evaluate(a + h * da, b + h * db, 1.0 - a - b - h * (da + db), p);
          return p.AsVector();
        };
      };
      double d1[3], d2[3];
      tri.EvaluatePartialDerivatives(a, b, 1.0 - a - b, d1, d2);
      EXPECT_LE((Vec(d1) - Diff(along(1, 0), 0.0)).Norm(), 1e-6) << "d/da";
      EXPECT_LE((Vec(d2) - Diff(along(0, 1), 0.0)).Norm(), 1e-6) << "d/db";
    }
    // from and to give each side's start and end corners, 1→2, 2→3 and 3→1; entry 0 is unused.
    const unsigned int from[4] = {0, 1, 2, 3}, to[4] = {0, 2, 3, 1};
    for (unsigned int side = 1; side <= 3; ++side)
    {
      SCOPED_TRACE("side " + std::to_string(side));
      const RKMPolyMathTriangleSideCurve curve(tri, side);
      // The support's second derivatives are not available: the side's is 0, exact on a plane only.
      CheckCurve(curve, rng, 8.0, flat);
      EXPECT_EQ(curve.GetMaxSecondDerivative(), 0.0);
      RKMMathPoint p, q, corner;
      RKMMathVector n, m;
      curve.GetPointAndNormal(1, p, n);
      curve.Evaluate(0.0, q, m);
      tri.GetPoint(from[side], corner);
      EXPECT_EQ(p, q);
      EXPECT_EQ(p, corner);
      // The normal at the start agrees with the curve's normal at 0 up to rounding.
      EXPECT_LE((n - m).Norm(), 1e-12);
      curve.GetPoint(2, p);
      curve.Evaluate(1.0, q);
      tri.GetPoint(to[side], corner);
      EXPECT_EQ(p, q);
      EXPECT_EQ(p, corner);
    }
  }
}

TEST(RKMPolyMathCurve, SupportCopiesOwnTheirOwnClone)
{
  const std::uint32_t seed = 7103;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  Supports s(rng);
  // Built on the sphere, which is changed below.
  RKMPolyMathTriangleSurfaceWithSupport tri(&s.sphere, 0.1, 0.2, 1.1, -0.3, 0.4, 0.9);
  const auto point = [](const RKMPolyMathTriangleSurface &t)
  {
    RKMMathPoint p(7, 7, 7);
    t.Evaluate(0.3, 0.25, 0.45, p);
    return p;
  };
  const RKMMathPoint want = point(tri);
  // The triangle owns a clone of the sphere, so changing the radius leaves its points unchanged.
  s.sphere.SetRadius(100.0);
  EXPECT_EQ(point(tri), want);

  RKMPolyMathTriangleSurfaceWithSupport copy(tri);
  // Copy construction and copy assignment clone the support again.
  EXPECT_NE(copy.GetSupport(), tri.GetSupport());
  EXPECT_EQ(point(copy), want);
  RKMPolyMathTriangleSurfaceWithSupport other(&s.plane, 0, 0, 1, 0, 0, 1);
  other = tri;
  EXPECT_NE(other.GetSupport(), tri.GetSupport());
  EXPECT_EQ(point(other), want);
  const RKMPolyMathQuadSurface *before = tri.GetSupport();
  RKMPolyMathTriangleSurfaceWithSupport &same = tri;
  // Self-assignment keeps the same support object.
  tri = same;
  EXPECT_EQ(tri.GetSupport(), before);
  EXPECT_EQ(point(tri), want);
  // Moves keep the evaluation; what the moved-from objects hold is not checked.
  RKMPolyMathTriangleSurfaceWithSupport moved(std::move(copy));
  EXPECT_EQ(point(moved), want);
  other = std::move(moved);
  EXPECT_EQ(point(other), want);

  // Without a support, copies have none either and evaluation writes nothing.
  const RKMPolyMathTriangleSurfaceWithSupport none(nullptr, 0, 0, 1, 0, 0, 1);
  RKMPolyMathTriangleSurfaceWithSupport noneCopy(none);
  // p keeps its sentinel value.
  EXPECT_EQ(point(noneCopy), RKMMathPoint(7, 7, 7));
  other = noneCopy;
  EXPECT_EQ(other.GetSupport(), nullptr);
}
