#pragma once

#include <cstddef>

#include "RKMExport.h"
#include "RKMSysTypes.h"

/// Symmetric N×N matrix of band width B (the number of stored diagonals, the main one included), with
/// the Cholesky solve of the positive-definite systems that curve and surface interpolation produce.
///
/// Only the lower band is stored, row by row: row i holds the columns max(0, i − B + 1) … i, element
/// (i, j) being at index base(i) + j with base(i) = i(i + 1)/2 for i ≤ B − 1 and (B − 1)·i + c for
/// i > B − 1, c = (3 − B)·B/2 − 1. When B > N the layout is that of B = N (no row reaches further), so the
/// array holds (2N − B' + 1)·B'/2 coefficients with B' = min(B, N). N or B below 1 gives an empty matrix
/// (no coefficients) whose solves return E_INVALIDARG. The coefficients are 0 at construction.
///
/// Flags: the solving members take an optional array of N flags; a row whose flag is 0 is a fixed
/// variable, whose value is given in the right-hand side and stays; the other rows are free. A null
/// array makes every row free.
class RKM_EXPORT RKMPolyMathNxNBandSymMatrix
{
public:
  RKMPolyMathNxNBandSymMatrix(long n, long bandWidth);
  ~RKMPolyMathNxNBandSymMatrix();
  RKMPolyMathNxNBandSymMatrix(const RKMPolyMathNxNBandSymMatrix &other);
  RKMPolyMathNxNBandSymMatrix &operator=(const RKMPolyMathNxNBandSymMatrix &other);
  RKMPolyMathNxNBandSymMatrix(RKMPolyMathNxNBandSymMatrix &&other) noexcept;
  RKMPolyMathNxNBandSymMatrix &operator=(RKMPolyMathNxNBandSymMatrix &&other) noexcept;

  /// The order N as constructed (0 for an empty matrix).
  long GetN() const { return m_n; }
  /// The band width B as constructed (0 for an empty matrix).
  long GetBandWidth() const { return m_b; }
  /// The number of stored coefficients.
  size_t GetCoefCount() const { return m_count; }
  /// The packed coefficients (null for an empty matrix).
  const double *GetCoefs() const { return m_coefs; }

  /// Copies GetCoefCount() coefficients, in the packed order, from coefs; a null array is ignored.
  void SetCoef(const double *coefs);
  /// Sets element (i, j) and so (j, i); ignored outside the band or the matrix.
  void SetCoef(long i, long j, double value);
  /// Element (i, j) of the symmetric matrix: 0 outside the band or the matrix.
  double GetCoef(long i, long j) const;

  /// Writes into factor the lower-triangular L with A = L·Lᵀ over the free rows and columns; the rows
  /// and columns of fixed variables are those of the identity in L. A null factor is fatal
  /// (RKMQNVnull). E_INVALIDARG for an empty matrix or a factor of another N or B; E_FAIL when a pivot
  /// is not positive or not finite (the matrix is not positive definite over the free rows), the
  /// factor then holding partial results. The factor may be this matrix, factored in place.
  HRESULT Cholesky(RKMPolyMathNxNBandSymMatrix *factor, const long *flags = nullptr) const;

  /// Solves A·x = rhs in place: the fixed entries of rhs keep their given values, the free ones receive
  /// the solution of the system reduced to the free rows (the fixed values moved to the right-hand
  /// side). Factors into factor first, with Cholesky's failures, and E_INVALIDARG when factor is this
  /// matrix (the elimination needs it afterwards); on any failure rhs is unchanged.
  HRESULT SolveCholesky(double *rhs, const long *flags, RKMPolyMathNxNBandSymMatrix *factor) const;

  /// The same for nrhs right-hand sides stored one after another (N doubles each), factoring once.
  HRESULT SolveCholesky(double *rhs, long nrhs, const long *flags, RKMPolyMathNxNBandSymMatrix *factor) const;

  /// The solve of SolveCholesky with a factor that Cholesky already wrote from this matrix and the same
  /// flags: no factorisation, only the elimination of the fixed variables and two substitutions per
  /// right-hand side. E_INVALIDARG for an empty matrix, nrhs < 0 or a factor of another N or B.
  HRESULT SolveWithFactor(double *rhs, long nrhs, const long *flags, const RKMPolyMathNxNBandSymMatrix &factor) const;

private:
  /// Index of element (i, j), j ≤ i, j within the band of row i.
  size_t Index(long i, long j) const;
  bool SameShape(const RKMPolyMathNxNBandSymMatrix &other) const { return m_n == other.m_n && m_b == other.m_b; }
  /// b_i −= A_ik·b_k for every free row i and fixed row k within its band.
  void EliminateFixed(double *rhs, const long *flags) const;

  long m_n = 0;
  long m_b = 0;
  /// min(B, N): the band the layout actually has.
  long m_bEff = 0;
  size_t m_count = 0;
  /// c = (3 − B')·B'/2 − 1, the row offset beyond the first B' rows.
  long m_rowOffset = 0;
  double *m_coefs = nullptr;
};
