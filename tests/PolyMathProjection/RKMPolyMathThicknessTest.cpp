// Thickness bounds of Bézier curves and PN triangles against dense sampling, and the kinds that
// have none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "RKMMathLine.h"
#include "RKMPolyMathCircleCurve.h"
#include "RKMPolyMathCubicBSplineCurve.h"
#include "RKMPolyMathCubicBSplineSurface.h"
#include "RKMPolyMathCubicBSplineSurfaceIsopar.h"
#include "RKMPolyMathCubicBezierCurve.h"
#include "RKMPolyMathCurveThicknessOper.h"
#include "RKMPolyMathInQuadCurve.h"
#include "RKMPolyMathLineCurve.h"
#include "RKMPolyMathPNTriangleSurface.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathPolyLineCurve.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathSurfaceThicknessOper.h"

namespace
{
using P = RKMMathPoint;
using V = RKMMathVector;

// Each call builds a fresh distribution over [lo, hi) but advances the shared engine, so the draw
// order fixes every later value for a given seed.
double Uniform(std::mt19937_64 &g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }
P RandomPoint(std::mt19937_64 &g) { return P(Uniform(g, -1, 1), Uniform(g, -1, 1), Uniform(g, -1, 1)); }
} // namespace

TEST(Thickness, BezierCurvesWithinTheBound)
{
  const std::uint64_t seed = 7403;
  // The seed is printed so a failing round can be replayed with the same curves.
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 g(seed);
  RKMPolyMathCurveThicknessOper oper;
  for (int round = 0; round < 200; ++round)
  {
    P control[4] = {RandomPoint(g), RandomPoint(g), RandomPoint(g), RandomPoint(g)};
    if (round % 10 == 0)
      control[3] = control[0];
    const RKMPolyMathCubicBezierCurve curve(control);
    ASSERT_EQ(oper.Run(curve), S_OK);
    const RKMMathLine chord(control[0], control[3] - control[0]);
    double worst = 0;
    // This takes 401 samples at t = k/400, and both end points are included.
    for (int k = 0; k <= 400; ++k)
    {
      P p;
      curve.Evaluate(k / 400.0, p);
      worst = std::max(worst, round % 10 == 0 ? p.DistanceTo(control[0]) : chord.DistanceTo(p));
    }
    // The relative slack of 1e-12 absorbs rounding. For a bound of 0.5 it lets a sample exceed it
    // by 5e-13, and for a bound of 0 it allows nothing.
    EXPECT_LE(worst, oper.GetUpperBoundToThickness() * (1 + 1e-12)) << "round " << round;
  }
  // Inner points on the chord: no thickness.
  const P straight[4] = {P(0, 0, 0), P(2, 2, 2), P(-1, -1, -1), P(1, 1, 1)};
  // All four points lie on the line through the origin and (1,1,1), even the inner ones past the
  // ends, so the distance to the chord is exactly zero.
  ASSERT_EQ(oper.Run(RKMPolyMathCubicBezierCurve(straight)), S_OK);
  EXPECT_EQ(oper.GetUpperBoundToThickness(), 0.0);
}

TEST(Thickness, PNTrianglesWithinTheBounds)
{
  const std::uint64_t seed = 7404;
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 g(seed);
  RKMPolyMathSurfaceThicknessOper oper;
  for (int round = 0; round < 100; ++round)
  {
    const P corners[3] = {RandomPoint(g), RandomPoint(g), RandomPoint(g)};
    V normals[3];
    for (V &n : normals)
    {
      n = V(Uniform(g, -1, 1), Uniform(g, -1, 1), Uniform(g, -1, 1));
      n.Normalize();
    }
    const RKMPolyMathPNTriangleSurface pn(corners, normals);
    ASSERT_EQ(oper.Run(pn), S_OK);
    V n = (corners[1] - corners[0]) ^ (corners[2] - corners[0]);
    n.Normalize();
    // The slack grows with the span of the bounds. A span of 0.3 gives 1.3e-12.
    const double slack = 1e-12 * (1 + oper.GetBoundToMaximumHeight() - oper.GetBoundToMinimumHeight());
    for (int i = 0; i <= 40; ++i)
      for (int j = 0; i + j <= 40; ++j)
      {
        P p;
        // The barycentric weights i/40, j/40 and (40-i-j)/40 sum to 1. Walking i + j <= 40 samples
        // 861 points, including the corners and edges.
        pn.Evaluate(i / 40.0, j / 40.0, (40 - i - j) / 40.0, p);
        const double h = (p - corners[0]) * n;
        EXPECT_GE(h, oper.GetBoundToMinimumHeight() - slack) << "round " << round;
        EXPECT_LE(h, oper.GetBoundToMaximumHeight() + slack) << "round " << round;
      }
  }
  // Corner normals square to a flat triangle: both bounds 0.
  const P flat[3] = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
  // Every normal equals the flat triangle's own normal, so the net stays in its plane.
  const V up[3] = {V(0, 0, 1), V(0, 0, 1), V(0, 0, 1)};
  ASSERT_EQ(oper.Run(RKMPolyMathPNTriangleSurface(flat, up)), S_OK);
  EXPECT_EQ(oper.GetBoundToMinimumHeight(), 0.0);
  EXPECT_EQ(oper.GetBoundToMaximumHeight(), 0.0);
}

TEST(Thickness, KindsWithoutABoundAreNotReportedThin)
{
  RKMPolyMathCurveThicknessOper curves;
  // These control points bulge away from their chord. The Bézier run therefore gives a positive
  // bound before each case.
  const P bent[4] = {P(0, 0, 0), P(0, 3, 0), P(1, 3, 0), P(1, 0, 0)};
  const RKMPolyMathCubicBezierCurve bezier(bent);
  // Each Run first forgets the previous bound: a kind that is not visited may not answer with it.
  const RKMPolyMathCircleCurve circle(P(0, 0, 0), V(0, 0, 1), 1.0);
  const P points[2] = {P(0, 0, 0), P(1, 1, 1)};
  const RKMPolyMathPolyLineCurve polyline(points, 2);
  const double data[12] = {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0}, knots[2] = {0, 1};
  const RKMPolyMathCubicBSplineCurve bspline(4, data, knots, 0);
  const RKMPolyMathCubicBSplineSurface surface(
      std::vector<double>{0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 1, 0, 1, 1, 1, 2, 1, 1, 3, 1, 0,
                          0, 2, 0, 1, 2, 1, 2, 2, 1, 3, 2, 0, 0, 3, 0, 1, 3, 0, 2, 3, 0, 3, 3, 0}
          .data());
  const RKMPolyMathCubicBSplineSurfaceIsopar isopar(&surface, 0, 0.5, 1);
  const RKMPolyMathInQuadCurve inQuad(surface, 0, 0, 1, 1);
  // Each curve kind is paired with the status Run must return. The in-quad curve fails, while the
  // others are not implemented.
  const struct
  {
    const RKMPolyMathCurve *curve;
    HRESULT expected;
  } cases[] = {{&circle, E_NOTIMPL}, {&polyline, E_NOTIMPL}, {&bspline, E_NOTIMPL}, {&isopar, E_NOTIMPL},
               {&inQuad, E_FAIL}};
  for (const auto &c : cases)
  {
    ASSERT_EQ(curves.Run(bezier), S_OK);
    ASSERT_GT(curves.GetUpperBoundToThickness(), 0.0);
    EXPECT_EQ(curves.Run(*c.curve), c.expected) << "kind " << c.curve->GetType();
    EXPECT_EQ(curves.GetUpperBoundToThickness(), 0.0);
  }
  EXPECT_EQ(curves.Run(bezier), S_OK);
  // A straight line curve succeeds with zero thickness, overwriting the Bézier's bound.
  EXPECT_EQ(curves.Run(RKMPolyMathLineCurve(P(0, 0, 0), P(1, 2, 3))), S_OK);
  EXPECT_EQ(curves.GetUpperBoundToThickness(), 0.0);

  RKMPolyMathSurfaceThicknessOper surfaces;
  const P corners[3] = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
  const V tilted[3] = {V(0.6, 0, 0.8), V(0, 0.6, 0.8), V(-0.6, 0, 0.8)};
  const RKMPolyMathPNTriangleSurface pn(corners, tilted);
  ASSERT_EQ(surfaces.Run(pn), S_OK);
  ASSERT_GT(surfaces.GetBoundToMaximumHeight() - surfaces.GetBoundToMinimumHeight(), 0.0);
  EXPECT_EQ(surfaces.Run(RKMPolyMathSphereSurface(P(0, 0, 0), 1.0)), E_NOTIMPL);
  EXPECT_EQ(surfaces.GetBoundToMaximumHeight(), 0.0);
  // Aligned corners give no flat triangle to measure from, however the net bulges.
  ASSERT_EQ(surfaces.Run(pn), S_OK);
  // Collinear corners make the edge cross product zero, so Run fails and both bounds drop to zero.
  const P aligned[3] = {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)};
  EXPECT_EQ(surfaces.Run(RKMPolyMathPNTriangleSurface(aligned, tilted)), E_FAIL);
  EXPECT_EQ(surfaces.GetBoundToMinimumHeight(), 0.0);
  EXPECT_EQ(surfaces.GetBoundToMaximumHeight(), 0.0);
}
