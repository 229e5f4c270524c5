// Triangle against box, rectangle and ray: the exact tests against CGAL's exact answers on small integer
// coordinates (touching, flat boxes and triangles without area are common there), the fast test by its
// contract, the ray test against exact weights, and the known cases.
#include "DistanceOracle.h"
#include "RKMPolyExactArithmetic.h"
#include "RKMPolyRayTriangleIntersector.h"
#include "RKMPolyTriangleBoxIntersector.h"
#include "RKMPolyTriangleBoxIntersector2.h"
#include "RKMPolyTriangleRectangleIntersector.h"

#include "RKMMathBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
using P = RKMMathPoint;
using V = RKMMathVector;
using Rng = std::mt19937_64;
// Quiet NaN that goes into a vertex or a ray to make input both tests must turn down.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Draws a whole number in [0, n); for example, n = 5 gives 0 to 4.
int Small(Rng &g, int n) { return static_cast<int>(g() % n); }
// Point with whole coordinates in [0, n) on each axis. Small grids like this make touching cases
// common.
P SmallPoint(Rng &g, int n) { return P(Small(g, n), Small(g, n), Small(g, n)); }

// Fills lo and hi for each axis with the smaller and larger of two draws, so lo <= hi always
// holds. When the two draws are equal, that axis has zero extent and the box is flat. The arrays
// are handed back so that the oracle sees the same bounds.
RKMMathBox SmallBox(Rng &g, int n, double lo[3], double hi[3])
{
  for (int i = 0; i < 3; ++i)
  {
    const int a = Small(g, n), b = Small(g, n);
    lo[i] = std::min(a, b), hi[i] = std::max(a, b);
  }
  return RKMMathBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
}

} // namespace

TEST(RKMPolyTriangleBox, KnownCasesAndBadInput)
{
  RKMPolyExactArithmetic adaptive(RKMPolyExactArithmetic::Adaptive);
  RKMPolyTriangleBoxIntersector2 exact(&adaptive);
  const RKMMathBox cube(0, 1, 0, 1, 0, 1), flat(0, 1, 0, 1, 0, 0);
  auto fast = [](const P *t, const RKMMathBox &b, double tol) {
    return RKMPolyTriangleBoxIntersector::Intersects(t[0], t[1], t[2], b, tol);
  };
  // offCorner sits at z = 0.5 with its long edge on x + y = 2.05. The cube corner lies on x + y =
  // 2, so the triangle just misses the cube, although their bounding boxes overlap.
  const P far[3] = {{5, 0, 0}, {6, 1, 0}, {5, 1, 1}}, inside[3] = {{0.5, 0.5, 0.5}, {3, 0, 0}, {0, 3, 0}},
          slicing[3] = {{-10, -10, 0.5}, {20, -10, 0.5}, {-10, 20, 0.5}},
          nearFace[3] = {{1.005, -1, -1}, {1.005, 3, -1}, {1.005, 0.5, 3}},
          acrossFlat[3] = {{0.5, -1, 1}, {0.5, 2, 1}, {0.5, 0.5, -1}},
          offCorner[3] = {{0.8, 1.25, 0.5}, {1.25, 0.8, 0.5}, {1.25, 1.25, 0.5}},
          throughFlat[3] = {{-1, 0.5, 0}, {2, 0.5, 1}, {2, 0.5, -1}}, bad[3] = {{NaN, 0, 0}, {1, 1, 1}, {0, 1, 0}};
  // The fast test returns 1 or 0. The exact test returns 4 for meeting, 0 for apart and -1 for
  // refused input.
  EXPECT_EQ(0, fast(far, cube, 0));
  EXPECT_EQ(0, exact.Intersect(far, cube));
  EXPECT_EQ(1, fast(inside, cube, 0));
  EXPECT_EQ(4, exact.Intersect(inside, cube));
  EXPECT_EQ(1, fast(slicing, cube, 0));
  EXPECT_EQ(4, exact.Intersect(slicing, cube));
  EXPECT_EQ(0, fast(nearFace, cube, 0));
  // nearFace lies in the plane x = 1.005. That is outside the cube with no tolerance, and inside
  // once the box is inflated by 0.1 of its width.
  EXPECT_EQ(1, fast(nearFace, cube, 0.1)) << "0.05 box widths outside a face, tolerance 0.1";
  EXPECT_EQ(1, fast(acrossFlat, flat, 0)) << "a flat box";
  EXPECT_EQ(4, exact.Intersect(acrossFlat, flat));
  EXPECT_EQ(1, fast(offCorner, cube, 0.1)) << "the bevels honour the tolerance";
  EXPECT_EQ(4, exact.Intersect(throughFlat, flat)) << "never a negative answer";
  EXPECT_EQ(0, fast(bad, cube, 0));
  EXPECT_EQ(-1, exact.Intersect(bad, cube));
  EXPECT_EQ(-1, exact.Intersect(nullptr, cube));
  // A default-constructed box gives no intersection from either test.
  EXPECT_EQ(0, fast(inside, RKMMathBox(), 0));
  EXPECT_EQ(0, exact.Intersect(inside, RKMMathBox()));

  // Rectangle: crossing its interior, and lying in its plane.
  const P square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  // crossing passes through (1, 1, 0) inside the square. lying is coplanar with the square and
  // inside it, which the rectangle test reports as -7.
  const P crossing[3] = {{1, 1, -1}, {1, 1, 1}, {3, 3, 1}}, lying[3] = {{0.5, 0.5, 0}, {1, 0.5, 0}, {0.5, 1, 0}};
  RKMPolyTriangleRectangleIntersector rect(&adaptive);
  EXPECT_EQ(4, rect.Intersect(crossing, square));
  EXPECT_EQ(-7, rect.Intersect(lying, square));
  EXPECT_EQ(-1, RKMPolyTriangleRectangleIntersector(nullptr).Intersect(crossing, square));

  // Ray: parallel to the plane, through an edge, behind the origin, from NaN.
  RKMPolyRayTriangleIntersector ray(1e-12);
  RKMPolyRayTriangleIntersector::Result r;
  // Starts at 7 so that the test can see Run overwrite it: 1 for a parallel ray, 0 otherwise.
  unsigned char parallel = 7;
  const P a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  EXPECT_EQ(S_FALSE, ray.Run(P(0.2, 0.2, 1), V(1, 0, 0), a, b, c, r, &parallel));
  EXPECT_EQ(1, parallel);
  // The ray drops from (0.5, 0, 1) onto the middle of edge ab. With a unit direction this gives t
  // = 1, wa = wb = 0.5 and wc = 0.
  ASSERT_EQ(S_OK, ray.Run(P(0.5, 0, 1), V(0, 0, -1), a, b, c, r, &parallel));
  EXPECT_TRUE(parallel == 0 && r.t == 1 && r.wc == 0 && r.wa == 0.5 && r.wb == 0.5);
  // The ray points away from the triangle, yet Run still reports S_OK with t = -1, so hits behind
  // the origin come back as a negative t.
  ASSERT_EQ(S_OK, ray.Run(P(0.25, 0.25, 1), V(0, 0, 1), a, b, c, r));
  EXPECT_EQ(-1, r.t);
  // Sentinel value: NaN inputs must return S_FALSE and leave the result untouched.
  r.t = 9;
  EXPECT_EQ(S_FALSE, ray.Run(P(NaN, 0.2, 1), V(0, 0, -1), a, b, c, r));
  EXPECT_EQ(S_FALSE, ray.Run(P(0.2, 0.2, 1), V(0, 0, NaN), a, b, c, r));
  EXPECT_EQ(9, r.t);
}

TEST(RKMPolyTriangleBox, ExactBoxTestMatchesCgal)
{
  const std::uint64_t seed = 6401;
  SCOPED_TRACE("seed " + std::to_string(seed));
  Rng g(seed);
  RKMPolyExactArithmetic adaptive(RKMPolyExactArithmetic::Adaptive), gridded(RKMPolyExactArithmetic::Gridded);
  // Coordinates stay within 0 to 4, plus halves from the midpoints, well inside the grid limit of
  // 16.
  ASSERT_EQ(S_OK, gridded.SetMaxCoord(16));
  RKMPolyTriangleBoxIntersector2 byAdaptive(&adaptive), byGrid(&gridded);
  int meets = 0;
  for (int trial = 0; trial < 30000; ++trial)
  {
    P t[3] = {SmallPoint(g, 5), SmallPoint(g, 5), SmallPoint(g, 5)};
    // Every fifth trial puts t[2] at the midpoint of t[0] and t[1], giving a triangle without area
    // whose coordinates may be halves.
    if (trial % 5 == 0)
      t[2] = P((t[0].AsVector() + t[1].AsVector()) * 0.5);
    double lo[3], hi[3];
    const RKMMathBox box = SmallBox(g, 5, lo, hi);
    const bool expected = RKMDistanceOracle::TriangleMeetsBox(t, lo, hi);
    meets += expected;
    ASSERT_EQ(expected ? 4 : 0, byAdaptive.Intersect(t, box)) << "trial " << trial;
    ASSERT_EQ(expected ? 4 : 0, byGrid.Intersect(t, box)) << "trial " << trial;
  }
  // Ensures a fair share of the 30000 trials actually meet, so both answers are exercised.
  EXPECT_GT(meets, 5000);
}

TEST(RKMPolyTriangleBox, RectangleTestMatchesCgal)
{
  const std::uint64_t seed = 6402;
  SCOPED_TRACE("seed " + std::to_string(seed));
  Rng g(seed);
  RKMPolyExactArithmetic adaptive(RKMPolyExactArithmetic::Adaptive);
  const RKMPolyTriangleRectangleIntersector rect(&adaptive);
  const double size = 6;
  int meets = 0, coplanar = 0;
  for (int trial = 0; trial < 20000; ++trial)
  {
    // A convex quadrilateral in the (x, y) plane, then mapped by an integer affine map: still planar,
    // convex and on the integer grid.
    double q[4][2];
    // One vertex is placed left of (cx, cy), one below, one right and one above, giving
    // counterclockwise order.
    const double cx = Small(g, 3), cy = Small(g, 3);
    q[0][0] = cx - 1 - Small(g, 2), q[0][1] = cy - Small(g, 2);
    q[1][0] = cx + Small(g, 2), q[1][1] = cy - 1 - Small(g, 2);
    q[2][0] = cx + 1 + Small(g, 2), q[2][1] = cy + Small(g, 2);
    q[3][0] = cx - Small(g, 2), q[3][1] = cy + 1 + Small(g, 2);
    bool convex = true;
    // Checks that each turn of consecutive edges is strictly left. For cx = cy = 0 and all draws
    // 0, the diamond (-1, 0), (0, -1), (1, 0), (0, 1) gives 1*0 - (-1)*2 = 2 > 0 at k = 0.
    for (int k = 0; k < 4; ++k)
    {
      const double *a = q[k], *b = q[(k + 1) % 4], *c = q[(k + 2) % 4];
      convex = convex && (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) > 0;
    }
    // Components are in {-1, 0, 1}. A zero cross product would collapse the quadrilateral onto a
    // line, so such maps are skipped.
    const V U(Small(g, 3) - 1, Small(g, 3) - 1, 1), W(1, Small(g, 3) - 1, Small(g, 3) - 1);
    if (!convex || (U ^ W).SquareNorm() == 0)
      continue;
    const P o = SmallPoint(g, 3);
    P R[4];
    for (int k = 0; k < 4; ++k)
      R[k] = o + U * q[k][0] + W * q[k][1];
    P t[3] = {SmallPoint(g, 7), SmallPoint(g, 7), SmallPoint(g, 7)};
    // Triangle points from [0, 6] are shifted by -3 and then by o, so they gather around the
    // rectangle.
    for (P &p : t)
      p = P(p.AsVector() - V(size / 2, size / 2, size / 2) + o.AsVector());
    bool supported;
    // The oracle only knows triangles, so the convex quadrilateral is split along the diagonal
    // R0R2.
    const RKMDistanceOracle::Prim T{RKMDistanceOracle::Kind::Triangle, {t[0], t[1], t[2]}, V(), 0};
    const RKMDistanceOracle::Prim A{RKMDistanceOracle::Kind::Triangle, {R[0], R[1], R[2]}, V(), 0};
    const RKMDistanceOracle::Prim B{RKMDistanceOracle::Kind::Triangle, {R[0], R[2], R[3]}, V(), 0};
    // Triangles without area are skipped before the oracle is asked.
    if (((t[1] - t[0]) ^ (t[2] - t[0])).SquareNorm() == 0)
      continue;
    const bool expected = RKMDistanceOracle::DoIntersect(T, A, supported) || RKMDistanceOracle::DoIntersect(T, B, supported);
    const int got = rect.Intersect(t, R);
    // When all three vertices lie in the rectangle's plane, only the two coplanar codes are
    // accepted, and the oracle answer is not compared.
    if (adaptive.Orientation3D(R[0], R[1], R[2], t[0]) == 0 && adaptive.Orientation3D(R[0], R[1], R[2], t[1]) == 0 &&
        adaptive.Orientation3D(R[0], R[1], R[2], t[2]) == 0)
    {
      ++coplanar;
      ASSERT_TRUE(got == -7 || got == -4) << "trial " << trial;
      continue;
    }
    meets += expected;
    ASSERT_EQ(expected ? 4 : 0, got) << "trial " << trial;
  }
  EXPECT_GT(meets, 2000);
  EXPECT_GT(coplanar, 10);
}

TEST(RKMPolyTriangleBox, FastTestKeepsItsContract)
{
  const std::uint64_t seed = 6403;
  SCOPED_TRACE("seed " + std::to_string(seed));
  Rng g(seed);
  std::uniform_real_distribution<double> jitter(-1e-3, 1e-3);
  for (int trial = 0; trial < 30000; ++trial)
  {
    P t[3] = {SmallPoint(g, 5), SmallPoint(g, 5), SmallPoint(g, 5)};
    // Odd trials move points by up to 1e-3, off the grid.
    for (P &p : t)
      if (trial % 2)
        p = p + V(jitter(g), jitter(g), jitter(g));
    double lo[3], hi[3];
    const RKMMathBox box = SmallBox(g, 5, lo, hi);
    // Tolerance is 0.1 on every third trial and 1e-9 otherwise.
    const double tol = trial % 3 == 0 ? 0.1 : 1e-9;
    const unsigned char got = RKMPolyTriangleBoxIntersector::Intersects(t[0], t[1], t[2], box, tol);
    // The fast test may never miss a triangle that truly meets the box. Between the box and the
    // inflated box, either answer passes.
    if (RKMDistanceOracle::TriangleMeetsBox(t, lo, hi))
    {
      ASSERT_EQ(1, got) << "trial " << trial << ": a triangle meeting the box";
    }
    // Beyond the inflated box (a zero extent counts as the 2^-40 thickening) by more than rounding.
    double out[3], up[3];
    for (int i = 0; i < 3; ++i)
    {
      // For example, tol 0.1 and extent 4 give grow = 0.4 + 1e-9. A zero extent grows by 0.1 * 5 *
      // 2^-40 + 1e-9.
      const double grow = tol * std::max(hi[i] - lo[i], 5 * std::ldexp(1.0, -40)) + 1e-9;
      out[i] = lo[i] - grow, up[i] = hi[i] + grow;
    }
    if (!RKMDistanceOracle::TriangleMeetsBox(t, out, up))
    {
      ASSERT_EQ(0, got) << "trial " << trial << ": a triangle beyond the inflated box";
    }
  }
}

TEST(RKMPolyTriangleBox, RayTestMatchesExactWeights)
{
  const std::uint64_t seed = 6404;
  SCOPED_TRACE("seed " + std::to_string(seed));
  Rng g(seed);
  std::uniform_real_distribution<double> u(-2, 2);
  const RKMPolyRayTriangleIntersector ray(0);
  int hits = 0;
  for (int trial = 0; trial < 20000; ++trial)
  {
    const P a(u(g), u(g), u(g)), b(u(g), u(g), u(g)), c(u(g), u(g), u(g)), o(u(g), u(g), u(g));
    // The direction runs from o towards a point in [-1, 1]^3.
    const V d = P(u(g) * 0.5, u(g) * 0.5, u(g) * 0.5) - o;
    double t, w[3];
    // Lines the oracle finds not crossing the plane are skipped.
    if (!RKMDistanceOracle::LineTrianglePlane(o, d, a, b, c, t, w))
      continue;
    // The smallest exact weight is positive only when the line crosses strictly inside the
    // triangle.
    const double band = *std::min_element(w, w + 3);
    RKMPolyRayTriangleIntersector::Result r;
    const HRESULT hr = ray.Run(o, d, a, b, c, r);
    // Within a band of the edges rounding may go either way, and nearly parallel lines are left out.
    if (std::fabs(band) < 1e-9 || std::fabs(t) > 1e6)
      continue;
    ASSERT_EQ(band > 0 ? S_OK : S_FALSE, hr) << "trial " << trial;
    if (hr != S_OK)
      continue;
    ++hits;
    // Error bound relative to size. For example, t = 2 with weights 0.2, 0.3 and 0.5 gives scale 4
    // and a bound of 4e-9.
    const double scale = 1 + std::fabs(t) + std::fabs(w[0]) + std::fabs(w[1]) + std::fabs(w[2]);
    EXPECT_NEAR(t, r.t, 1e-9 * scale) << "trial " << trial;
    EXPECT_NEAR(w[0], r.wa, 1e-9 * scale) << "trial " << trial;
    EXPECT_NEAR(w[1], r.wb, 1e-9 * scale) << "trial " << trial;
    EXPECT_NEAR(w[2], r.wc, 1e-9 * scale) << "trial " << trial;
  }
  EXPECT_GT(hits, 2000);
}
