// Triangle, barycentric and frame utilities against their defining identities, and the least-squares
// plane against Eigen's symmetric eigen-solver on the same covariance.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "RKMMathConstants.h"
#include "RKMMathPlane.h"
#include "RKMMathPoint2D.h"
#include "RKMMathSetOfPoints.h"
#include "RKMPolyBarycentricUtil.h"
#include "RKMPolyComputeTriangleArea.h"
#include "RKMPolyCoodinatesSystemUtil.h"
#include "RKMPolyFitPlaneToPointsOper.h"
#include "RKMPolyTriangleUtil.h"
#include "RKMPolyTriangleUtil2D.h"

namespace
{
using T = RKMPolyTriangleUtil;
using P = RKMMathPoint;
// Fed into routines that are expected to refuse NaN coordinates and leave their outputs untouched.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each coordinate is uniform in [−r, r); the result serves both as a point and, through AsVector,
// as a direction.
P RandomPoint(std::mt19937_64 &g, double r)
{
  std::uniform_real_distribution<double> u(-r, r);
  return {u(g), u(g), u(g)};
}

TEST(RKMPolyTriangleUtil, KnownCases)
{
  // A 3-4-5 right triangle with its right angle at a, plus d off its plane: |ab| = 4, |bc| = 5,
  // |ca| = 3, area 6, height on the longest side 2 · 6 / 5 = 2.4, cosines 0 at a, 4/5 at b, 3/5 at
  // c.
  const P a(0, 0, 0), b(4, 0, 0), c(0, 3, 0), d(1, 1, 1);
  double L0, L1, L2, h, ca, cb, cc, c2[3], L2D[3], h2;
  const int opposite = T::GetBarLengthsAndHeightAndCosines(a, b, c, L0, L1, L2, h, ca, cb, cc);
  double dL[3], dh, dc[3];
  // Triangle with b repeated: only h and the cosines at b and c are checked, all expected 0; the
  // lengths and the cosine at a are not.
  T::GetBarLengthsAndHeightAndCosines(a, b, b, dL[0], dL[1], dL[2], dh, dc[0], dc[1], dc[2]);
  // In 2D, the same repeated vertex is expected to give 1 for all three cosines.
  RKMPolyTriangleUtil2D::GetTriangleAngleCosines({0, 0}, {4, 0}, {4, 0}, c2[0], c2[1], c2[2]);
  const int opposite2 =
      RKMPolyTriangleUtil2D::GetBarLengthsAndHeight({0, 0}, {4, 0}, {0, 3}, L2D[0], L2D[1], L2D[2], h2);
  double wa, wb, wc, sa, sb;
  RKMPolyBarycentricUtil::GetCoords(a, b, c, a, wa, wb, wc);
  double oa, ob, oc;
  // With a at the origin, (4,3,0) = wb (4,0,0) + wc (0,3,0) forces wb = wc = 1, so wa = 1 − 2 =
  // −1: across bc from a.
  RKMPolyBarycentricUtil::GetCoords(a, b, c, P(4, 3, 0), oa, ob, oc);
  // On line ab, (−1,0,0) = sb (4,0,0) gives sb = −0.25 and sa = 1.25, so the two weights still sum
  // to 1 before a.
  RKMPolyBarycentricUtil::GetCoords(a, b, P(-1, 0, 0), sa, sb);
  const RKMMathVector u(1, 0, 0), v(0, 1, 0);
  RKMMathVector bu, bv;
  RKMPolyCoodinatesSystemUtil::CompleteBasis({0, 0, 1}, bu, bv);
  // A side-2 square near x = 1e9, whose area must still come out as 4 within 1e-12.
  RKMMathSetOfPoints square;
  for (const P &q : {P(1e9, 0, 0), P(1e9 + 2, 0, 0), P(1e9 + 2, 2, 0), P(1e9, 2, 0)})
    square.Add(q);
  // All rows share the absolute tolerance 1e-12; integer results are cast to double so one loop
  // checks them.
  const struct
  {
    const char *what;
    double got, want;
  } table[] = {{"L0", L0, 4},
               {"L1", L1, 5},
               {"L2", L2, 3},
               {"longest bc", double(opposite), 0},
               {"h", h, 2.4},
               {"cos a", ca, 0},
               {"cos b", cb, 0.8},
               {"cos c", cc, 0.6},
               {"repeated h", dh, 0},
               {"repeated cos b", dc[1], 0},
               {"repeated cos c", dc[2], 0},
               {"2D repeated cos a", c2[0], 1},
               {"2D repeated cos b", c2[1], 1},
               {"2D repeated cos c", c2[2], 1},
               {"2D longest bc", double(opposite2), 0},
               {"2D h", h2, 2.4},
               {"area", T::GetTriangleArea(a, b, c), 6},
               {"polygon far away", T::GetPolygonArea(square), 4},
               {"self", double(T::CompareTriangleNormals(a, b, d, a, b, d)), 1},
               {"reversed", double(T::CompareTriangleNormals(a, b, d, b, a, d)), -1},
               {"axes differ", double(T::CompareTriangleNormals(a, b, c, a, b, P(0, 0, 3))), 0},
               {"orientation +z", double(T::CompareOrientationToDirection(a, b, c, 3)), 1},
               {"orientation -z", double(T::CompareOrientationToDirection(a, b, c, -3)), -1},
               {"orientation code 4", double(T::CompareOrientationToDirection(a, b, c, 4)), 0},
               {"dihedral", T::GetDihedralAngle(a, b, c, a, b, P(0, 0, 3)), RKMPI / 2},
               {"p = a: wa", wa, 1},
               {"p = a: wb", wb, 0},
               {"p = a: wc", wc, 0},
               {"across bc: wa", oa, -1},
               {"segment before a: wa", sa, 1.25},
               {"segment before a: wb", sb, -0.25},
               {"oriented angle of -v", RKMPolyCoodinatesSystemUtil::GetOrientedAngle(u, v, -v), 1.5 * RKMPI},
               {"angle of -v", RKMPolyCoodinatesSystemUtil::GetAngle(u, v, -v), -0.5 * RKMPI},
               {"basis u.x", bu.x, 1},
               {"basis v.y", bv.y, 1},
               {"basis u.y", bu.y, 0},
               {"basis v.x", bv.x, 0}};
  for (const auto &row : table)
    EXPECT_NEAR(row.got, row.want, 1e-12) << row.what;
}

// Weights drawn from [−1.5, 2) put many points outside the triangle; wc = 1 − wa − wb keeps them
// summing to 1, and scales span 10^±20.
TEST(RKMPolyTriangleUtil, BarycentricRebuildsThePoint)
{
  SCOPED_TRACE("seed 6601");
  std::mt19937_64 g(6601);
  std::uniform_real_distribution<double> w(-1.5, 2.0), scale(-20, 20);
  for (int i = 0; i < 2000; ++i)
  {
    const double s = std::pow(10.0, scale(g));
    const P a = RandomPoint(g, s), b = RandomPoint(g, s), c = RandomPoint(g, s);
    double wa = w(g), wb = w(g), wc = 1 - wa - wb, ga, gb, gc, area;
    const P p(wa * a.x + wb * b.x + wc * c.x, wa * a.y + wb * b.y + wc * c.y, wa * a.z + wb * b.z + wc * c.z);
    const unsigned char ok = RKMPolyBarycentricUtil::GetCoords(a, b, c, p, ga, gb, gc, area);
    // Success is expected exactly when the area is at least RKMEpsilon, an absolute bound, so very
    // small triangles must be refused.
    ASSERT_EQ(ok, RKMPolyComputeTriangleArea(a, b, c) >= RKMEpsilon ? 1 : 0) << i;
    if (!ok)
      continue;
    EXPECT_NEAR(ga, wa, 1e-7) << i;
    EXPECT_NEAR(gb, wb, 1e-7) << i;
    EXPECT_NEAR(gc, wc, 1e-7) << i;
    double sa, sb;
    // q = a + (b − a) wa has segment weights (1 − wa, wa), so the second weight must equal wa.
    const P q = a + (b - a) * wa;
    if (RKMPolyBarycentricUtil::GetCoords(a, b, q, sa, sb))
    {
      EXPECT_NEAR(sb, wa, 1e-9) << i;
    }
  }
  // Preset 7s detect writes: the sum still being 21 shows that neither failing call touched the
  // weights.
  double wa = 7, wb = 7, wc = 7;
  EXPECT_EQ(RKMPolyBarycentricUtil::GetCoords(P(), P(1, 0, 0), P(2, 0, 0), P(1, 1, 0), wa, wb, wc), 0);
  EXPECT_EQ(RKMPolyBarycentricUtil::GetCoords(P(), P(1, 0, 0), P(0, 1, 0), P(kNaN, 0, 0), wa, wb, wc), 0);
  EXPECT_EQ(wa + wb + wc, 21);
  // b − a = 2e308 overflows, yet the origin is the midpoint of a and b, so the call must succeed
  // with wc = 0 and weights summing to 1.
  EXPECT_EQ(RKMPolyBarycentricUtil::GetCoords(P(-1e308, 0, 0), P(1e308, 0, 0), P(0, 1e308, 0), P(), wa, wb, wc), 1);
  EXPECT_NEAR(wc, 0.0, 1e-15);
  EXPECT_NEAR(wa + wb + wc, 1.0, 1e-15);
}

TEST(RKMPolyTriangleUtil, AnglesAndHeight)
{
  SCOPED_TRACE("seed 6602");
  std::mt19937_64 g(6602);
  // Sizes spread over 300 decades probe overflow and underflow in the length and height
  // arithmetic.
  std::uniform_real_distribution<double> scale(-150, 150);
  for (int i = 0; i < 2000; ++i)
  {
    const double s = std::pow(10.0, scale(g));
    const P a = RandomPoint(g, s), b = RandomPoint(g, s), c = RandomPoint(g, s);
    double L[3], h, cs[3], al, be, ga;
    const int k = T::GetBarLengthsAndHeightAndCosines(a, b, c, L[0], L[1], L[2], h, cs[0], cs[1], cs[2]);
    T::GetTriangleAngles(a, b, c, al, be, ga);
    EXPECT_NEAR(al + be + ga, RKMPI, 1e-12) << i;
    // The returned index k points one before the longest side: for the 3-4-5 case k = 0 selects
    // L[1] = |bc| = 5.
    const double longest = L[(k + 1) % 3];
    EXPECT_EQ(longest, std::fmax(L[0], std::fmax(L[1], L[2]))) << i;
    // The height is on the longest side, so height × longest / 2 must reproduce the area.
    EXPECT_NEAR(h * longest / 2 / RKMPolyComputeTriangleArea(a, b, c), 1.0, 1e-9) << i;
  }
  double L0, L1, L2, h, ca, cb, cc;
  T::GetBarLengthsAndHeightAndCosines(P(kNaN, 0, 0), P(), P(1, 1, 1), L0, L1, L2, h, ca, cb, cc);
  // An exact sum of 0 rules out a NaN among the height and cosines.
  EXPECT_EQ(h + ca + cb + cc, 0.0);
  // |ab| = 2e308 overflows to infinity, while c's distance to line ab is 1e308 and the angle at a
  // between ab and ac = (1e308, 1e308, 0) is 45°, cosine √0.5.
  T::GetBarLengthsAndHeightAndCosines(P(-1e308, 0, 0), P(1e308, 0, 0), P(0, 1e308, 0), L0, L1, L2, h, ca, cb, cc);
  EXPECT_EQ(L0, std::numeric_limits<double>::infinity());
  EXPECT_NEAR(h / 1e308, 1.0, 1e-15);
  EXPECT_NEAR(ca, std::sqrt(0.5), 1e-15);
}

TEST(RKMPolyTriangleUtil, CompleteBasisIsOrthonormalRightHanded)
{
  SCOPED_TRACE("seed 6603");
  std::mt19937_64 g(6603);
  std::uniform_real_distribution<double> scale(-150, 150);
  for (int i = 0; i < 2000; ++i)
  {
    RKMMathVector n = RandomPoint(g, 1).AsVector() * std::pow(10.0, scale(g));
    // Every seventh normal has one component zeroed, the index cycling over x, y and z, to hit
    // axis-aligned directions.
    if (i % 7 == 0)
      n[i % 3] = 0;
    RKMMathVector u, v, unit = n;
    ASSERT_EQ(RKMPolyCoodinatesSystemUtil::CompleteBasis(n, u, v), S_OK) << i;
    unit.Normalize();
    EXPECT_NEAR(u * u, 1, 1e-15);
    EXPECT_NEAR(v * v, 1, 1e-15);
    EXPECT_NEAR(u * v, 0, 1e-15);
    // u × v must equal the unit normal, so the completed frame is right-handed, not just
    // orthonormal.
    EXPECT_NEAR(((u ^ v) - unit).Norm(), 0, 1e-15) << i;
  }
  RKMMathVector u(7, 7, 7), v(7, 7, 7);
  EXPECT_EQ(RKMPolyCoodinatesSystemUtil::CompleteBasis({0, 0, 0}, u, v), E_FAIL);
  EXPECT_EQ(RKMPolyCoodinatesSystemUtil::CompleteBasis({kNaN, 1, 0}, u, v), E_FAIL);
  // Failing calls must leave the preset 7s in u and v.
  EXPECT_TRUE(u == RKMMathVector(7, 7, 7) && v == RKMMathVector(7, 7, 7));
}

// Reference normal: the scatter matrix Σ d dᵀ about the centroid, whose eigenvector for the
// smallest eigenvalue is the direction of least spread; SelfAdjointEigenSolver sorts eigenvalues
// in increasing order, so that is column 0.
Eigen::Vector3d EigenNormal(const std::vector<P> &pts)
{
  Eigen::Vector3d c = Eigen::Vector3d::Zero();
  for (const P &p : pts)
    c += Eigen::Vector3d(p.x, p.y, p.z);
  c /= double(pts.size());
  Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
  for (const P &p : pts)
  {
    const Eigen::Vector3d d = Eigen::Vector3d(p.x, p.y, p.z) - c;
    m += d * d.transpose();
  }
  return Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(m).eigenvectors().col(0);
}

TEST(RKMPolyFitPlaneToPointsOper, NoisyPlanesAgainstEigen)
{
  SCOPED_TRACE("seed 6604");
  std::mt19937_64 g(6604);
  std::uniform_real_distribution<double> in(-10, 10), noise(-0.05, 0.05), offset(-1e6, 1e6);
  std::uniform_int_distribution<int> size(3, 64);
  for (int i = 0; i < 500; ++i)
  {
    // n is neither normalised nor length-controlled, so off-plane noise is up to 0.05 |n| ≤ 0.05
    // √3 ≈ 0.087, under the 0.1 allowed per unit of scale below.
    RKMMathVector u, v, n = RandomPoint(g, 1).AsVector();
    RKMPolyCoodinatesSystemUtil::CompleteBasis(n, u, v);
    const P o(offset(g), offset(g), offset(g));
    // Huge and tiny sets take the scaled path; exact powers of two keep them the same set.
    const double s = i % 5 == 3 ? 0x1p700 : (i % 5 == 4 ? 0x1p-700 : 1.0);
    std::vector<P> pts(size(g));
    for (P &p : pts)
      p = o + u * in(g) + v * in(g) + n * noise(g);
    std::vector<P> scaled = pts;
    for (P &p : scaled)
      p = P(p.AsVector() * s);
    RKMMathPlane plane;
    ASSERT_EQ(RKMPolyFitPlaneToPointsOper::Fit(scaled.data(), int(scaled.size()), plane), S_OK) << i;
    // Eigen sees the unscaled points; scaling by s does not change the normal direction.
    const Eigen::Vector3d e = EigenNormal(pts);
    const RKMMathVector fitted = plane.GetNormal();
    // The sign of a plane normal is free, so only |cos| of the angle between the two is compared
    // to 1.
    EXPECT_NEAR(std::fabs(fitted.x * e.x() + fitted.y * e.y() + fitted.z * e.z()), 1.0, 1e-12) << i;
    RKMMathVector du, dv;
    plane.GetDirections(du, dv);
    EXPECT_NEAR(du * dv, 0, 1e-15);
    for (const P &p : scaled)
      EXPECT_LE(plane.DistanceTo(p), 0.1 * std::fabs(s)) << i;
  }
}

TEST(RKMPolyFitPlaneToPointsOper, DegenerateSets)
{
  const P square[] = {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}};
  const P line[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3.5, 3.5, 3.5}};
  const P cube[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  // Spread alike across the long axis: the normal could be any direction across it.
  const P spindle[] = {{3, 0, 0}, {-3, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Identical points, a NaN coordinate, only two points of the square and a null array must all
  // fail as well.
  const P same[] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
  const P withNaN[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, kNaN}};
  RKMMathPlane plane;
  ASSERT_EQ(RKMPolyFitPlaneToPointsOper::Fit(square, 4, plane), S_OK);
  EXPECT_NEAR(std::fabs(plane.GetNormal().z), 1, 1e-15);
  EXPECT_TRUE(plane.GetOrigin() == P(1, 1, 1));
  // Reset before each bad set, so matching afterwards shows that a failed Fit wrote nothing to the
  // plane.
  const RKMMathPlane untouched(P(5, 6, 7), {1, 0, 0}, {0, 0, 1});
  for (const auto &bad :
       {std::make_pair(line, 4), std::make_pair(cube, 8), std::make_pair(spindle, 6), std::make_pair(same, 3),
        std::make_pair(withNaN, 3), std::make_pair(square, 2), std::make_pair(static_cast<const P *>(nullptr), 4)})
  {
    plane = untouched;
    EXPECT_EQ(RKMPolyFitPlaneToPointsOper::Fit(bad.first, bad.second, plane), E_FAIL) << bad.second;
    EXPECT_TRUE(plane.GetOrigin() == untouched.GetOrigin() && plane.GetNormal() == untouched.GetNormal());
  }
}
} // namespace
