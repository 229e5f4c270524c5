/*
 * Exercises the 3x3 matrix, the rigid transformation, the tolerance and the vector and point types
 * with seeded random inputs and hand-picked edge cases. The Random helper produces uniform
 * vectors, matrices and rotations. Tests build matrices from rotations and known scales, so the
 * expected inverse, polar factor or similitude scale is known in advance. Failing calls on
 * singular, NaN or infinite input are expected to return a failure code and leave every output
 * unchanged. The vector tests cover algebra identities, norms at extreme scales and the angle
 * between two vectors.
 */
#include "RKMMathTransformation.h"
#include "RKMMath3x3Matrix.h"
#include "RKMMathConstants.h"
#include "RKMMathPoint.h"
#include "RKMMathPoint2D.h"
#include "RKMMathPointf.h"
#include "RKMMathVector.h"
#include "RKMTolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using M = RKMMath3x3Matrix;
// M() is the identity throughout, so the zero matrix needs its own constant.
const M kZero(0, 0, 0, 0, 0, 0, 0, 0, 0);

// Largest absolute entry difference; i/3 and i%3 walk the nine entries row by row.
double MaxDiff(const M &a, const M &b)
{
  double d = 0.0;
  for (int i = 0; i < 9; ++i)
    d = std::fmax(d, std::fabs(a(i / 3, i % 3) - b(i / 3, i % 3)));
  return d;
}

// Multiplies every column, and so the whole matrix, by s.
M Scaled(const M &a, double s) { return M::FromColumns(a.GetColumn(0) * s, a.GetColumn(1) * s, a.GetColumn(2) * s); }

struct Random
{
  std::mt19937 rng;
  std::uniform_real_distribution<double> u{-1.0, 1.0};
  // Each component is uniform in [-1, 1).
  RKMMathVector Vector() { return {u(rng), u(rng), u(rng)}; }
  M Matrix() { return M::FromColumns(Vector(), Vector(), Vector()); }
  // Rodrigues' formula about a random axis.
  M Rot()
  {
    // The added z of 2 puts k's z in [1, 3), so its length is at least 1 and Normalize cannot meet
    // a zero vector.
    RKMMathVector k = Vector() + RKMMathVector(0, 0, 2);
    k.Normalize();
    // The angle t is uniform in [-3, 3) radians.
    const double t = 3 * u(rng), c = std::cos(t), s = std::sin(t), v = 1 - c;
    // Entries of c·I + s·[k]× + v·k·kᵀ.
    return M(c + k.x * k.x * v, k.x * k.y * v - k.z * s, k.x * k.z * v + k.y * s, k.y * k.x * v + k.z * s,
             c + k.y * k.y * v, k.y * k.z * v - k.x * s, k.z * k.x * v - k.y * s, k.z * k.y * v + k.x * s,
             c + k.z * k.z * v);
  }
};
} // namespace

// Singularity is relative: a matrix of condition number at most 10 inverts at any scale, even where its
// determinant (1e-330, 1e360) leaves the double range.
TEST(RKMMath3x3Matrix, InverseAtAnyScaleAndOfSingularMatrices)
{
  Random r{std::mt19937(31337)};
  for (int n = 0; n < 201; ++n)
  {
    // Diagonal entries in [1, 10] and -1 keep the singular values in [1, 10], and the -1 also
    // makes the determinant negative.
    const M d(1 + 9 * std::fabs(r.u(r.rng)), 0, 0, 0, 1 + 9 * std::fabs(r.u(r.rng)), 0, 0, 0, -1);
    // The scale runs from 1e-100 to 1e100 in factors of ten, so each step multiplies the
    // determinant by 1e3 while the condition number stays the same.
    const M m = Scaled(r.Rot() * d * r.Rot(), std::pow(10.0, n - 100));
    M inv;
    ASSERT_EQ(m.Inverse(inv), S_OK) << "seed 31337, n=" << n;
    // The inverse must work from both sides.
    EXPECT_TRUE(MaxDiff(inv * m, M()) < 1e-13 && MaxDiff(m * inv, M()) < 1e-13) << "seed 31337, n=" << n;
  }
  M out;
  // A scaled identity must invert at tiny and at huge scale.
  EXPECT_TRUE(Scaled(M(), 1e-110).Inverse(out) == S_OK && Scaled(M(), 1e120).Inverse(out) == S_OK);
  EXPECT_TRUE(M(2, 1, 0, 0, 3, 4, 0, 0, 5).Determinant() == 30.0 && M(0, 0, 5, 0, 3, 4, 2, 1, 0).Determinant() == -30.0)
      << "a row swap flips the sign";
  // Singular or not finite: inverse, isometry and the transformation's inverse fail and change nothing.
  const M sentinel(9, 8, 7, 6, 5, 4, 3, 2, 1);
  // Zero, rank two, rank one, a determinant of 1e-17 against unit entries, a NaN entry and an
  // infinite entry.
  for (const M &m :
       {kZero, M(1, 2, 3, 4, 5, 6, 7, 8, 9), M(4, 5, 6, 8, 10, 12, 12, 15, 18), M(1, 0, 0, 0, 1, 0, 1, 1, 1e-17),
        M(1, 0, 0, 0, kNaN, 0, 0, 0, 1), M(1, 0, 0, 0, HUGE_VAL, 0, 0, 0, 1)})
  {
    M out = sentinel;
    // MakeIsometry reports failure with 0, not with E_FAIL.
    EXPECT_TRUE(m.Inverse(out) == E_FAIL && m.MakeIsometry(out) == 0 && out == sentinel);
    RKMMathTransformation t(m, RKMMathVector(1, 2, 3));
    const RKMMathTransformation before = t;
    EXPECT_LT(t.ComputeInverse(), 0);
    // A byte comparison needs no operator== on the transformation and still works where the matrix
    // holds a NaN.
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << "a failed inversion must change nothing";
  }
  out = sentinel;
  // 1e-310 is subnormal, and its reciprocal, about 1e310, is beyond the double range.
  EXPECT_TRUE(M(1e-310, 0, 0, 0, 1, 0, 0, 0, 1).Inverse(out) == E_FAIL && out == sentinel)
      << "the inverse would overflow";
}

// m = Q·H with Q orthonormal (a reflection stays one) and H symmetric positive definite; near a rotation,
// Q is that rotation. Unscaled Newton needs about 100 steps to bring a 1e-30 singular value to 1.
TEST(RKMMath3x3Matrix, MakeIsometryIsThePolarFactor)
{
  Random r{std::mt19937(99)};
  for (int n = 0; n < 200; ++n)
  {
    SCOPED_TRACE("seed 99, n=" + std::to_string(n));
    // Odd n adds a mirror in z, giving a reflection with determinant -1.
    const M rot = (n % 2) ? r.Rot() * M(1, 0, 0, 0, 1, 0, 0, 0, -1) : r.Rot();
    const M noisy = M::FromColumns(rot.GetColumn(0) + r.Vector() * 1e-6, rot.GetColumn(1) + r.Vector() * 1e-6,
                                   rot.GetColumn(2) + r.Vector() * 1e-6);
    // For n % 4 of 0 or 1 the input is a rotation or reflection with 1e-6 noise; otherwise it is a
    // fully random matrix.
    const M m = (n % 4 < 2) ? noisy : r.Matrix();
    if (std::fabs(m.Determinant()) < 1e-2)
      continue; // a random matrix may be nearly singular
    M q;
    ASSERT_EQ(m.MakeIsometry(q), 1);
    // For a random m the last check compares q with itself and so always passes; only noisy inputs
    // must land near rot.
    EXPECT_TRUE(MaxDiff(q.Transpose() * q, M()) < 1e-12 && (q.Determinant() > 0) == (m.Determinant() > 0) &&
                MaxDiff(q, m == noisy ? rot : q) < 1e-5);
    const M h = q.Transpose() * m;
    // The symmetric factor h = qᵀ·m must be positive definite, checked by its three leading
    // minors.
    EXPECT_TRUE(MaxDiff(h, h.Transpose()) < 1e-12 && h(0, 0) > 0 && h(0, 0) * h(1, 1) - h(0, 1) * h(1, 0) > 0 &&
                h.Determinant() > 0);
    // A positive scale 1 + n leaves the polar factor of a rotation unchanged.
    EXPECT_TRUE(Scaled(rot, 1.0 + n).MakeIsometry(q) == 1 && MaxDiff(q, rot) < 1e-12);
  }
  M q = kZero, out; // whatever happens at 1e30, an answer given must be orthonormal
  // q starts at zero, so a failing call must leave it zero.
  EXPECT_TRUE(M(1e30, 0, 0, 0, 1, 0, 0, 0, 1).MakeIsometry(q) ? MaxDiff(q, M()) < 1e-12 : q == kZero);
  // A singular value of 1e-30 must still come out as exactly the identity.
  EXPECT_TRUE(M(1e-30, 0, 0, 0, 1, 0, 0, 0, 1).MakeIsometry(out) == 1 && out == M());
}

TEST(RKMMath3x3Matrix, SimilitudeAndScalingRecognition)
{
  Random r{std::mt19937(5)};
  double k = 0;
  for (double s : {2.5, 1e-3, 1e4})
  {
    // The mirror flips x, so its determinant is -1.
    const M rot = r.Rot(), mirror = rot * M(-1, 0, 0, 0, 1, 0, 0, 0, 1);
    // On a transformation the scale is that of the matrix alone; the translation does not matter.
    EXPECT_TRUE(RKMMathTransformation(Scaled(rot, s), RKMMathVector(1, 2, 3)).IsSimilitude(k) &&
                std::fabs(k - s) <= 1e-12 * s);
    EXPECT_TRUE(Scaled(mirror, s).IsSimilitude(k) && std::fabs(k + s) <= 1e-12 * s)
        << "a reflection's scale is negative";
    // A shear, det 1 but not uniform, and unit columns 1e-6 rad from orthogonal.
    for (const M &no : {M(1, 1e-4, 0, 0, 1, 0, 0, 0, 1), M(1, 0, 0, 0, 2, 0, 0, 0, 0.5),
                        M(1, std::sin(1e-6), 0, 0, std::cos(1e-6), 0, 0, 0, 1)})
      EXPECT_FALSE(Scaled(rot * no, s).IsSimilitude(k)) << s;
  }
  EXPECT_TRUE(Scaled(M(), 1e120).IsSimilitude(k));
  // A sentinel that must survive the rejections that follow.
  k = 77;
  EXPECT_FALSE(kZero.IsSimilitude(k) || M(1, 0, 0, 0, kNaN, 0, 0, 0, 1).IsSimilitude(k));
  EXPECT_EQ(k, 77) << "a rejection leaves the scale alone";
  // IsScaling also reports a negative uniform factor.
  EXPECT_TRUE(Scaled(M(), -2).IsScaling(&k) && k == -2);
  EXPECT_TRUE(Scaled(M(), 1e-200).IsScaling());
  // A diagonal off by a relative 1e-6, a 1e-6 off-diagonal entry, zero, a rotation and a NaN
  // entry.
  for (const M &m : {M(3, 0, 0, 0, 3, 0, 0, 0, 3.000001), M(3, 0, 0, 0, 3, 1e-6, 0, 0, 3), kZero, r.Rot(),
                     M(1, 0, kNaN, 0, 1, 0, 0, 0, 1)})
    EXPECT_FALSE(m.IsScaling(&k));
  EXPECT_EQ(k, -2) << "a rejection leaves the scale alone";
}

TEST(RKMMathTransformation, ApplyComposeAndInvert)
{
  Random r{std::mt19937(2718)};
  const RKMMathVector t(1, -2, 3);
  // a is a similitude of scale 2; b adds a shear and unequal scales, so composition is tested
  // beyond similitudes.
  const RKMMathTransformation a(Scaled(r.Rot(), 2), t), b(r.Rot() * M(1, 0.3, 0, 0, 2, 0, 0, 0, 3), -t);
  const RKMMathPoint p(0.5, 0.25, -4);
  // The translation moves points and leaves vectors alone.
  EXPECT_TRUE(RKMMathTransformation(t) * p == p + t && RKMMathTransformation(t) * t == t) << "vectors are not moved";
  EXPECT_NEAR(((a * b) * p).DistanceTo(a * (b * p)), 0, 1e-12) << "(a*b) applies b first";
  RKMMathTransformation ai = a;
  ASSERT_EQ(ai.ComputeInverse(), S_OK);
  EXPECT_TRUE((ai * (a * p)).DistanceTo(p) <= 1e-12 && MaxDiff((a * ai).GetMatrix(), M()) < 1e-14 &&
              (a * ai).GetTranslation().Norm() < 1e-14);
  // The identity test is exact, so even a 1e-300 translation breaks it.
  EXPECT_TRUE(RKMMathTransformation().IsIdentity() && !RKMMathTransformation(RKMMathVector(0, 0, 1e-300)).IsIdentity());
}

TEST(RKMTolerance, DefaultsAndUsability)
{
  // The default tolerance is one shared object, the same address on each call.
  const RKMTolerance &d = RKMGetDefaultTolerance();
  EXPECT_TRUE(&d == &RKMGetDefaultTolerance() && d.GetResolution() == 1e-3 && d.GetSmallLength() == 1e-6 &&
              d.GetNumericalEpsilon() == 1e-12 && RKMToleranceError(d) == S_OK);
  // The squares are compared with slack because 1e-3 squared need not round to exactly 1e-6.
  EXPECT_TRUE(std::fabs(d.GetSquareResolution() - 1e-6) < 1e-20 && std::fabs(d.GetSquareSmallLength() - 1e-12) < 1e-26);
  EXPECT_TRUE(RKMTolerance(1, 1, 1e-9).IsUsable()) << "the small length may equal the resolution";
  // Small length above the resolution, zero small length, zero epsilon, NaN and infinite
  // resolution, and negative small length.
  for (const RKMTolerance &bad :
       {RKMTolerance(1e-3, 1e-2, 1e-12), RKMTolerance(1e-3, 0, 1e-12), RKMTolerance(1e-3, 1e-6, 0),
        RKMTolerance(kNaN, 1e-6, 1e-12), RKMTolerance(HUGE_VAL, 1e-6, 1e-12), RKMTolerance(1e-3, -1e-6, 1e-12)})
    EXPECT_EQ(RKMToleranceError(bad), E_INVALIDARG) << bad.IsUsable();
}

// Cross products are orthogonal, anti-commute and follow the right hand, in 3D and 2D, double and float.
TEST(RKMMathVector, ArithmeticPointsAndCrossProductsIn2DAnd3DAndFloat)
{
  // ^ is the cross product and * the dot product.
  const RKMMathVector a(1, 2, 3), b(-4, 5, 0.5), c = a ^ b;
  EXPECT_TRUE(a + b == RKMMathVector(-3, 7, 3.5) && a - b == RKMMathVector(5, -3, 2.5) &&
              2.0 * a / 4.0 == RKMMathVector(0.5, 1, 1.5) && a * b == -4 + 10 + 1.5);
  EXPECT_TRUE(c * a == 0.0 && c * b == 0.0 && (b ^ a) == -c &&
              (RKMMathVector(0, 1, 0) ^ RKMMathVector(0, 0, 1)) == RKMMathVector(1, 0, 0));
  const RKMMathPoint p(1, 2, 3), q(4, 6, 15);
  RKMMathPoint r = p;
  r += RKMMathVector(1, 1, 1);
  r[2] = -1;
  EXPECT_TRUE(q - p == RKMMathVector(3, 4, 12) && p + (q - p) == q && q - (q - p) == p && r == RKMMathPoint(2, 3, -1));
  // q - p = (3, 4, 12), whose length is exactly 13.
  EXPECT_TRUE(p.DistanceTo(q) == 13.0 && p.SquareDistanceTo(q) == 169.0);
  const RKMMathPoint2D o(1, 1), x(3, 1), y(1, 4);
  // The 2D cross product is a scalar: (2, 0) ^ (0, 3) = 6 > 0 for a counterclockwise turn; (3, 1)
  // and (1, 4) are 4 + 9 = 13 apart squared.
  EXPECT_TRUE(((x - o) ^ (y - o)) > 0.0 && ((y - o) ^ (x - o)) < 0.0 && (x - o) * (y - o) == 0.0 &&
              x.SquareDistanceTo(y) == 13.0);
  const RKMMathVectorf i(1, 0, 0), j(0, 1, 0);
  // -(i - j)·2 = -(1, -1, 0)·2 = (-2, 2, 0), and (2, 3, 6) has length exactly 7.
  EXPECT_TRUE((i ^ j) == RKMMathVectorf(0, 0, 1) && -(i - j) * 2.0f == RKMMathVectorf(-2, 2, 0) &&
              RKMMathVectorf(2, 3, 6).Norm() == 7.0f);
  EXPECT_EQ(RKMMathPointf(1, 2, 3) + (RKMMathPointf(4, 4, 4) - RKMMathPointf(1, 2, 3)), RKMMathPointf(4, 4, 4));
}

// The norm neither overflows nor underflows, and a NaN beside finite components is not hidden (by fmax).
TEST(RKMMathVector, NormAndNormalizeAtAnyScale)
{
  // Squaring 5e-324 underflows to zero and squaring 2e200 overflows, so both exact results need a
  // norm that avoids plain squaring.
  EXPECT_TRUE(RKMMathVector(3, 4, 12).Norm() == 13.0 && RKMMathVector(0, 0, 5e-324).Norm() == 5e-324 &&
              RKMMathPoint(-1e200, 0, 0).DistanceTo(RKMMathPoint(1e200, 0, 0)) == 2e200 &&
              RKMMathVector(0, -kInf, 1).Norm() == kInf);
  EXPECT_DOUBLE_EQ(RKMMathVector(1e200, -1e200, 1e200).Norm(), std::sqrt(3.0) * 1e200);
  EXPECT_DOUBLE_EQ(RKMMathVector(1e-200, 1e-200, -1e-200).Norm(), std::sqrt(3.0) * 1e-200);
  EXPECT_TRUE(std::isnan(RKMMathVector(kNaN, 1, 0).Norm()) && std::isnan(RKMMathVector(kNaN, 0, 0).Norm()));
  for (double s : {1e-300, 1e-200, 1.0, 1e200, 1e300})
  {
    RKMMathVector v(3 * s, -4 * s, 12 * s);
    EXPECT_TRUE(v.Normalize() == S_OK && (v - RKMMathVector(3, -4, 12) / 13).Norm() <= 1e-15) << s;
  }
  // memcmp is needed because NaN never compares equal to itself.
  for (const RKMMathVector &bad : {RKMMathVector(), RKMMathVector(kNaN, kNaN, kNaN), RKMMathVector(kInf, 1, 2),
                                   RKMMathVector(1, -kInf, kNaN), RKMMathVector(kNaN, 1, 0)})
  {
    RKMMathVector v = bad;
    EXPECT_TRUE(v.Normalize() == E_FAIL && std::memcmp(&v, &bad, sizeof v) == 0)
        << bad.x << " " << bad.y << " " << bad.z;
  }
}

TEST(RKMMathVector, AngleAgreesWithAcosOfUnitDot)
{
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int n = 0; n < 200; ++n)
  {
    const RKMMathVector a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng));
    // The loose tolerance allows for the digits acos loses near 0 and pi.
    EXPECT_NEAR(a.GetAngleTo(b), std::acos((a * b) / (a.Norm() * b.Norm())), 1e-7) << "seed 20240611, n=" << n;
  }
  // atan2 stays exact where acos loses half the digits.
  const RKMMathVector x(1e-9, 0, 0);
  EXPECT_TRUE(x.GetAngleTo(x * 7) == 0.0 && RKMMathVector().GetAngleTo(x) == 0.0);
  EXPECT_DOUBLE_EQ(x.GetAngleTo(-x), RKMPI);
  // cos(1e-12) rounds to exactly 1, so an acos of the unit dot would give 0 here.
  EXPECT_DOUBLE_EQ(x.GetAngleTo(RKMMathVector(1, 1e-12, 0)), 1e-12);
}
