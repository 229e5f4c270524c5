/*
 * Tests a packed symmetric band matrix with its Cholesky factor-and-solve, and a few geometry and
 * tolerance helpers. A band matrix is filled either entry by entry or from a packed array,
 * factored into a second band matrix of the same shape, and solved in place on one or several
 * right-hand sides. An optional flag array holds variables with flag 0 at their right-hand-side
 * values. Random cases are checked against Eigen's dense LLT on the reduced system of the free
 * variables. Failing and invalid calls must leave the right-hand side as it was.
 */
#include "RKMPolyMathBasicTools.h"
#include "RKMPolyMathMxNMatrix.h"
#include "RKMPolyMathNxNBandSymMatrix.h"

#include "RKMMath3x3Matrix.h"
#include "RKMMathPoint.h"
#include "RKMMathTransformation.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using Band = RKMPolyMathNxNBandSymMatrix;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Random symmetric band matrix, positive definite by strict diagonal dominance.
Band RandomSpd(long n, long b, std::mt19937_64 &rng)
{
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Band a(n, b);
  // Only strictly lower entries inside the band are set: with b = 3 and i = 5, j runs over 3 and
  // 4, so b counts the diagonal and b = 1 gives a diagonal matrix.
  for (long i = 0; i < n; ++i)
    for (long j = std::max(0L, i - b + 1); j < i; ++j)
      a.SetCoef(i, j, u(rng));
  for (long i = 0; i < n; ++i)
    a.SetCoef(i, i, 2.0 * b + u(rng)); // above the row's |off-diagonal| sum, at most 2(B − 1)
  return a;
}
} // namespace

TEST(RKMBandMatrix, PackedLayout)
{
  Band a(4, 2);
  // For N = 4, B = 2, row i keeps min(i + 1, B) entries, ending at the diagonal: 1 + 2 + 2 + 2 =
  // 7.
  ASSERT_EQ(a.GetCoefCount(), 7u);
  // Each packed value is 10·row + column, so the expected layout can be read straight off the
  // entries.
  const double packed[7] = {0, 10, 11, 21, 22, 32, 33};
  a.SetCoef(packed);
  for (long i = 0; i < 4; ++i)
    for (long j = 0; j < 4; ++j)
    {
      // The lookup is symmetric, so the larger index is the row, and entries more than one off the
      // diagonal must read zero.
      const long r = std::max(i, j), c = std::min(i, j);
      EXPECT_EQ(a.GetCoef(i, j), r - c < 2 ? 10.0 * r + c : 0.0) << i << ", " << j;
    }
  // B > N + 1: the layout of B = N, nothing written past the array (checked by the sanitizers).
  Band wide(2, 4);
  // With N = 2 the rows keep 1 and 2 entries.
  EXPECT_EQ(wide.GetCoefCount(), 3u);
  EXPECT_EQ(wide.GetCoefs()[2], 0.0); // zeroed at construction
  const double w[3] = {4, 1, 3};
  wide.SetCoef(w);
  Band wideL(2, 4);
  // The matrix is [[4, 1], [1, 3]], and 4 + 1 = 5 and 1 + 3 = 4, so the exact solution is (1, 1).
  double rhs[2] = {5, 4};
  ASSERT_EQ(wide.SolveCholesky(rhs, nullptr, &wideL), S_OK);
  EXPECT_EQ(std::vector<double>(rhs, rhs + 2), std::vector<double>({1.0, 1.0}));
}

TEST(RKMBandMatrix, AgainstDenseCholeskyWithFixedVariables)
{
  const std::uint64_t seed = 2811;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  for (int round = 0; round < 120; ++round)
  {
    // Sizes run from 1 to 200 and band widths from 1 to 6.
    const long n = 1 + static_cast<long>(rng() % 200), b = 1 + static_cast<long>(rng() % 6);
    const int fixedOdds = static_cast<int>(rng() % 4); // 0: no flags at all
    SCOPED_TRACE("round " + std::to_string(round) + ", N " + std::to_string(n) + ", B " + std::to_string(b));
    const Band a = RandomSpd(n, b, rng);
    std::vector<long> flags(n);
    // The three right-hand sides lie one after another, with side r starting at r·n.
    std::vector<double> rhs(3 * n);
    for (long i = 0; i < n; ++i)
      flags[i] = fixedOdds && rng() % (2 + fixedOdds) == 0 ? 0 : 1 + static_cast<long>(rng() % 3);
    for (double &v : rhs)
      v = u(rng);
    std::vector<long> free;
    for (long i = 0; i < n; ++i)
      if (!fixedOdds || flags[i])
        free.push_back(i);
    const long m = static_cast<long>(free.size());
    Eigen::MatrixXd reduced(m, m);
    Eigen::MatrixXd right(m, 3);
    for (long p = 0; p < m; ++p)
    {
      for (long q = 0; q < m; ++q)
        reduced(p, q) = a.GetCoef(free[p], free[q]);
      for (int r = 0; r < 3; ++r)
      {
        right(p, r) = rhs[r * n + free[p]];
        // The fixed values move to the right side: A(p, k)·x_k is subtracted for each fixed k.
        for (long k = 0; k < n; ++k)
          if (fixedOdds && !flags[k])
            right(p, r) -= a.GetCoef(free[p], k) * rhs[r * n + k];
      }
    }
    const Eigen::MatrixXd expected = reduced.llt().solve(right);
    // With no fixing, null flags are passed, so that path is covered as well.
    const long *f = fixedOdds ? flags.data() : nullptr;
    Band l(n, b);
    std::vector<double> x = rhs, x1(rhs.begin(), rhs.begin() + n);
    ASSERT_EQ(a.SolveCholesky(x.data(), 3, f, &l), S_OK);
    ASSERT_EQ(a.SolveCholesky(x1.data(), f, &l), S_OK);
    for (long i = 0; i < n; ++i)
    {
      // The multi-side solve must match the single-side solve bit for bit on the first side.
      EXPECT_EQ(x1[i], x[i]);
      // Fixed entries must keep their right-hand-side values exactly.
      for (int r = 0; r < 3 && fixedOdds && !flags[i]; ++r)
        EXPECT_EQ(x[r * n + i], rhs[r * n + i]);
    }
    for (long p = 0; p < m; ++p)
      for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(x[r * n + free[p]], expected(p, r), 1e-12 * (1.0 + std::fabs(expected(p, r))));
  }
}

TEST(RKMBandMatrix, FixedEndsOfATridiagonalSystem)
{
  // -x(i-1) + 2x(i) - x(i+1) = 0 with the ends held at 1 and 4: the inner values lie on the line.
  Band a(5, 2), l(5, 2);
  for (long i = 0; i < 5; ++i)
  {
    a.SetCoef(i, i, 2.0);
    a.SetCoef(i, i - 1, -1.0);
  }
  double x[5] = {1, 0, 0, 0, 4};
  const long flags[5] = {0, 1, 1, 1, 0};
  ASSERT_EQ(a.SolveCholesky(x, flags, &l), S_OK);
  // The ends 1 and 4 are four steps apart, so each step adds 0.75.
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(x[i], 1.0 + 0.75 * i, 1e-14);
}

TEST(RKMBandMatrix, FailuresLeaveTheRightHandSide)
{
  const double nan = kNaN;
  for (const double pivot : {0.0, -1.0, nan, kInf})
  {
    Band a(3, 2), l(3, 2);
    // The second pivot is pivot − 1/4, so these values make it zero, negative or non-finite.
    const double packed[5] = {4, 1, pivot, 1, 4};
    a.SetCoef(packed);
    double rhs[3] = {1, 2, 3};
    EXPECT_EQ(a.Cholesky(&l), E_FAIL) << pivot;
    EXPECT_EQ(a.SolveCholesky(rhs, nullptr, &l), E_FAIL) << pivot;
    EXPECT_EQ(rhs[0], 1.0);
    EXPECT_EQ(rhs[2], 3.0);
    // Held fixed, the bad row no longer matters.
    const long flags[3] = {1, 0, 1};
    EXPECT_EQ(a.SolveCholesky(rhs, flags, &l), S_OK) << pivot;
  }
  Band a(3, 2), other(3, 3), empty(0, 2), alsoEmpty(3, 0);
  double rhs[3] = {1, 2, 3};
  EXPECT_EQ(empty.GetCoefCount(), 0u);
  EXPECT_EQ(empty.GetCoefs(), nullptr);
  // Rejected arguments: a factor of another band width, the matrix as its own factor, zero size,
  // and zero band width.
  EXPECT_EQ(a.Cholesky(&other), E_INVALIDARG);
  EXPECT_EQ(a.SolveCholesky(rhs, nullptr, &other), E_INVALIDARG);
  EXPECT_EQ(a.SolveCholesky(rhs, nullptr, &a), E_INVALIDARG);
  EXPECT_EQ(empty.SolveCholesky(rhs, nullptr, &empty), E_INVALIDARG);
  EXPECT_EQ(alsoEmpty.Cholesky(&alsoEmpty), E_INVALIDARG);
  EXPECT_EQ(rhs[1], 2.0);
  // A null factor aborts instead of returning a code.
  EXPECT_DEATH(a.Cholesky(nullptr), "");
  const Band copy = a;
  EXPECT_NE(copy.GetCoefs(), a.GetCoefs());
  RKMPolyMathMxNMatrix stub(2, 3);
  EXPECT_EQ(stub.GetCoef(1, 1), 0.0);
}

TEST(RKMBasicTools, TriangleNormals)
{
  RKMMathVector n(7, 7, 7);
  // The edges (2, 0, 0) and (0, 3, 0) cross to (0, 0, 6), normalised to +z.
  EXPECT_EQ(RKMPolyMathBasicTools::ComputeTriangleNormal({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, n), S_OK);
  EXPECT_EQ(n, RKMMathVector(0, 0, 1));
  // Collinear points fail and write a zero vector over the old contents.
  EXPECT_EQ(RKMPolyMathBasicTools::ComputeTriangleNormal({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, n), E_FAIL);
  EXPECT_EQ(n, RKMMathVector(0, 0, 0));
  for (const double bad : {kNaN, kInf, -kInf})
  {
    n = RKMMathVector(7, 7, 7);
    EXPECT_EQ(RKMPolyMathBasicTools::ComputeTriangleNormal({0, 0, 0}, {1, bad, 0}, {0, 1, 0}, n), E_FAIL);
    EXPECT_EQ(n, RKMMathVector(0, 0, 0));
  }
  // |n|² overflows but n does not: still a unit normal.
  EXPECT_EQ(RKMPolyMathBasicTools::ComputeTriangleNormal({0, 0, 0}, {1e100, 0, 0}, {0, 1e100, 0}, n), S_OK);
  EXPECT_EQ(n, RKMMathVector(0, 0, 1));

  const float a[3] = {0, 0, 0}, b[3] = {0, 2, 0}, c[3] = {2, 0, 0}, up[3] = {0, 0, 1};
  float nf[3] = {7, 7, 7};
  // (b − a)×(c − a) is (0, 2, 0)×(2, 0, 0) = (0, 0, −4), so with no up vector the normal points
  // along −z.
  RKMPolyMathBasicTools::ComputeTriangleNormal(a, b, c, nullptr, nf);
  EXPECT_EQ(nf[2], -1.0f);
  // Given the up vector, the same triangle yields +z.
  RKMPolyMathBasicTools::ComputeTriangleNormal(a, b, c, up, nf);
  EXPECT_EQ(nf[2], 1.0f);
  EXPECT_EQ(nf[0], 0.0f);
  RKMPolyMathBasicTools::ComputeTriangleNormal(a, nullptr, c, up, nf);
  EXPECT_EQ(nf[2], 1.0f);
}

TEST(RKMBasicTools, TolerancesAndRatios)
{
  float v[3] = {1e-20f, 1e-10f, -1e-15f};
  // A zero tolerance still clears 1e-20 but keeps 1e-10.
  RKMPolyMathBasicTools::VectorApplyCoordTol(v, 0.0);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[1], 1e-10f);
  RKMPolyMathBasicTools::VectorApplyCoordTol(nullptr, 0.0);
  RKMMathVector d(1e-16, -1e-15, 0.5);
  RKMPolyMathBasicTools::ApplyToleranceToCoordinates(d, 0.0);
  EXPECT_EQ(d, RKMMathVector(0, -1e-15, 0.5)); // "below": the tolerance itself stays
  RKMPolyMathBasicTools::ApplyToleranceToCoordinates(d, 0.6);
  EXPECT_EQ(d, RKMMathVector(0, 0, 0));
  float w[3] = {3, 0, 4}, z[3] = {0, 0, 0};
  RKMPolyMathBasicTools::VectorNormalize(w);
  RKMPolyMathBasicTools::VectorNormalize(z);
  EXPECT_FLOAT_EQ(w[0], 0.6f);
  EXPECT_EQ(z[0], 0.0f);

  EXPECT_TRUE(RKMPolyMathBasicTools::TestSameFloatsFromRatio(2, -2, 0));
  EXPECT_FALSE(RKMPolyMathBasicTools::TestSameFloatsFromRatio(0, 1, 0.5));
  EXPECT_TRUE(RKMPolyMathBasicTools::TestSameFloatsFromRatio(0, 0, 0));
  EXPECT_FALSE(RKMPolyMathBasicTools::TestSameFloatsFromRatio(1, kNaN, 2));
  // The difference 0.5 is 5% of 10 and about 4.8% of 10.5, so 0.051 passes and 0.04 fails with
  // either base.
  EXPECT_TRUE(RKMPolyMathBasicTools::TestSameFloatsFromRatio(10, 10.5, 0.051));
  EXPECT_FALSE(RKMPolyMathBasicTools::TestSameFloatsFromRatio(10, 10.5, 0.04));

  const RKMMathVector t(1, 2, 3);
  // A pure translation has the identity rotation, whose determinant is +1.
  EXPECT_EQ(RKMPolyMathBasicTools::GetSignOfDeterminant(RKMMathTransformation(t)), 1);
  EXPECT_EQ(RKMPolyMathBasicTools::GetSignOfDeterminant(
                RKMMathTransformation(RKMMath3x3Matrix(-1, 0, 0, 0, 1, 0, 0, 0, 1), t)),
            -1);
  // The second row is twice the first, so the matrix is singular.
  EXPECT_EQ(RKMPolyMathBasicTools::GetSignOfDeterminant(
                RKMMathTransformation(RKMMath3x3Matrix(1, 2, 3, 2, 4, 6, 0, 0, 1), t)),
            0);
}
