#pragma once

#include "RKMMathPoint.h"

#include <cmath>
#include <limits>

/// The closest-point computations every distance family is written with. A linear piece is a0 + s·u
/// with s in [lo, hi]: lo is 0 or −∞, hi is 1 or +∞ (segment, half-line, line); a1 = a0 + u is kept
/// so that a clamped end is the caller's point exactly.
class RKMPolyDistanceKernel
{
public:
  struct Range
  {
    double lo, hi;
  };
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  static constexpr Range kLine{-kInf, kInf};
  static constexpr Range kHalfLine{0.0, kInf};
  static constexpr Range kSegment{0.0, 1.0};
  /// A triangle whose |e0 × e1|² is at most this fraction of |e0|²·|e1|² has no usable plane (its
  /// region solve would divide by rounding noise) and is measured through its edges. Below it the
  /// triangle's height is under 1e-5 of its edges, which is where the edge answer beats the region
  /// solve in accuracy.
  static constexpr double kFlat = 1.0e-10;

  /// x below tol, exactly zero or NaN: the degenerate side of every tolerance test, so that nothing
  /// is ever divided by zero when tol is 0.
  static bool IsBelow(double x, double tol) { return !(x >= tol && x > 0.0); }

  /// The point of parameter k/L on the piece, clamped to its range; L = |u|² > 0.
  static RKMMathPoint Clamp(const RKMMathPoint &a0, const RKMMathVector &u, const RKMMathPoint &a1, Range r, double k,
                            double L)
  {
    if (r.lo == 0.0 && k <= 0.0)
      return a0;
    if (r.hi == 1.0 && k >= L)
      return a1;
    return a0 + u * (k / L);
  }

  /// x clamped to the range (plain comparisons: they compile to branch-free selects).
  static double Within(double x, Range r) { return x < r.lo ? r.lo : (x > r.hi ? r.hi : x); }

  /// Closest point of a piece to p; a piece shorter than tol is its point a0.
  static double PointLinear(const RKMMathPoint &p, const RKMMathPoint &a0, const RKMMathPoint &a1, Range r, double tol,
                            RKMMathPoint &q);

  /// Compile-time ranges, so that a segment–segment solve carries no tests for infinite ends.
  struct LineRange
  {
    static constexpr double lo = -kInf, hi = kInf;
  };
  struct HalfLineRange
  {
    static constexpr double lo = 0.0, hi = kInf;
  };
  struct SegmentRange
  {
    static constexpr double lo = 0.0, hi = 1.0;
  };

  /// Closest pair of two pieces: d2, pa on the first, pb on the second. Any coordinates: lengths
  /// beyond 2^±240 go through the scaled solve.
  template <class RA, class RB>
  static void LinearLinearChecked(const RKMMathPoint &a0, const RKMMathVector &u, const RKMMathPoint &a1,
                                  const RKMMathPoint &b0, const RKMMathVector &v, const RKMMathPoint &b1, double tol,
                                  double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
  {
    constexpr double kBig = 0x1p480, kSmall = 0x1p-480;
    const RKMMathVector w = b0 - a0;
    const double uu = u * u, vv = v * v, ww = w * w;
    double m = uu > vv ? uu : vv;
    m = ww > m ? ww : m;
    if (m < kBig && (m > kSmall || m == 0.0))
      LinearLinearT<RA, RB>(a0, u, a1, b0, v, b1, tol, d2, pa, pb);
    else
      LinearLinear(a0, u, a1, Range{RA::lo, RA::hi}, b0, v, b1, Range{RB::lo, RB::hi}, tol, d2, pa, pb);
  }

  /// The solve itself, for coordinates within 2^±240.
  template <class RA, class RB>
  [[gnu::always_inline]] static void LinearLinearT(const RKMMathPoint &a0, const RKMMathVector &u,
                                                   const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                   const RKMMathVector &v, const RKMMathPoint &b1, double tol,
                                                   double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
  {
    constexpr Range ra{RA::lo, RA::hi}, rb{RB::lo, RB::hi};
    const RKMMathVector w = b0 - a0;
    const double uu = u * u, vv = v * v, uv = u * v, wu = w * u, wv = w * v;
    if (IsBelow(uu, tol))
    {
      pa = a0;
      pb = IsBelow(vv, tol) ? b0 : Clamp(b0, v, b1, rb, -wv, vv);
    }
    else if (IsBelow(vv, tol))
    {
      pb = b0;
      pa = Clamp(a0, u, a1, ra, wu, uu);
    }
    else
    {
      // den/|u|² = |v|² − (u·v)²/|u|² = |u × v|²/|u|², the squared length of v across u: the pieces
      // are parallel when it is below tol. Nearly parallel pieces lose den and tb's numerator to
      // cancellation (sin²θ below 2^-20 loses 20 bits), so there both are taken from u × v instead.
      // ta is taken from tb (the foot of the second piece's point on the first), so the pair stays
      // consistent when den is small; the three reciprocals are independent, so the solve waits on
      // one division.
      double den = uu * vv - uv * uv, num = vv * wu - uv * wv;
      if (den < 0x1p-20 * uu * vv)
      {
        const RKMMathVector n = u ^ v;
        den = n * n;
        num = (w ^ v) * n;
      }
      if (!IsBelow(den, tol * uu))
      {
        // The first parameter clamped to its range, the second from it (the foot of the first piece's
        // point on the second line) and clamped, and the first again from the clamped second: the
        // pair stays consistent, and ends are the caller's points exactly.
        const double r = 1.0 / den, ru = 1.0 / uu, rv = 1.0 / vv;
        double ta = Within(num * r, ra);
        const double tb = (ta * uv - wv) * rv;
        if (tb <= rb.lo)
        {
          pb = b0;
          ta = Within(wu * ru, ra);
        }
        else if (tb >= rb.hi)
        {
          pb = b1;
          ta = Within((wu + uv) * ru, ra);
        }
        else
          pb = b0 + v * tb;
        pa = ta == ra.lo ? a0 : (ta == ra.hi ? a1 : a0 + u * ta);
      }
      else if (rb.lo == 0.0)
      {
        // Parallel: b0 if it faces the first piece, else the first piece's end nearer b0 and the point
        // of the second facing it (its clamped end when it does not reach that far). The facing point
        // is solved on the second piece's own line, so it lies on it also when the two are only nearly
        // parallel.
        const double s0 = wu / uu;
        if (s0 >= ra.lo && s0 <= ra.hi)
        {
          pa = a0 + u * s0;
          pb = b0;
        }
        else
        {
          const double end = s0 < ra.lo ? ra.lo : ra.hi;
          pa = end == 0.0 ? a0 : a1;
          const double tau = uv != 0.0 ? (end * uu - wu) / uv : 0.0;
          pb = tau <= 0.0 ? b0 : (tau >= rb.hi ? b1 : b0 + v * tau);
        }
      }
      else
      {
        // The second piece is a whole line: it faces a0.
        pa = a0;
        pb = b0 + v * (uv != 0.0 ? -wu / uv : 0.0);
      }
    }
    d2 = (pb - pa).SquareNorm();
  }

  /// The same with ranges known at run time; coordinates beyond 2^±240 are scaled first.
  static void LinearLinear(const RKMMathPoint &a0, const RKMMathVector &u, const RKMMathPoint &a1, Range ra,
                           const RKMMathPoint &b0, const RKMMathVector &v, const RKMMathPoint &b1, Range rb, double tol,
                           double &d2, RKMMathPoint &pa, RKMMathPoint &pb);

  /// Closest point of triangle abc to p, as a + s·(b − a) + t·(c − a), with the feature it lies on (the
  /// location codes of the point–triangle query object: 0 interior, 1–3 edges ab, bc, ca, 4–6
  /// vertices). flat is the relative size of |e0 × e1|² under which only the edges are used.
  static double PointTriangle(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b,
                              const RKMMathPoint &c, double flat, double &s, double &t, int &location, RKMMathPoint &q);

  /// Where the piece crosses the triangle (its plane crossed at a point inside the closed triangle):
  /// 1 with x the crossing, else 0. Pieces nearly parallel to the plane (|u·n| ≤ tolDet, or zero) and
  /// triangles without a plane do not cross.
  static unsigned char Crossing(const RKMMathPoint &a0, const RKMMathVector &u, Range r, const RKMMathPoint *t,
                                double tolDet, RKMMathPoint &x);

  /// Closest pair of a piece and a triangle: crossing, then the piece's ends against the triangle,
  /// then the edges ab, bc, ca against the piece.
  static void LinearTriangle(const RKMMathPoint &a0, const RKMMathPoint &a1, Range r, const RKMMathPoint *t, double tol,
                             double tolDet, double &d2, RKMMathPoint &pa, RKMMathPoint &pb);

  /// Closest pair of two triangles: d2, pa on t1, pb on t2.
  static void TriangleTriangle(const RKMMathPoint *t1, const RKMMathPoint *t2, double tol, double tolDet, double &d2,
                               RKMMathPoint &pa, RKMMathPoint &pb);

  /// The same plane with its normal's largest component in [0.5, 1): scaling by a power of two is
  /// exact, and keeps the products of coordinates and normal from overflowing or underflowing.
  static void NormalizePlane(RKMMathVector &n, double &c)
  {
    const double m = std::fmax(std::fabs(n.x), std::fmax(std::fabs(n.y), std::fabs(n.z)));
    if (!(m > 0.0) || !std::isfinite(m))
      return;
    int e;
    std::frexp(m, &e);
    n = RKMMathVector(std::ldexp(n.x, -e), std::ldexp(n.y, -e), std::ldexp(n.z, -e));
    c = std::ldexp(c, -e);
  }

  /// The foot q of p on the plane n·x = c, nn = |n|² > 0.
  static void PlaneFoot(const RKMMathPoint &p, const RKMMathVector &n, double nn, double c, RKMMathPoint &q)
  {
    q = p - n * ((p.AsVector() * n - c) / nn);
  }
};
