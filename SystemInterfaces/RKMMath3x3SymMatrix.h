#pragma once

#include "RKMExport.h"
#include "RKMMathVector.h"
#include "RKMSysTypes.h"

/// Symmetric 3×3 matrix of doubles, kept as its six distinct values in the order xx, xy, yy, xz, yz, zz
/// (the upper triangle column by column). Callers fill it from six covariance sums in that order.
class RKM_EXPORT RKMMath3x3SymMatrix
{
public:
  /// Two eigenvalues count as equal when they differ by at most this times the largest eigenvalue
  /// magnitude. Equality is taken along the sorted values and chained: when λ0 ≈ λ1 and λ1 ≈ λ2 all three
  /// are equal, even if λ0 and λ2 alone are further apart than the tolerance.
  static constexpr double kEigenValueTolerance = 1e-10;

  /// The zero matrix.
  RKMMath3x3SymMatrix() : m{0, 0, 0, 0, 0, 0} {}
  RKMMath3x3SymMatrix(double xx, double xy, double yy, double xz, double yz, double zz) : m{xx, xy, yy, xz, yz, zz} {}
  /// From xx, xy, yy, xz, yz, zz.
  explicit RKMMath3x3SymMatrix(const double values[6])
      : m{values[0], values[1], values[2], values[3], values[4], values[5]}
  {
  }

  /// Element (row, col), rows and columns 0 to 2; (row, col) and (col, row) are the same value.
  double &operator()(int row, int col) { return m[Index(row, col)]; }
  double operator()(int row, int col) const { return m[Index(row, col)]; }

  RKMMathVector operator*(const RKMMathVector &v) const
  {
    return {m[0] * v.x + m[1] * v.y + m[3] * v.z, m[1] * v.x + m[2] * v.y + m[4] * v.z,
            m[3] * v.x + m[4] * v.y + m[5] * v.z};
  }

  /// Eigendecomposition A = Σ values[i]·vectors[i]·vectors[i]ᵀ.
  ///
  /// values are in decreasing order and vectors[i] is the unit eigenvector of values[i]. The vectors are
  /// always an orthonormal right-handed set, vectors[0] ^ vectors[1] = vectors[2] (to rounding), also for
  /// repeated eigenvalues and for the zero matrix (which gives the coordinate axes). count is the number
  /// of distinct eigenvalues and simple[i] is 1 when values[i] equals neither other value, both in the
  /// sense of kEigenValueTolerance; the zero matrix has count 1.
  ///
  /// Method: cyclic Jacobi on the matrix scaled exactly by a power of two, so that neither huge nor tiny
  /// entries overflow or underflow. The iteration stops when every off-diagonal value is at most ε·|A|max
  /// (ε = 2⁻⁵², |A|max the largest entry magnitude); accurate is 1 when it did so within 16 sweeps, which
  /// finite input always does (3 to 4 sweeps for random matrices). Each eigenpair then has a residual
  /// |A·v − λ·v| ≤ 8·ε·|A|₂, |vectors[i]·vectors[j] − δij| ≤ 6·ε and |vectors[0] ^ vectors[1] − vectors[2]|
  /// ≤ 6·ε (at most 4.7ε, 3.6ε and 3.2ε over 2·10⁶ random and near-repeated cases, whose eigenvalues
  /// came within 3.2ε·|A|₂ of extended-precision ones).
  ///
  /// Returns E_INVALIDARG when an entry is NaN or infinite, or so large that its square overflows
  /// (magnitude 2⁵¹² ≈ 1.3e154 or more); then count, values, simple and accurate are 0 and the vectors
  /// are the coordinate axes. S_OK otherwise.
  HRESULT EigenVectors(int &count, double values[3], unsigned char simple[3], RKMMathVector vectors[3],
                       unsigned char &accurate) const;

private:
  static int Index(int row, int col)
  {
    return row <= col ? col * (col + 1) / 2 + row : row * (row + 1) / 2 + col;
  }

  double m[6];
};
