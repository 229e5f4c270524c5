// The analytic quad surfaces checked by property at random parameters: implicit equations, partial
// derivatives against central differences of Evaluate, normals, and the solid of revolution's profile
// reading and grid proposal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RKMMathConstants.h"
#include "RKMMathLine.h"
#include "RKMMathPlane.h"
#include "RKMPolyMathCircleCurve.h"
#include "RKMPolyMathConeSurface.h"
#include "RKMPolyMathCylinderSurface.h"
#include "RKMPolyMathInQuadCurve.h"
#include "RKMPolyMathLineCurve.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathPolyLineCurve.h"
#include "RKMPolyMathSolidOfRevolutionSurface.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathTorusSurface.h"

namespace
{
using V = RKMMathVector;
using P = RKMMathPoint;
// vMax is compared with == against this value, and it serves as the v range's upper end, so it
// must match the surface's bound bit for bit.
constexpr double kFloat2Pi = 6.2831854820251465;

// Builds a fresh distribution on each call and draws one value in [lo, hi).
double Uniform(std::mt19937_64 &g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }

/// A random direct orthonormal frame (W = U × V).
void Frame(std::mt19937_64 &g, V &u, V &v, V &w)
{
  // Draws again until Normalize reports S_OK, so u is a unit vector.
  do
    u = V(Uniform(g, -1, 1), Uniform(g, -1, 1), Uniform(g, -1, 1));
  while (u.Normalize() != S_OK);
  // Crossing with u makes v perpendicular to u. w = u × v is then a unit vector, completing a
  // right-handed frame.
  v = u ^ V(Uniform(g, -1, 1), Uniform(g, -1, 1), Uniform(g, -1, 1));
  v.Normalize();
  w = u ^ v;
}

// The distance from p to the line through o along w.
double DistanceToAxis(const P &p, const P &o, const V &w) { return RKMMathLine(o, w).DistanceTo(p); }

struct Case
{
  std::string name;
  std::unique_ptr<RKMPolyMathQuadSurface> surface;
  /// Zero on the surface.
  std::function<double(const P &)> implicit;
  /// Sets the orientation to −1 (null: the kind has none).
  std::function<void(RKMPolyMathQuadSurface &)> flip;
};

// All five surfaces of a round share one random frame, origin and set of sizes. big exceeds r by
// 0.5 to 4, and alpha stays in [0.1, 1.3], below π/2, so tan(alpha) is finite and positive.
std::vector<Case> RandomSurfaces(std::mt19937_64 &g)
{
  V u, v, w;
  Frame(g, u, v, w);
  const P o(Uniform(g, -5, 5), Uniform(g, -5, 5), Uniform(g, -5, 5));
  const double r = Uniform(g, 0.5, 3), big = r + Uniform(g, 0.5, 4), alpha = Uniform(g, 0.1, 1.3);
  std::vector<Case> cases;

  auto plane = std::make_unique<RKMPolyMathPlaneSurface>(RKMMathPlane(o, u, v));
  // The plane spans u and v, so its signed distance is the offset along w = u × v.
  cases.push_back({"plane", std::move(plane), [=](const P &p) { return (p - o) * w; },
                   [](RKMPolyMathQuadSurface &s) { s.CastAsPlane()->SetOrientation(-1); }});
  auto cylinder = std::make_unique<RKMPolyMathCylinderSurface>(o, w, r);
  cylinder->SetBaseAxis(u, v);
  // The cylinder has no flip function, so its flipped clone's normal is expected to stay
  // unchanged.
  cases.push_back({"cylinder", std::move(cylinder), [=](const P &p) { return DistanceToAxis(p, o, w) - r; }, nullptr});
  auto sphere = std::make_unique<RKMPolyMathSphereSurface>(o, r);
  sphere->SetBaseAxis(u, v, w);
  cases.push_back({"sphere", std::move(sphere), [=](const P &p) { return p.DistanceTo(o) - r; },
                   [](RKMPolyMathQuadSurface &s) { s.CastAsSphere()->SetOrientation(-1); }});
  // The base origin lies on the axis, 1.5 above the apex.
  auto cone = std::make_unique<RKMPolyMathConeSurface>(o, w, alpha);
  // The apex is at o. The cone's implicit function uses |height|, so it is zero on both nappes.
  cone->SetBaseAxis(o + w * 1.5, u, v);
  cone->SetRefRadius(r);
  cases.push_back({"cone", std::move(cone),
                   [=](const P &p) { return DistanceToAxis(p, o, w) - std::fabs(std::tan(alpha) * ((p - o) * w)); },
                   [](RKMPolyMathQuadSurface &s) { s.CastAsCone()->SetOrientation(-1); }});
  auto torus = std::make_unique<RKMPolyMathTorusSurface>(o, w, big, r);
  torus->SetBaseAxis(u, v);
  // The torus's implicit function is the distance to the circle of radius big about the axis in
  // the plane through o, minus r.
  cases.push_back({"torus", std::move(torus),
                   [=](const P &p)
                   {
                     const double h = (p - o) * w, d = DistanceToAxis(p, o, w);
                     return std::sqrt((d - big) * (d - big) + h * h) - r;
                   },
                   [](RKMPolyMathQuadSurface &s) { s.CastAsTorus()->SetOrientation(-1); }});
  return cases;
}

// A profile, a turn angle and a tolerance passed to EvaluateGridLimits.
struct GridCase
{
  const RKMPolyMathCurve *profile;
  double turn, tol;
};

void ExpectNear(const V &a, const V &b, double tol)
{
  EXPECT_LE((a - b).Norm(), tol) << a.x << ' ' << a.y << ' ' << a.z;
}
} // namespace

TEST(RKMPolyMathQuadSurface, RandomPointsSatisfyTheirSurfaceAndDerivatives)
{
  const unsigned seed = 20250711u;
  std::mt19937_64 g(seed);
  for (int round = 0; round < 20; ++round)
    for (Case &c : RandomSurfaces(g))
    {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ", " + c.name);
      const RKMPolyMathQuadSurface &s = *c.surface;
      // The clone must have the same type and give the same points. The flipped clone's normal
      // must be negated wherever the kind has a flip.
      std::unique_ptr<RKMPolyMathQuadSurface> clone(s.Clone());
      ASSERT_NE(clone, nullptr);
      EXPECT_EQ(clone->GetType(), s.GetType());
      std::unique_ptr<RKMPolyMathQuadSurface> flipped(s.Clone());
      if (c.flip)
        c.flip(*flipped);
      for (int k = 0; k < 10; ++k)
      {
        // u lies in [−4, 4] and v in [−2, 2]. Every Evaluate overload, the clone and the flipped
        // clone are evaluated at the same uv.
        const double uv[2] = {Uniform(g, -4, 4), Uniform(g, -2, 2)};
        P p[5];
        V n[5];
        s.Evaluate(uv[0], uv[1], p[0], n[0]);
        s.Evaluate(uv[0], uv[1], p[1]);
        s.Evaluate(uv[0], uv[1], n[1]);
        s.Evaluate(uv, p[2]);
        s.Evaluate(uv, p[3], n[2]);
        clone->Evaluate(uv[0], uv[1], p[4], n[3]);
        flipped->Evaluate(uv[0], uv[1], n[4]);
        // p[1] to p[4] and n[1] to n[3] must match the four-output call to within 1e-12.
        for (int i = 1; i < 5; ++i)
          ExpectNear(p[i] - p[0], V(), 1e-12);
        for (int i = 1; i < 4; ++i)
          ExpectNear(n[i], n[0], 1e-12);
        ExpectNear(n[4], c.flip ? -n[0] : n[0], 1e-15);
        EXPECT_NEAR(c.implicit(p[0]), 0.0, 1e-9);
        EXPECT_NEAR(n[0].Norm(), 1.0, 1e-9);

        double d[2][3];
        s.EvaluatePartialDerivatives(uv, d[0], d[1]);
        for (int j = 0; j < 2; ++j)
        {
          // With h = 1e-5, the central-difference truncation is near 1e-10 times the third
          // derivative, well under the 1e-7 bound.
          const double h = 1e-5, e[2] = {j == 0 ? h : 0.0, j == 1 ? h : 0.0};
          P a, b;
          s.Evaluate(uv[0] + e[0], uv[1] + e[1], a);
          s.Evaluate(uv[0] - e[0], uv[1] - e[1], b);
          const V partial(d[j][0], d[j][1], d[j][2]);
          ExpectNear(partial, (a - b) / (2 * h), 1e-7);
          // Each partial must be tangent, that is, perpendicular to the unit normal.
          EXPECT_NEAR(n[0] * partial, 0.0, 1e-12);
        }
      }
    }
}

TEST(RKMPolyMathQuadSurface, SphereInwardNormalAndCylinderFrame)
{
  RKMPolyMathSphereSurface sphere(P(1, 2, 3), 2.0);
  // With orientation −1 the normal points to the centre: (centre − p) divided by the radius 2.
  sphere.SetBaseAxis(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1));
  sphere.SetOrientation(-1);
  P p;
  V n;
  sphere.Evaluate(0.7, -0.4, p, n);
  ExpectNear(n, (P(1, 2, 3) - p) / 2.0, 1e-15);
  double a = -1, b = -1;
  // Both outputs start at −1, so the check also shows that the call wrote zero to each.
  sphere.GetMaxSecondDerivatives(a, b);
  EXPECT_TRUE(a == 0.0 && b == 0.0);

  RKMPolyMathCylinderSurface cylinder(P(), V(0, 0, 1), 4.0);
  EXPECT_FALSE(cylinder.AreBaseAxisSet());
  // (0, 1, 0) × (1, 0, 0) = (0, 0, −1) opposes the axis and leaves AreBaseAxisSet false, whereas
  // (1, 0, 0) × (0, 1, 0) = (0, 0, 1) sets it.
  cylinder.SetBaseAxis(V(0, 1, 0), V(1, 0, 0));
  EXPECT_FALSE(cylinder.AreBaseAxisSet());
  cylinder.SetBaseAxis(V(1, 0, 0), V(0, 1, 0));
  EXPECT_TRUE(cylinder.AreBaseAxisSet());
}

TEST(RKMPolyMathSolidOfRevolution, ProfilesAreTurnedAboutTheAxis)
{
  const RKMMathLine axis(P(1, 1, 0), V(0, 0, 1));
  // A circle of radius 1.5 in the plane y = 1, centred 3 from the axis.
  RKMPolyMathCircleCurve circle(P(4, 1, 2), V(0, 1, 0), 1.5);
  circle.SetBaseAxis(V(1, 0, 0), V(0, 0, 1));
  RKMPolyMathSolidOfRevolutionSurface torusLike(axis, &circle, 2.0);
  // Clone is expected to answer null for this surface.
  EXPECT_EQ(torusLike.Clone(), nullptr);
  const unsigned seed = 7100u;
  std::mt19937_64 g(seed);
  for (int k = 0; k < 50; ++k)
  {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(k));
    // u stays in [0, 3], below π, so the unsigned angle from GetAngleTo equals u.
    const double u = Uniform(g, 0, 3), v = Uniform(g, 0, kFloat2Pi);
    P q, p;
    V n;
    circle.Evaluate(v, q);
    torusLike.Evaluate(u, v, p, n);
    // Turning q by u about the axis keeps both its distance from the axis and its height z.
    EXPECT_NEAR(axis.DistanceTo(p), axis.DistanceTo(q), 1e-12);
    EXPECT_NEAR(p.z, q.z, 1e-12);
    EXPECT_NEAR((q - axis.Project(q)).GetAngleTo(p - axis.Project(p)), u, 1e-9);
  }

  // Indices past either end read the last or the first point.
  const P points[3] = {{2, 1, 0}, {3, 1, 1}, {1, 4, 2}};
  RKMPolyMathPolyLineCurve polyline(points, 3);
  RKMPolyMathSolidOfRevolutionSurface solid(axis, &polyline, 1.0);
  const double vs[] = {5.0, -1.0, 1.7, 1e300, std::numeric_limits<double>::quiet_NaN()};
  // Past the end (5 and 1e300) reads the last vertex; below the start (−1) and NaN read the first;
  // 1.7 reads vertex 1.
  const int expected[] = {2, 0, 1, 2, 0};
  for (int i = 0; i < 5; ++i)
  {
    P p;
    V n;
    solid.Evaluate(0.0, vs[i], p, n);
    ExpectNear(p - points[expected[i]], V(), 1e-15);
  }
  double a = -1, b = -1;
  solid.GetMaxSecondDerivatives(a, b);
  // 3 is the distance of (1, 4, 2), the farthest profile point, from the axis through (1, 1) along
  // z.
  EXPECT_TRUE(a == 3.0 && b == 0.0);

  // No array, or no point, is no profile: nothing is written.
  for (const RKMPolyMathPolyLineCurve &empty :
       {RKMPolyMathPolyLineCurve(nullptr, 3), RKMPolyMathPolyLineCurve(points, 0)})
  {
    // Neither polyline gives a profile point, so Evaluate must leave the 9s in p and n.
    RKMPolyMathSolidOfRevolutionSurface none(axis, &empty, 1.0);
    P p(9, 9, 9);
    V n(9, 9, 9);
    none.Evaluate(0.5, 0.0, p, n);
    EXPECT_TRUE(p == P(9, 9, 9) && n == V(9, 9, 9));
  }
}

TEST(RKMPolyMathSolidOfRevolution, GridLimitsKeepTheSagWithinTolerance)
{
  const RKMMathLine axis(P(), V(0, 0, 1));
  const unsigned seed = 4242u;
  std::mt19937_64 g(seed);
  double uMin, uMax, vMin, vMax, du, dv;
  int nU, nV;
  for (int k = 0; k < 200; ++k)
  {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(k));
    // tol runs from 1e-4·r to 2.5·r, so in some cases it exceeds 2·bigR and the exact count check
    // is skipped.
    const double r = Uniform(g, 0.01, 5), d = Uniform(g, 0, 10), tol = r * Uniform(g, 1e-4, 2.5);
    const double turn = Uniform(g, 0, 2 * RKMPI);
    RKMPolyMathCircleCurve circle(P(d, 0, 0), V(0, 1, 0), r);
    circle.SetBaseAxis(V(1, 0, 0), V(0, 0, 1));
    RKMPolyMathSolidOfRevolutionSurface solid(axis, &circle, turn);
    ASSERT_EQ(solid.EvaluateGridLimits(tol, uMin, uMax, vMin, vMax, nU, nV, du, dv), S_OK);
    // u covers [0, turn], and v covers the whole circle up to kFloat2Pi.
    EXPECT_TRUE(uMin == 0.0 && uMax == turn && vMin == 0.0 && vMax == kFloat2Pi);
    ASSERT_TRUE(nU >= 1 && nV >= 2);
    // nU counts steps, while nV counts grid points, hence nV − 1 steps in v.
    EXPECT_DOUBLE_EQ(du * nU, turn);
    EXPECT_DOUBLE_EQ(dv * (nV - 1), kFloat2Pi);
    // d + r is the circle's farthest distance from the axis, where an angular step sags most.
    const double bigR = d + r;
    if (tol < 2 * bigR)
    {
      // A chord across angle θ on radius R sags by R(1 − cos(θ/2)). Setting this equal to tol
      // gives θ = 2·acos(1 − tol/R), which needs tol < 2R; nU is the turn divided by θ, rounded
      // up.
      EXPECT_EQ(nU, static_cast<int>(std::ceil(turn / (2 * std::acos(1 - tol / bigR)))));
    }
    // Both steps must keep the sag within tol, with a relative slack of 1e-12.
    EXPECT_LE(bigR * (1 - std::cos(du / 2)), tol * (1 + 1e-12));
    EXPECT_LE(r * (1 - std::cos(dv / 2)), tol * (1 + 1e-12));
  }

  const P points[4] = {{1, 0, 0}, {2, 0, 1}, {1, 0, 2}, {0, 0, 3}};
  RKMPolyMathPolyLineCurve polyline(points, 4);
  RKMPolyMathSolidOfRevolutionSurface solid(axis, &polyline, RKMPI);
  // Four points give v in [0, 3] with one step per segment. The farthest point, (2, 0, 1), is 2
  // from the axis, so with tol 0.1 the step is 2·acos(0.95) ≈ 0.635 and nU = ceil(π / 0.635) =
  // ceil(4.95) = 5.
  ASSERT_EQ(solid.EvaluateGridLimits(0.1, uMin, uMax, vMin, vMax, nU, nV, du, dv), S_OK);
  EXPECT_TRUE(vMin == 0.0 && vMax == 3.0 && nV == 4 && dv == 1.0);
  EXPECT_EQ(nU, static_cast<int>(std::ceil(RKMPI / (2 * std::acos(1 - 0.1 / 2.0)))));

  // A profile on the axis, a zero turn angle and tol > 2r give a grid of one step around the axis.
  RKMPolyMathLineCurve onAxis(P(0, 0, 0), P(0, 0, 1));
  RKMPolyMathCircleCurve small(P(3, 0, 0), V(0, 1, 0), 0.5);
  // The three cases are a profile on the axis (farthest distance 0), a zero turn, and tol 10,
  // which is above 2·3.5 for the small circle.
  const GridCase coarse[] = {{&onAxis, 2 * RKMPI, 0.1}, {&polyline, 0.0, 0.1}, {&small, 1.0, 10.0}};
  for (const auto &c : coarse)
  {
    RKMPolyMathSolidOfRevolutionSurface s(axis, c.profile, c.turn);
    ASSERT_EQ(s.EvaluateGridLimits(c.tol, uMin, uMax, vMin, vMax, nU, nV, du, dv), S_OK);
    EXPECT_TRUE(nU == 1 && du == c.turn && nV >= 2 && std::isfinite(dv));
  }

  // The others fail and leave the outputs as they were.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  RKMPolyMathPlaneSurface plane;
  RKMPolyMathInQuadCurve inQuad(plane, 0, 0, 1, 1);
  const RKMPolyMathPolyLineCurve noArray(nullptr, 4);
  // Failing cases: tol zero, negative, NaN or infinite; turn NaN or infinite; no profile; an
  // in-quad profile; a polyline without an array; and tol 1e-300.
  const GridCase bad[] = {{&polyline, 1, 0},   {&polyline, 1, -1},     {&polyline, 1, nan}, {&polyline, 1, inf},
                          {&polyline, nan, 1}, {&polyline, inf, 1},    {nullptr, 1, 1},     {&inQuad, 1, 1},
                          {&noArray, 1, 1},    {&polyline, 1, 1e-300}, {&small, 1, 1e-300}};
  for (const auto &c : bad)
  {
    RKMPolyMathSolidOfRevolutionSurface s(axis, c.profile, c.turn);
    // −7 is a sentinel that the call must leave in place when it fails.
    nU = nV = -7;
    EXPECT_EQ(s.EvaluateGridLimits(c.tol, uMin, uMax, vMin, vMax, nU, nV, du, dv), E_FAIL) << c.tol << ' ' << c.turn;
    EXPECT_TRUE(nU == -7 && nV == -7);
  }
}
