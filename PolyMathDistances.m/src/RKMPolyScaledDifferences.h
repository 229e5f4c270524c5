#pragma once

#include <cmath>
#include <limits>
#include <utility>

#include "RKMMathPoint.h"

/// Differences of points taken with one exact power-of-two scale, so that products of up to four of
/// them neither overflow nor underflow. A difference q − o is returned as (q − o)·2^-e. Within the
/// moderate range (largest difference component in [2^-200, 2^200]) e is 0 and the differences are
/// the plain ones, rounded exactly as q − o; outside it they are brought to about 1. Finite points
/// whose differences overflow are halved first, which is exact.
class RKMPolyScaledDifferences
{
public:
  enum Kind
  {
    Moderate,
    AllZero,
    NotFinite
  };

  /// Chooses the scale from the differences q[i] − o; the kind says whether a point has a NaN or an
  /// infinite coordinate, or whether every difference is zero.
  Kind Choose(const RKMMathPoint &o, const RKMMathPoint *q, int n)
  {
    if (!Finite(o))
      return NotFinite;
    for (int i = 0; i < n; ++i)
      if (!Finite(q[i]))
        return NotFinite;
    double m = 0.0;
    for (int i = 0; i < n; ++i)
      m = std::fmax(m, Largest(q[i] - o));
    if (!(m <= std::numeric_limits<double>::max()))
    {
      m_half = 0.5;
      m = 0.0;
      for (int i = 0; i < n; ++i)
        m = std::fmax(m, Largest(Half(q[i]) - Half(o)));
    }
    if (m == 0.0)
      return AllZero;
    if (m_half == 1.0 && m >= 0x1p-200 && m <= 0x1p200)
      return Moderate;
    m_shift = -std::ilogb(m);
    return Moderate;
  }

  /// (q − o)·2^-e.
  RKMMathVector Diff(const RKMMathPoint &q, const RKMMathPoint &o) const
  {
    if (m_half == 1.0 && m_shift == 0)
      return q - o;
    const RKMMathVector d = Half(q) - Half(o);
    return {std::ldexp(d.x, m_shift), std::ldexp(d.y, m_shift), std::ldexp(d.z, m_shift)};
  }

  /// The exponent e: a length measured on the differences is 2^e times that length.
  int Exponent() const { return (m_half == 1.0 ? 0 : 1) - m_shift; }

  static bool Finite(const RKMMathPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
  static bool HasNaN(const RKMMathPoint &p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

private:
  RKMMathPoint Half(const RKMMathPoint &p) const { return {p.x * m_half, p.y * m_half, p.z * m_half}; }
  static double Largest(const RKMMathVector &d)
  {
    return std::fmax(std::fabs(d.x), std::fmax(std::fabs(d.y), std::fabs(d.z)));
  }

  double m_half = 1.0;
  int m_shift = 0;
};

/// The bar lengths of a triangle a, b, c (bar i from vertex i to vertex i + 1): L the lengths and l the
/// same lengths scaled by 2^-e, on which the height and the cosines are formed without overflow.
struct RKMPolyBarLengths
{
  double L[3] = {0.0, 0.0, 0.0};
  double l[3] = {0.0, 0.0, 0.0};
  int e = 0;
  RKMPolyScaledDifferences::Kind kind = RKMPolyScaledDifferences::AllZero;

  /// A vertex with a NaN coordinate gives NaN lengths, one with an infinite coordinate +∞.
  RKMPolyBarLengths(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c)
  {
    RKMPolyScaledDifferences s;
    const RKMMathPoint q[2] = {b, c};
    kind = s.Choose(a, q, 2);
    if (kind == RKMPolyScaledDifferences::NotFinite)
    {
      const bool nan = RKMPolyScaledDifferences::HasNaN(a) || RKMPolyScaledDifferences::HasNaN(b) ||
                       RKMPolyScaledDifferences::HasNaN(c);
      L[0] = L[1] = L[2] = nan ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
      return;
    }
    if (kind == RKMPolyScaledDifferences::AllZero)
      return;
    e = s.Exponent();
    l[0] = s.Diff(b, a).Norm();
    l[1] = s.Diff(c, b).Norm();
    l[2] = s.Diff(a, c).Norm();
    for (int i = 0; i < 3; ++i)
      L[i] = e == 0 ? l[i] : std::ldexp(l[i], e);
  }

  /// The height on the longest bar, 2·area / Lmax, with the area by Kahan's ordering of Heron's
  /// product, which keeps its accuracy for needle-shaped triangles where s − L cancels. 0 when the
  /// product is not positive (lengths that violate the triangle inequality by rounding) or every bar
  /// is null or a vertex is not finite.
  double Height() const
  {
    if (kind != RKMPolyScaledDifferences::Moderate)
      return 0.0;
    double p = l[0], q = l[1], r = l[2];
    if (p < q)
      std::swap(p, q);
    if (q < r)
      std::swap(q, r);
    if (p < q)
      std::swap(p, q);
    const double product = (p + (q + r)) * (r - (p - q)) * (r + (p - q)) * (p + (q - r));
    if (!(product > 0.0))
      return 0.0;
    const double h = std::sqrt(product) / (2.0 * p);
    return e == 0 ? h : std::ldexp(h, e);
  }

  /// The cosine at vertex i by the law of cosines, clamped to [−1, 1]; false when one of its two
  /// bars is null (or a vertex is not finite).
  bool Cosine(int i, double &cosine) const
  {
    if (kind != RKMPolyScaledDifferences::Moderate)
      return false;
    const double u = l[i], v = l[(i + 2) % 3], w = l[(i + 1) % 3];
    const double denominator = 2.0 * u * v;
    if (!(denominator > 0.0))
      return false;
    cosine = std::fmin(1.0, std::fmax(-1.0, (u * u + v * v - w * w) / denominator));
    return true;
  }
};
