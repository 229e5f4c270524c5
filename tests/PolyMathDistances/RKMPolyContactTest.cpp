// Triangle contact within a distance: the answer, the distance and the closest points against the exact
// distance of CGAL's rational kernel on random pairs of every kind (near, crossing, parallel, sharing a
// vertex or an edge, without area), the plain and fast forms against each other, crossings with the flag,
// and the known cases.
#include "DistanceOracle.h"
#include "RKMPolyMathGeoUtil.h"
#include "RKMTolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace
{
using P = RKMMathPoint;
using V = RKMMathVector;
using U = RKMPolyMathGeoUtil;
using Rng = std::mt19937_64;

double OnTriangle(const P &p, const P *t)
{
  bool supported;
  return RKMDistanceOracle::SquaredDistance({RKMDistanceOracle::Kind::Point, {p, p, p}, V(), 0.0},
                                            {RKMDistanceOracle::Kind::Triangle, {t[0], t[1], t[2]}, V(), 0.0},
                                            supported);
}

// A second triangle of the given kind against t1.
void Partner(Rng &g, const P *t1, int kind, P *t2)
{
  std::uniform_real_distribution<double> u(-1, 1);
  auto near = [&](const P &p, double r) { return p + V(u(g), u(g), u(g)) * r; };
  const V n = (t1[1] - t1[0]) ^ (t1[2] - t1[0]);
  const P inside = P((t1[0].AsVector() + t1[1].AsVector() + t1[2].AsVector()) * (1.0 / 3));
  switch (kind)
  {
  case 0: // anywhere near
    for (int i = 0; i < 3; ++i)
      t2[i] = near(inside, 2);
    break;
  case 1: // through a point of t1
    t2[0] = near(inside, 0.3) + n * 0.5, t2[1] = near(inside, 1) - n * 0.5, t2[2] = near(inside, 1) - n * 0.3;
    break;
  case 2: // parallel, above
  {
    const V unit = n * (1 / std::sqrt(n * n));
    const double h = 0.2 * (1 + u(g));
    for (int i = 0; i < 3; ++i)
    {
      const P q = near(t1[i], 0.5);
      t2[i] = q - unit * ((q - t1[0]) * unit) + unit * h;
    }
    break;
  }
  case 3: // a shared vertex
    t2[0] = t1[0], t2[1] = near(t1[0], 1), t2[2] = near(t1[0], 1);
    break;
  case 4: // a shared edge
    t2[0] = t1[0], t2[1] = t1[1], t2[2] = near(inside, 1);
    break;
  default: // without area
    t2[0] = near(inside, 1.5), t2[1] = near(inside, 1.5);
    t2[2] = P((t2[0].AsVector() + t2[1].AsVector()) * 0.5);
    break;
  }
}
} // namespace

TEST(RKMPolyContact, KnownCases)
{
  const P t[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, up[3] = {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
  double d2 = -1;
  P p1, p2;
  EXPECT_EQ(0, U::TriangleToTriangleContact(t, up, 1, d2, p1, p2, 0, 1e-9));
  EXPECT_EQ(1, U::TriangleToTriangleContact(t, up, 4, d2, p1, p2, 0, 1e-9));
  EXPECT_EQ(4, d2);

  const P touching[3] = {{0.2, 0.2, 0}, {0.2, 0.2, 1}, {1, 1, 1}};
  ASSERT_EQ(1, U::TriangleToTriangleContact(t, touching, 0.5, d2, p1, p2, 0, 1e-9));
  EXPECT_TRUE(d2 == 0 && p1 == P(0.2, 0.2, 0) && p2 == P(0.2, 0.2, 0));

  // The nearest vertex of a crossing triangle projects inside, but an edge crosses: distance 0.
  const P t1[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, t2[3] = {{1, 1, 0.1}, {0.5, 0.5, -1}, {1.5, 0.5, -1}};
  ASSERT_EQ(1, U::TriangleToTriangleContact(t1, t2, 1, d2, p1, p2, 0, 1e-9));
  EXPECT_EQ(0, d2);
  ASSERT_EQ(1, U::TriangleToTriangleContact(t1, t2, 1, d2, p1, p2, 1, 1e-9));
  EXPECT_TRUE(d2 == 0 && OnTriangle(p1, t1) < 1e-24 && OnTriangle(p1, t2) < 1e-24 && OnTriangle(p2, t1) < 1e-24 &&
              OnTriangle(p2, t2) < 1e-24 && (p1 - p2).SquareNorm() > 1e-4);
  EXPECT_EQ(0, U::TriangleToTriangleContact(nullptr, t2, 1, d2, p1, p2, 0, 1e-9));

  // An unusable tolerance: the default's thresholds, and the same answers.
  U::FastTriangleContactAccelerator fast(RKMTolerance(-1, NAN, 0));
  ASSERT_EQ(1, U::FastTriangleToTriangleContact(t, up, 4, d2, p1, p2, fast));
  EXPECT_EQ(4, d2);
}

TEST(RKMPolyContact, MatchesTheExactDistance)
{
  const std::uint64_t seed = 6501;
  SCOPED_TRACE("seed " + std::to_string(seed));
  Rng g(seed);
  std::uniform_real_distribution<double> u(-1, 1), around(0.5, 1.5);
  U::FastTriangleContactAccelerator accelerator{RKMTolerance(1e-3, 1e-9, 1e-12)};
  const double tol = 1e-9;
  int yes = 0, no = 0, crossings = 0;
  for (int trial = 0; trial < 6000; ++trial)
  {
    const int kind = trial % 6;
    P t1[3] = {P(u(g), u(g), u(g)), P(u(g), u(g), u(g)), P(u(g), u(g), u(g))}, t2[3];
    Partner(g, t1, kind, t2);
    const double exact = RKMDistanceOracle::TriangleTriangleSquared(t1, t2);
    const double maxSq = trial % 7 == 0 ? exact : exact * around(g) + (trial % 5 == 0 ? 1e-3 : 0);
    const std::string where = "trial " + std::to_string(trial) + " kind " + std::to_string(kind);
    double d2 = -1, f2 = -1;
    P p1, p2, q1, q2;
    const unsigned char plain = U::TriangleToTriangleContact(t1, t2, maxSq, d2, p1, p2, 0, tol);
    const unsigned char quick = U::FastTriangleToTriangleContact(t1, t2, maxSq, f2, q1, q2, accelerator);
    ASSERT_EQ(plain, quick) << where;
    if (std::fabs(exact - maxSq) > 1e-9 * (1 + maxSq))
    {
      ASSERT_EQ(exact <= maxSq, plain != 0) << where << " exact " << exact << " maxSq " << maxSq;
    }
    if (plain)
    {
      ++yes;
      EXPECT_NEAR(exact, d2, 1e-12) << where;
      EXPECT_NEAR(d2, f2, 1e-12) << where;
      EXPECT_LT(OnTriangle(p1, t1) + OnTriangle(p2, t2), 1e-20) << where;
      EXPECT_NEAR((p1 - p2).SquareNorm(), d2, 1e-12) << where;
    }
    else
      ++no;

    // With the flag, crossing pairs give the two ends of their crossing, on both triangles.
    if (exact == 0 && U::TriangleToTriangleContact(t1, t2, 0.01, d2, p1, p2, 1, tol) && d2 == 0 &&
        (p1 - p2).SquareNorm() > 0)
    {
      ++crossings;
      for (const P &x : {p1, p2})
        EXPECT_LT(OnTriangle(x, t1) + OnTriangle(x, t2), 1e-20) << where;
    }
  }
  EXPECT_GT(yes, 1000);
  EXPECT_GT(no, 1000);
  EXPECT_GT(crossings, 300);
}
