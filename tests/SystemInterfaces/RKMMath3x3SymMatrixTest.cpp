#include "RKMMath3x3SymMatrix.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
constexpr double kEps = DBL_EPSILON;
using Rng = std::mt19937_64;

// Filled with values no result has, so that an output left unset shows.
struct Decomposition
{
  HRESULT hr = S_FALSE;
  int count = -1;
  double values[3] = {-1, -1, -1};
  unsigned char simple[3] = {9, 9, 9}, accurate = 9;
  RKMMathVector vectors[3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};

  explicit Decomposition(const RKMMath3x3SymMatrix &a)
  {
    hr = a.EigenVectors(count, values, simple, vectors, accurate);
  }
};

RKMMath3x3SymMatrix FromEigen(const Eigen::Matrix3d &m)
{
  return RKMMath3x3SymMatrix(m(0, 0), m(0, 1), m(1, 1), m(0, 2), m(1, 2), m(2, 2));
}

Eigen::Matrix3d RandomRotation(Rng &rng)
{
  std::normal_distribution<double> n;
  return Eigen::Quaterniond(n(rng), n(rng), n(rng), n(rng)).normalized().toRotationMatrix();
}

double Uniform(Rng &rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

// Everything promised of a successful decomposition: eigenvalues against Eigen's (increasing), residuals
// (in long double, so that the check's own rounding stays out of the bound), orthonormality, handedness,
// and count and simple following the chained tolerance rule.
Decomposition Check(const RKMMath3x3SymMatrix &a)
{
  const Decomposition d(a);
  EXPECT_EQ(d.hr, S_OK);
  EXPECT_EQ(d.accurate, 1);
  Eigen::Matrix3d m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m(i, j) = a(i, j);
  const Eigen::Vector3d reference = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(m, Eigen::EigenvaluesOnly).eigenvalues();
  const double norm = std::max(std::fabs(reference(0)), std::fabs(reference(2)));
  // Both solvers' errors add up in the difference of eigenvalues: Eigen's alone reaches 10ε·|A|.
  const double tol = 8 * kEps * norm;
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_NEAR(d.values[i], reference(2 - i), 2 * tol) << "eigenvalue " << i;
    const Eigen::Matrix<long double, 3, 1> v(d.vectors[i].x, d.vectors[i].y, d.vectors[i].z);
    EXPECT_LE(static_cast<double>((m.cast<long double>() * v - d.values[i] * v).norm()), tol) << "residual " << i;
    for (int j = i; j < 3; ++j)
      EXPECT_NEAR(d.vectors[i] * d.vectors[j], i == j ? 1.0 : 0.0, 6 * kEps) << i << "·" << j;
  }
  EXPECT_TRUE(d.values[0] >= d.values[1] && d.values[1] >= d.values[2]);
  EXPECT_LE(((d.vectors[0] ^ d.vectors[1]) - d.vectors[2]).Norm(), 6 * kEps);
  const double same =
      RKMMath3x3SymMatrix::kEigenValueTolerance * std::max(std::fabs(d.values[0]), std::fabs(d.values[2]));
  const bool apart01 = d.values[0] - d.values[1] > same, apart12 = d.values[1] - d.values[2] > same;
  EXPECT_EQ(d.count, 1 + apart01 + apart12);
  EXPECT_EQ(d.simple[0], apart01);
  EXPECT_EQ(d.simple[1], apart01 && apart12);
  EXPECT_EQ(d.simple[2], apart12);
  return d;
}

// The sine of the angle between the lines of v and u, both unit.
void ExpectParallel(const RKMMathVector &v, const Eigen::Vector3d &u, double tol)
{
  EXPECT_LE((v ^ RKMMathVector(u(0), u(1), u(2))).Norm(), tol);
}

// Population covariance of points, as a caller builds it from the six sums.
RKMMath3x3SymMatrix Covariance(const Eigen::Vector3d *p, int n)
{
  Eigen::Vector3d sum = Eigen::Vector3d::Zero();
  Eigen::Matrix3d products = Eigen::Matrix3d::Zero();
  for (int i = 0; i < n; ++i)
  {
    sum += p[i];
    products += p[i] * p[i].transpose();
  }
  return FromEigen(products / n - (sum / n) * (sum / n).transpose());
}
} // namespace

TEST(RKMMath3x3SymMatrix, StorageOrderAndProduct)
{
  const double six[6] = {1, 2, 3, 4, 5, 6};
  const RKMMath3x3SymMatrix a(six), b(1, 2, 3, 4, 5, 6), zero;
  const double expected[3][3] = {{1, 2, 4}, {2, 3, 5}, {4, 5, 6}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
    {
      EXPECT_EQ(a(i, j), expected[i][j]);
      EXPECT_EQ(b(i, j), expected[i][j]);
      EXPECT_EQ(zero(i, j), 0.0);
    }
  EXPECT_EQ(a * RKMMathVector(1, 10, 100), RKMMathVector(421, 532, 654));
  RKMMath3x3SymMatrix c = a;
  c(2, 1) = -5;
  EXPECT_EQ(c(1, 2), -5);
}

TEST(RKMMath3x3SymMatrix, RandomMatricesAgreeWithEigen)
{
  // Scale 0 draws each entry's magnitude from 1e-150 to 1e150.
  const double scales[] = {1e-150, 1e-3, 1.0, 1e150, 0.0};
  for (int k = 0; k < 5; ++k)
  {
    const unsigned seed = 1000 + k;
    Rng rng(seed);
    for (int n = 0; n < 2000; ++n)
    {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", n=" + std::to_string(n));
      double six[6];
      for (double &v : six)
        v = Uniform(rng, -1, 1) * (scales[k] != 0.0 ? scales[k] : std::pow(10.0, Uniform(rng, -150, 150)));
      Check(RKMMath3x3SymMatrix(six));
    }
  }
}

TEST(RKMMath3x3SymMatrix, RepeatedEigenvaluesOfRotatedDiagonals)
{
  Rng rng(2024);
  for (int n = 0; n < 500; ++n)
  {
    SCOPED_TRACE("seed 2024, n=" + std::to_string(n));
    const Eigen::Matrix3d r = RandomRotation(rng);
    const double a = Uniform(rng, -2, 2), b = a + (n % 2 ? 1 : -1) * Uniform(rng, 0.5, 2);
    // diag(a, a, b) and diag(b, a, a): the simple eigenvalue b belongs to r's last or first column.
    const int lone = n % 4 < 2 ? 2 : 0;
    Eigen::Vector3d diagonal(a, a, a);
    diagonal(lone) = b;
    const Decomposition d = Check(FromEigen(r * diagonal.asDiagonal() * r.transpose()));
    EXPECT_EQ(d.count, 2);
    const int at = b > a ? 0 : 2;
    EXPECT_NEAR(d.values[at], b, 8 * kEps * 4);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(d.simple[i], i == at);
    ExpectParallel(d.vectors[at], r.col(lone), 1e-13);
  }
}

TEST(RKMMath3x3SymMatrix, ScalarZeroAndDiagonalMatricesAreExact)
{
  for (double s : {3.0, -2e100, 1e-200, 0.0})
  {
    const Decomposition d = Check(RKMMath3x3SymMatrix(s, 0, s, 0, 0, s));
    EXPECT_EQ(d.count, 1);
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_EQ(d.values[i], s);
      EXPECT_EQ(d.vectors[i], RKMMathVector(i == 0, i == 1, i == 2));
    }
  }
  // Every order of three distinct values, and of two equal ones: no rotation, exact values, ± axes.
  const double triples[][3] = {{1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {-1, -5, 1e-3}, {2, 2, 7}, {7, 2, 2}, {2, 7, 2}};
  for (const auto &t : triples)
  {
    const Decomposition d = Check(RKMMath3x3SymMatrix(t[0], 0, t[1], 0, 0, t[2]));
    double sorted[3] = {t[0], t[1], t[2]};
    std::sort(sorted, sorted + 3, [](double x, double y) { return x > y; });
    EXPECT_EQ(d.count, (sorted[0] != sorted[1]) + (sorted[1] != sorted[2]) + 1);
    for (int i = 0; i < 3; ++i)
    {
      const RKMMathVector &v = d.vectors[i];
      EXPECT_EQ(d.values[i], sorted[i]);
      EXPECT_EQ(std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z), 1.0);
      EXPECT_EQ(RKMMath3x3SymMatrix(t[0], 0, t[1], 0, 0, t[2]) * v, v * sorted[i]);
    }
  }
  // Equality chains: each neighbour within the tolerance makes all three equal, the ends being further apart.
  EXPECT_EQ(Check(RKMMath3x3SymMatrix(1 + 1.6e-10, 0, 1 + 0.8e-10, 0, 0, 1)).count, 1);
  EXPECT_EQ(Check(RKMMath3x3SymMatrix(1 + 2.4e-10, 0, 1 + 1.2e-10, 0, 0, 1)).count, 3);
  // A rotation skipped for a zero off-diagonal value between two diagonal values whose difference has
  // an underflowing square must stay the identity.
  Check(RKMMath3x3SymMatrix(1e-170, 0, 2e-170, 0.5, 0, 1));
  Check(RKMMath3x3SymMatrix(1e-300, 1e-310, 0, 1, 0, 1e-300));
  Check(RKMMath3x3SymMatrix(1e-310, 3e-320, 0, 0, 5e-324, 2e-310));
  EXPECT_EQ(Check(RKMMath3x3SymMatrix(5e-324, 0, 0, 0, 0, 0)).values[0], 5e-324);
}

TEST(RKMMath3x3SymMatrix, RankOneMatrices)
{
  Rng rng(77);
  std::normal_distribution<double> g;
  for (int n = 0; n < 500; ++n)
  {
    SCOPED_TRACE("seed 77, n=" + std::to_string(n));
    const Eigen::Vector3d u = Eigen::Vector3d(g(rng), g(rng), g(rng)).normalized();
    const double s = (n % 2 ? 1 : -1) * std::pow(10.0, Uniform(rng, -100, 100));
    const Decomposition d = Check(FromEigen(s * u * u.transpose()));
    EXPECT_EQ(d.count, 2);
    const int at = s > 0 ? 0 : 2;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(d.simple[i], i == at);
    ExpectParallel(d.vectors[at], u, 1e-14);
  }
}

TEST(RKMMath3x3SymMatrix, CovarianceOfBoxCorners)
{
  Rng rng(5);
  for (int n = 0; n < 50; ++n)
  {
    SCOPED_TRACE("seed 5, n=" + std::to_string(n));
    // The first pass is the box as given, axis-aligned: its covariance is diag(4, 1, 0.25) exactly.
    const Eigen::Matrix3d r = n == 0 ? Eigen::Matrix3d::Identity() : RandomRotation(rng);
    Eigen::Vector3d box[8], cube[8];
    for (int c = 0; c < 8; ++c)
    {
      const Eigen::Vector3d corner(c & 1, (c >> 1) & 1, (c >> 2) & 1);
      box[c] = r * Eigen::Vector3d(4, 2, 1).cwiseProduct(corner);
      cube[c] = r * corner;
    }
    const Decomposition d = Check(Covariance(box, 8));
    EXPECT_EQ(d.count, 3);
    const double expected[3] = {4, 1, 0.25};
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_NEAR(d.values[i], expected[i], 8 * kEps * 4);
      ExpectParallel(d.vectors[i], r.col(i), 1e-14);
    }
    EXPECT_TRUE(n > 0 || d.values[2] == 0.25);
    EXPECT_EQ(Check(Covariance(cube, 8)).count, 1);
  }
}

TEST(RKMMath3x3SymMatrix, NonFiniteOrOverflowingEntriesFail)
{
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 0x1p512, -1e200, DBL_MAX};
  for (int slot = 0; slot < 6; ++slot)
    for (double v : bad)
    {
      SCOPED_TRACE("slot " + std::to_string(slot) + ", value " + std::to_string(v));
      double six[6] = {1, 0.5, 2, 0.25, -1, 3};
      six[slot] = v;
      const Decomposition d{RKMMath3x3SymMatrix(six)};
      EXPECT_EQ(d.hr, E_INVALIDARG);
      EXPECT_EQ(d.count, 0);
      EXPECT_EQ(d.accurate, 0);
      for (int i = 0; i < 3; ++i)
      {
        EXPECT_EQ(d.values[i], 0.0);
        EXPECT_EQ(d.simple[i], 0);
        EXPECT_EQ(d.vectors[i], RKMMathVector(i == 0, i == 1, i == 2));
      }
    }
  // The largest entry whose square is finite is still decomposed.
  Check(RKMMath3x3SymMatrix(std::nextafter(0x1p512, 0.0), -0x1p511, 0x1p510, 3.0, 0x1p511, -0x1p512 * 0.75));
}
