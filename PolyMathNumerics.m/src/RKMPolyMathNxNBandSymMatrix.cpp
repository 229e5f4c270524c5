#include "RKMPolyMathNxNBandSymMatrix.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "RKMSysServices.h"

namespace
{
inline long RowBase(long r, long b, long c)
{
  return r < b - 1 ? r * (r + 1) / 2 : (b - 1) * r + c;
}

/// Row-by-row factorisation of the packed band a into l (which may be a itself: each coefficient is
/// read before its place is written, and never again), for a band width b known only at run time.
HRESULT FactorBandAnyWidth(const double *a, double *l, const long *flags, long n, long b, long c)
{
  for (long i = 0; i < n; ++i)
  {
    const long j0 = i - b + 1 > 0 ? i - b + 1 : 0;
    const long bi = RowBase(i, b, c);
    const double *ai = a + bi;
    double *li = l + bi;
    if (flags && flags[i] == 0)
    {
      // A fixed variable's row and column are those of the identity, so that the substitutions
      // need no flags: the zeros stop it from mixing with the free rows and it keeps its value.
      for (long j = j0; j < i; ++j)
        li[j] = 0.0;
      li[i] = 1.0;
      continue;
    }
    double sii = ai[i];
    for (long j = j0; j < i; ++j)
    {
      if (flags && flags[j] == 0)
      {
        li[j] = 0.0;
        continue;
      }
      const double *lj = l + RowBase(j, b, c);
      double s = ai[j];
      for (long k = j0; k < j; ++k)
        s -= li[k] * lj[k];
      const double lij = s / lj[j];
      li[j] = lij;
      sii -= lij * lij;
    }
    // Rejects zero, negative and NaN (the first test) and +inf (the second): past such a pivot the
    // factor would be meaningless.
    if (!(sii > 0.0) || !(sii <= DBL_MAX))
      return E_FAIL;
    li[i] = std::sqrt(sii);
  }
  return S_OK;
}

/// The same for a band width KB known at compile time, with the square roots kept off the chain of
/// dependent operations: with u_ij = l_ij·l_jj (the row's partial sum before the division) and d_j = l_jj²,
/// u_ij = a_ij − Σ u_ik·u_jk / d_k and d_i = a_ii − Σ u_ik² / d_k, so that the chain from one pivot to
/// the next is one division, and l_ij = u_ij / l_jj and l_ii = √d_i follow aside. The last KB rows' u
/// and 1/d live in rings indexed modulo KB; a fixed row has u = 0 and 1/d = 0, so that it adds
/// nothing to the rows after it.
template <int KB>
HRESULT FactorBand(const double *a, double *l, const long *flags, long n, long c)
{
  double u[KB][KB] = {}, inverseD[KB] = {}, inverseL[KB] = {};
  for (long i = 0; i < n; ++i)
  {
    const long j0 = i - KB + 1 > 0 ? i - KB + 1 : 0;
    const long bi = RowBase(i, KB, c);
    const double *ai = a + bi;
    double *li = l + bi;
    double *ui = u[i % KB];
    if (flags && flags[i] == 0)
    {
      // A fixed variable's row and column are those of the identity, so that the substitutions
      // need no flags: the zeros stop it from mixing with the free rows and it keeps its value.
      for (long j = j0; j < i; ++j)
        li[j] = 0.0, ui[j % KB] = 0.0;
      li[i] = 1.0;
      inverseD[i % KB] = 0.0;
      continue;
    }
    double dii = ai[i];
    for (long j = j0; j < i; ++j)
    {
      if (flags && flags[j] == 0)
      {
        li[j] = ui[j % KB] = 0.0;
        continue;
      }
      const double *uj = u[j % KB];
      double s = ai[j];
      for (long k = j0; k < j; ++k)
        s -= ui[k % KB] * uj[k % KB] * inverseD[k % KB];
      ui[j % KB] = s;
      li[j] = s * inverseL[j % KB];
      dii -= s * s * inverseD[j % KB];
    }
    // Rejects zero, negative and NaN (the first test) and +inf (the second): past such a pivot the
    // factor would be meaningless.
    if (!(dii > 0.0) || !(dii <= DBL_MAX))
      return E_FAIL;
    const double lii = std::sqrt(dii);
    li[i] = lii;
    inverseD[i % KB] = 1.0 / dii;
    inverseL[i % KB] = 1.0 / lii;
  }
  return S_OK;
}

/// Solves L·Lᵀ·x = rhs for nrhs right-hand sides of n doubles each, one pass over L for all of them.
template <int KB>
void SubstituteBand(const double *l, double *rhs, long nrhs, long n, long bRuntime, long c)
{
  const long b = KB > 0 ? KB : bRuntime;
  for (long i = 0; i < n; ++i)
  {
    const long j0 = i - b + 1 > 0 ? i - b + 1 : 0;
    const double *li = l + RowBase(i, b, c);
    const double inv = 1.0 / li[i];
    for (long r = 0; r < nrhs; ++r)
    {
      double *y = rhs + r * n;
      double s = y[i];
      for (long k = j0; k < i; ++k)
        s -= li[k] * y[k];
      y[i] = s * inv;
    }
  }
  for (long i = n - 1; i >= 0; --i)
  {
    const long j0 = i - b + 1 > 0 ? i - b + 1 : 0;
    const double *li = l + RowBase(i, b, c);
    const double inv = 1.0 / li[i];
    for (long r = 0; r < nrhs; ++r)
    {
      double *y = rhs + r * n;
      const double xi = y[i] * inv;
      y[i] = xi;
      for (long k = j0; k < i; ++k)
        y[k] -= li[k] * xi;
    }
  }
}

HRESULT Factor(const double *a, double *l, const long *flags, long n, long b, long c)
{
  switch (b)
  {
  case 2:
    return FactorBand<2>(a, l, flags, n, c);
  case 3:
    return FactorBand<3>(a, l, flags, n, c);
  case 4:
    return FactorBand<4>(a, l, flags, n, c);
  case 5:
    return FactorBand<5>(a, l, flags, n, c);
  default:
    return FactorBandAnyWidth(a, l, flags, n, b, c);
  }
}

void Substitute(const double *l, double *rhs, long nrhs, long n, long b, long c)
{
  switch (b)
  {
  case 2:
    return SubstituteBand<2>(l, rhs, nrhs, n, b, c);
  case 3:
    return SubstituteBand<3>(l, rhs, nrhs, n, b, c);
  case 4:
    return SubstituteBand<4>(l, rhs, nrhs, n, b, c);
  case 5:
    return SubstituteBand<5>(l, rhs, nrhs, n, b, c);
  default:
    return SubstituteBand<0>(l, rhs, nrhs, n, b, c);
  }
}
} // namespace

RKMPolyMathNxNBandSymMatrix::RKMPolyMathNxNBandSymMatrix(long n, long bandWidth)
{
  if (n < 1 || bandWidth < 1)
    return;
  const long b = bandWidth < n ? bandWidth : n;
  const size_t count = static_cast<size_t>(2 * n - b + 1) * static_cast<size_t>(b) / 2;
  m_coefs = new (std::nothrow) double[count]();
  if (!m_coefs)
    return;
  m_n = n;
  m_b = bandWidth;
  m_bEff = b;
  m_count = count;
  m_rowOffset = (3 - b) * b / 2 - 1;
}

RKMPolyMathNxNBandSymMatrix::~RKMPolyMathNxNBandSymMatrix()
{
  delete[] m_coefs;
}

RKMPolyMathNxNBandSymMatrix::RKMPolyMathNxNBandSymMatrix(const RKMPolyMathNxNBandSymMatrix &other)
    : RKMPolyMathNxNBandSymMatrix(other.m_n, other.m_b)
{
  if (m_coefs)
    std::memcpy(m_coefs, other.m_coefs, m_count * sizeof(double));
}

RKMPolyMathNxNBandSymMatrix &RKMPolyMathNxNBandSymMatrix::operator=(const RKMPolyMathNxNBandSymMatrix &other)
{
  if (this != &other)
  {
    RKMPolyMathNxNBandSymMatrix copy(other);
    *this = std::move(copy);
  }
  return *this;
}

RKMPolyMathNxNBandSymMatrix::RKMPolyMathNxNBandSymMatrix(RKMPolyMathNxNBandSymMatrix &&other) noexcept
    : m_n(other.m_n), m_b(other.m_b), m_bEff(other.m_bEff), m_count(other.m_count), m_rowOffset(other.m_rowOffset),
      m_coefs(other.m_coefs)
{
  other.m_n = other.m_b = other.m_bEff = other.m_rowOffset = 0;
  other.m_count = 0;
  other.m_coefs = nullptr;
}

RKMPolyMathNxNBandSymMatrix &RKMPolyMathNxNBandSymMatrix::operator=(RKMPolyMathNxNBandSymMatrix &&other) noexcept
{
  if (this != &other)
  {
    std::swap(m_n, other.m_n);
    std::swap(m_b, other.m_b);
    std::swap(m_bEff, other.m_bEff);
    std::swap(m_count, other.m_count);
    std::swap(m_rowOffset, other.m_rowOffset);
    std::swap(m_coefs, other.m_coefs);
  }
  return *this;
}

size_t RKMPolyMathNxNBandSymMatrix::Index(long i, long j) const
{
  return static_cast<size_t>(RowBase(i, m_bEff, m_rowOffset) + j);
}

void RKMPolyMathNxNBandSymMatrix::SetCoef(const double *coefs)
{
  if (coefs && m_coefs)
    std::memcpy(m_coefs, coefs, m_count * sizeof(double));
}

void RKMPolyMathNxNBandSymMatrix::SetCoef(long i, long j, double value)
{
  if (j > i)
    std::swap(i, j);
  if (j < 0 || i >= m_n || i - j >= m_bEff)
    return;
  m_coefs[Index(i, j)] = value;
}

double RKMPolyMathNxNBandSymMatrix::GetCoef(long i, long j) const
{
  if (j > i)
    std::swap(i, j);
  if (j < 0 || i >= m_n || i - j >= m_bEff)
    return 0.0;
  return m_coefs[Index(i, j)];
}

HRESULT RKMPolyMathNxNBandSymMatrix::Cholesky(RKMPolyMathNxNBandSymMatrix *factor, const long *flags) const
{
  if (!factor)
    RKMQNVnull();
  if (!m_coefs || !SameShape(*factor))
    return E_INVALIDARG;
  return Factor(m_coefs, factor->m_coefs, flags, m_n, m_bEff, m_rowOffset);
}

void RKMPolyMathNxNBandSymMatrix::EliminateFixed(double *rhs, const long *flags) const
{
  const long b = m_bEff;
  for (long k = 0; k < m_n; ++k)
  {
    if (flags[k] != 0)
      continue;
    const double bk = rhs[k];
    const long j0 = k - b + 1 > 0 ? k - b + 1 : 0;
    const double *ak = m_coefs + RowBase(k, b, m_rowOffset);
    for (long j = j0; j < k; ++j)
      if (flags[j] != 0)
        rhs[j] -= ak[j] * bk;
    const long iEnd = k + b < m_n ? k + b : m_n;
    for (long i = k + 1; i < iEnd; ++i)
      if (flags[i] != 0)
        rhs[i] -= m_coefs[RowBase(i, b, m_rowOffset) + k] * bk;
  }
}

HRESULT RKMPolyMathNxNBandSymMatrix::SolveCholesky(double *rhs, const long *flags,
                                                   RKMPolyMathNxNBandSymMatrix *factor) const
{
  return SolveCholesky(rhs, 1, flags, factor);
}

HRESULT RKMPolyMathNxNBandSymMatrix::SolveCholesky(double *rhs, long nrhs, const long *flags,
                                                   RKMPolyMathNxNBandSymMatrix *factor) const
{
  if (!factor)
    RKMQNVnull();
  // The elimination reads this matrix after the factorisation, so the factor must be another array.
  if (!m_coefs || !rhs || nrhs < 0 || factor == this || !SameShape(*factor))
    return E_INVALIDARG;
  const HRESULT hr = Factor(m_coefs, factor->m_coefs, flags, m_n, m_bEff, m_rowOffset);
  if (FAILED(hr))
    return hr;
  return SolveWithFactor(rhs, nrhs, flags, *factor);
}

HRESULT RKMPolyMathNxNBandSymMatrix::SolveWithFactor(double *rhs, long nrhs, const long *flags,
                                                     const RKMPolyMathNxNBandSymMatrix &factor) const
{
  if (!m_coefs || nrhs < 0 || (nrhs > 0 && !rhs) || !SameShape(factor))
    return E_INVALIDARG;
  if (flags)
    for (long r = 0; r < nrhs; ++r)
      EliminateFixed(rhs + r * m_n, flags);
  Substitute(factor.m_coefs, rhs, nrhs, m_n, m_bEff, m_rowOffset);
  return S_OK;
}
