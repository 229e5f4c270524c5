#pragma once

#include "RKMSysServices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

// Knot arithmetic shared by the clamped cubic B-spline curve and surface. A direction has n control
// points and n − 2 distinct knots t0 < … < t(n−3); the full knot vector repeats t0 and t(n−3) four
// times, so that U(i) = t(clamp(i − 3, 0, n − 3)). Span m (0-based) covers [t(m), t(m+1)] and is
// carried by control points m … m + 3.
namespace RKMPolyMathCubicBSpline
{
/// Parameters closer than this to a knot are moved onto it, so that a parameter a rounding error
/// above an inner knot evaluates on the span that ends there.
constexpr double kKnotSnap = 1e-15;

/// An array of count doubles, left uninitialised for the caller to fill; running out of memory is
/// fatal (RKMQNVnull).
inline double *NewArray(size_t count)
{
  double *a = new (std::nothrow) double[count];
  if (!a)
    RKMQNVnull();
  return a;
}

/// The same, zeroed, for sums.
inline double *NewZeroedArray(size_t count)
{
  double *a = new (std::nothrow) double[count]();
  if (!a)
    RKMQNVnull();
  return a;
}

inline double *CopyArray(const double *from, size_t count)
{
  if (!from)
    return nullptr;
  double *a = NewArray(count);
  std::copy(from, from + count, a);
  return a;
}

inline bool AllFinite(const double *v, size_t count)
{
  for (size_t i = 0; i < count; ++i)
    if (!std::isfinite(v[i]))
      return false;
  return true;
}

/// At least two knots, all finite and strictly increasing: every span has a positive length.
inline bool ValidKnots(const double *knots, long count)
{
  if (!knots || count < 2 || !std::isfinite(knots[0]))
    return false;
  for (long k = 1; k < count; ++k)
    if (!std::isfinite(knots[k]) || !(knots[k] > knots[k - 1]))
      return false;
  return true;
}

/// The span k (1 … count − 1, covering [t(k−1), tk]) of a finite t: the first span below t0, the last
/// above the last knot, otherwise the first k with t(k−1) ≤ t ≤ tk once t is snapped onto a knot within
/// kKnotSnap of it (t is updated). A binary search finds what a scan from k = 1 finds: a t on or just
/// above an inner knot belongs to the span ending there.
/// The snap of FindSpan for t in [t0, t(count−1)] and k the first index from 1 with tk ≥ t.
inline long SnapToKnot(const double *knots, long k, double &t)
{
  if (t - knots[k - 1] <= kKnotSnap)
  {
    t = knots[k - 1];
    return k > 1 ? k - 1 : 1;
  }
  if (knots[k] - t <= kKnotSnap)
    t = knots[k];
  return k;
}

inline long FindSpan(const double *knots, long count, double &t)
{
  if (t < knots[0])
    return 1;
  if (t > knots[count - 1])
    return count - 1;
  return SnapToKnot(knots, static_cast<long>(std::lower_bound(knots + 1, knots + count, t) - knots), t);
}

/// A bucket index of the spans: count − 1 equal buckets over [t0, t(count−1)], bucket b holding the
/// first span (0-based) that ends at or above the bucket's start, so that a search walks a step or two
/// from there instead of bisecting a knot array that may not fit in cache. Null (and no index) when
/// the buckets' scale is not a finite number.
inline int *NewSpanIndex(const double *knots, long count, double &scale)
{
  const long spans = count - 1;
  scale = static_cast<double>(spans) / (knots[count - 1] - knots[0]);
  if (!(scale < HUGE_VAL))
    return nullptr;
  int *index = new (std::nothrow) int[static_cast<size_t>(spans)];
  if (!index)
    RKMQNVnull();
  // A bucket start a rounding off costs the search a step, not a wrong span: it walks both ways.
  const double width = (knots[count - 1] - knots[0]) / static_cast<double>(spans);
  long m = 0;
  for (long b = 0; b < spans; ++b)
  {
    const double x = knots[0] + static_cast<double>(b) * width;
    while (m < spans - 1 && knots[m + 1] < x)
      ++m;
    index[b] = static_cast<int>(m);
  }
  return index;
}

/// FindSpan through a bucket index; the walk back guards a bucket start rounded past t.
inline long FindSpanIndexed(const double *knots, long count, const int *index, double scale, double &t)
{
  if (t < knots[0])
    return 1;
  if (t > knots[count - 1])
    return count - 1;
  const long spans = count - 1;
  long m = index[std::min(static_cast<long>((t - knots[0]) * scale), spans - 1)];
  while (t > knots[m + 1])
    ++m;
  while (m > 0 && t <= knots[m])
    --m;
  return SnapToKnot(knots, m + 1, t);
}

/// U(i) of the full knot vector.
inline double FullKnot(const double *knots, long count, long i)
{
  return knots[std::min(std::max(i - 3, 0L), count - 1)];
}

/// The Greville abscissa of control point i: the mean of U(i + 1), U(i + 2), U(i + 3).
inline double Greville(const double *knots, long count, long i)
{
  return (FullKnot(knots, count, i + 1) + FullKnot(knots, count, i + 2) + FullKnot(knots, count, i + 3)) / 3.0;
}

/// The Bézier points of span m from the six knots k0 … k5 around it ([k2, k3] the span) and the
/// reciprocals of k3 − k0, k4 − k1, k5 − k2 (inverse3) and of k3 − k1, k4 − k2 (inverse2): bezier[q][j]
/// is the weight of control point m + j in Bézier point q. With B the blossom (control point j being
/// B(kj, kj+1, kj+2)), B(k2, k2, k3) and B(k2, k3, k3) lie on the leg from control point 1 to 2; the end
/// points come from them and from B(k1, k2, k2) on leg 0–1 and B(k3, k3, k4) on leg 2–3. Every divisor
/// covers the span, so it is positive; at a clamped end the ratios are exactly 0 or 1, so that the end
/// Bézier point is the end control point exactly.
inline void BezierFromKnots(const double *k, const double *inverse3, const double *inverse2, double bezier[4][4])
{
  const double h = k[3] - k[2];
  const double a1 = (k[2] - k[1]) * inverse3[1], a2 = (k[3] - k[1]) * inverse3[1];
  const double g0 = (k[2] - k[0]) * inverse3[0], e0 = (k[2] - k[1]) * inverse2[0];
  const double g3 = k[5] == k[3] ? 1.0 : h * inverse3[2], e3 = k[4] == k[3] ? 1.0 : h * inverse2[1];
  bezier[0][0] = (1 - e0) * (1 - g0), bezier[0][1] = (1 - e0) * g0 + e0 * (1 - a1), bezier[0][2] = e0 * a1;
  bezier[0][3] = 0.0;
  bezier[1][0] = 0.0, bezier[1][1] = 1 - a1, bezier[1][2] = a1, bezier[1][3] = 0.0;
  bezier[2][0] = 0.0, bezier[2][1] = 1 - a2, bezier[2][2] = a2, bezier[2][3] = 0.0;
  bezier[3][0] = 0.0, bezier[3][1] = (1 - e3) * (1 - a2), bezier[3][2] = (1 - e3) * a2 + e3 * (1 - g3);
  bezier[3][3] = e3 * g3;
}

/// The power-basis coefficients from the Bézier weights: power[a][j] is the weight of control point
/// m + j in the coefficient of s^a.
inline void PowerFromBezier(const double b[4][4], double power[4][4])
{
  for (int j = 0; j < 4; ++j)
  {
    power[0][j] = b[0][j];
    power[1][j] = 3.0 * (b[1][j] - b[0][j]);
    power[2][j] = 3.0 * (b[0][j] - 2.0 * b[1][j] + b[2][j]);
    power[3][j] = b[3][j] - b[0][j] + 3.0 * (b[1][j] - b[2][j]);
  }
}

/// The span matrices of one direction. Asked for the spans in increasing order, it divides twice a
/// span: each sum of three or of two knot intervals serves neighbouring spans.
class SpanMatrices
{
public:
  SpanMatrices(const double *knots, long count) : m_knots(knots), m_count(count) {}

  void Bezier(long m, double bezier[4][4])
  {
    double k[6];
    if (m >= 2 && m + 3 < m_count)
      std::copy(m_knots + m - 2, m_knots + m + 4, k);
    else
      for (int i = 0; i < 6; ++i)
        k[i] = FullKnot(m_knots, m_count, m + 1 + i);
    if (m == m_last + 1)
    {
      m_inverse3[0] = m_inverse3[1], m_inverse3[1] = m_inverse3[2], m_inverse3[2] = 1.0 / (k[5] - k[2]);
      m_inverse2[0] = m_inverse2[1], m_inverse2[1] = 1.0 / (k[4] - k[2]);
    }
    else
    {
      m_inverse3[0] = 1.0 / (k[3] - k[0]), m_inverse3[1] = 1.0 / (k[4] - k[1]), m_inverse3[2] = 1.0 / (k[5] - k[2]);
      m_inverse2[0] = 1.0 / (k[3] - k[1]), m_inverse2[1] = 1.0 / (k[4] - k[2]);
    }
    m_last = m;
    BezierFromKnots(k, m_inverse3, m_inverse2, bezier);
  }

  void Power(long m, double power[4][4])
  {
    double b[4][4];
    Bezier(m, b);
    PowerFromBezier(b, power);
  }

private:
  const double *m_knots;
  long m_count;
  long m_last = -2;
  double m_inverse3[3] = {};
  double m_inverse2[2] = {};
};

inline void SpanBezierMatrix(const double *knots, long count, long m, double bezier[4][4])
{
  SpanMatrices(knots, count).Bezier(m, bezier);
}

inline void SpanPowerMatrix(const double *knots, long count, long m, double power[4][4])
{
  SpanMatrices(knots, count).Power(m, power);
}

/// Solves, for nrhs right-hand sides of n values each, the interpolation of the values at the Greville
/// abscissae: value i of right-hand side r is in[r·rhsStride + i·pointStride], and the n coefficients
/// of the B-spline through them go to the same places of out (which may be in). The square collocation
/// system A·c = x is solved through its normal equations AᵀA, banded with 4 diagonals, by one Cholesky
/// factorisation. False when the factorisation fails (out unchanged) or a coefficient is not finite.
bool Interpolate(const double *knots, long n, long nrhs, const double *in, double *out, long pointStride,
                 long rhsStride);
} // namespace RKMPolyMathCubicBSpline
