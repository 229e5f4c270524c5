#include "RKMPolyDistanceKernel.h"

#include <cmath>

namespace
{
using K = RKMPolyDistanceKernel;
using Range = K::Range;

/// Keeps the first of equal candidates: a later one must be strictly nearer.
struct Best
{
  double d2 = RKMPolyDistanceKernel::kInf;
  RKMMathPoint pa, pb;
  bool any = false;

  void Offer(double d, const RKMMathPoint &a, const RKMMathPoint &b)
  {
    if (!any || d < d2)
    {
      any = true;
      d2 = d;
      pa = a;
      pb = b;
    }
  }

  void Out(double &d, RKMMathPoint &a, RKMMathPoint &b) const
  {
    d = d2;
    a = pa;
    b = pb;
  }
};

/// Parameter in [0, 1] of the point of segment a–(a + u) nearest p; 0 for a null segment.
double SegmentParameter(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathVector &u)
{
  const double L = u * u;
  const double k = (p - a) * u;
  if (!(L > 0.0) || k <= 0.0)
    return 0.0;
  return k >= L ? 1.0 : k / L;
}

/// The frame of one triangle for the pair query: edges from each vertex, normal, edge normals in the
/// plane pointing inward, and whether it has a plane at all.
struct TriangleFrame
{
  RKMMathVector e[3];
  RKMMathVector n;
  double nn = 0.0;
  bool flat = true;

  explicit TriangleFrame(const RKMMathPoint *t)
  {
    e[0] = t[1] - t[0];
    e[1] = t[2] - t[1];
    e[2] = t[0] - t[2];
    n = e[0] ^ (t[2] - t[0]);
    nn = n * n;
    flat = !(nn > RKMPolyDistanceKernel::kFlat * (e[0] * e[0]) * (e[2] * e[2]));
  }
};

/// Whether p's foot on the plane of t lies in the closed triangle: on the inner side of each edge,
/// (p − t_i)·(n × e_i) ≥ 0, stopping at the first edge it is outside of.
inline bool InPrism(const RKMMathPoint &p, const RKMMathPoint *t, const TriangleFrame &f)
{
  for (int i = 0; i < 3; ++i)
    if (!((p - t[i]) * (f.n ^ f.e[i]) >= 0.0))
      return false;
  return true;
}

/// Whether the values are all ≥ 0 or all ≤ 0.
bool OneSide(const double *s)
{
  return (s[0] >= 0.0 && s[1] >= 0.0 && s[2] >= 0.0) || (s[0] <= 0.0 && s[1] <= 0.0 && s[2] <= 0.0);
}

/// The index of the value nearest 0, the first on ties.
int Nearest(const double *s)
{
  int k = std::fabs(s[1]) < std::fabs(s[0]) ? 1 : 0;
  return std::fabs(s[2]) < std::fabs(s[k]) ? 2 : k;
}

/// -1, 0 or +1: the side every value is strictly on, 0 when they straddle or touch.
int StrictSide(const double *s)
{
  if (s[0] > 0.0 && s[1] > 0.0 && s[2] > 0.0)
    return 1;
  if (s[0] < 0.0 && s[1] < 0.0 && s[2] < 0.0)
    return -1;
  return 0;
}
double PointLinearImpl(const RKMMathPoint &p, const RKMMathPoint &a0, const RKMMathPoint &a1, Range r, double tol,
                       RKMMathPoint &q)
{
  const RKMMathVector u = a1 - a0;
  const double L = u * u;
  q = K::IsBelow(L, tol) ? a0 : K::Clamp(a0, u, a1, r, (p - a0) * u, L);
  return (q - p).SquareNorm();
}

template <class RA>
void LinearLinearB(const RKMMathPoint &a0, const RKMMathVector &u, const RKMMathPoint &a1, const RKMMathPoint &b0,
                   const RKMMathVector &v, const RKMMathPoint &b1, Range rb, double tol, double &d2, RKMMathPoint &pa,
                   RKMMathPoint &pb)
{
  if (rb.hi == 1.0)
    K::LinearLinearT<RA, K::SegmentRange>(a0, u, a1, b0, v, b1, tol, d2, pa, pb);
  else if (rb.lo == 0.0)
    K::LinearLinearT<RA, K::HalfLineRange>(a0, u, a1, b0, v, b1, tol, d2, pa, pb);
  else
    K::LinearLinearT<RA, K::LineRange>(a0, u, a1, b0, v, b1, tol, d2, pa, pb);
}

void LinearLinearImpl(const RKMMathPoint &a0, const RKMMathVector &u, const RKMMathPoint &a1, Range ra,
                      const RKMMathPoint &b0, const RKMMathVector &v, const RKMMathPoint &b1, Range rb, double tol,
                      double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
{
  if (ra.hi == 1.0)
    LinearLinearB<K::SegmentRange>(a0, u, a1, b0, v, b1, rb, tol, d2, pa, pb);
  else if (ra.lo == 0.0)
    LinearLinearB<K::HalfLineRange>(a0, u, a1, b0, v, b1, rb, tol, d2, pa, pb);
  else
    LinearLinearB<K::LineRange>(a0, u, a1, b0, v, b1, rb, tol, d2, pa, pb);
}

[[gnu::always_inline]] inline double PointTriangleImpl(const RKMMathPoint &p, const RKMMathPoint &a,
                                                       const RKMMathPoint &b, const RKMMathPoint &c, double flat,
                                                       double &s, double &t, int &location, RKMMathPoint &q)
{
  const RKMMathVector e0 = b - a, e1 = c - a, dv = a - p;
  const double A = e0 * e0, B = e0 * e1, C = e1 * e1, D = e0 * dv, E = e1 * dv;
  const double det = std::fabs(A * C - B * B);
  enum Feature
  {
    Inside,
    AB,
    BC,
    CA
  } feature;
  if (!(det > flat * A * C))
  {
    // No usable plane: the nearest of the three edges, the first on ties.
    const RKMMathVector e2 = c - b, e3 = a - c;
    const double sa = SegmentParameter(p, a, e0), sb = SegmentParameter(p, b, e2), sc = SegmentParameter(p, c, e3);
    const RKMMathPoint qa = sa == 1.0 ? b : a + e0 * sa, qb = sb == 1.0 ? c : b + e2 * sb,
                       qc = sc == 1.0 ? a : c + e3 * sc;
    const double da = (qa - p).SquareNorm(), db = (qb - p).SquareNorm(), dc = (qc - p).SquareNorm();
    if (da <= db && da <= dc)
    {
      feature = AB;
      s = sa;
      t = 0.0;
    }
    else if (db <= dc)
    {
      feature = BC;
      s = 1.0 - sb;
      t = sb;
    }
    else
    {
      feature = CA;
      s = 0.0;
      t = 1.0 - sc;
    }
  }
  else
  {
    s = B * E - C * D;
    t = B * D - A * E;
    if (s + t <= det)
    {
      if (s < 0.0 && t < 0.0)
      {
        if (D < 0.0)
        {
          feature = AB;
          t = 0.0;
          s = -D >= A ? 1.0 : -D / A;
        }
        else
        {
          feature = CA;
          s = 0.0;
          t = E >= 0.0 ? 0.0 : (-E >= C ? 1.0 : -E / C);
        }
      }
      else if (s < 0.0)
      {
        feature = CA;
        s = 0.0;
        t = E >= 0.0 ? 0.0 : (-E >= C ? 1.0 : -E / C);
      }
      else if (t < 0.0)
      {
        feature = AB;
        t = 0.0;
        s = D >= 0.0 ? 0.0 : (-D >= A ? 1.0 : -D / A);
      }
      else
      {
        feature = Inside;
        s /= det;
        t /= det;
      }
    }
    else if (s < 0.0)
    {
      const double tmp0 = B + D, tmp1 = C + E;
      if (tmp1 > tmp0)
      {
        feature = BC;
        const double numer = tmp1 - tmp0, denom = A - 2.0 * B + C;
        s = numer >= denom ? 1.0 : numer / denom;
        t = 1.0 - s;
      }
      else
      {
        feature = CA;
        s = 0.0;
        t = tmp1 <= 0.0 ? 1.0 : (E >= 0.0 ? 0.0 : -E / C);
      }
    }
    else if (t < 0.0)
    {
      const double tmp0 = B + E, tmp1 = A + D;
      if (tmp1 > tmp0)
      {
        feature = BC;
        const double numer = tmp1 - tmp0, denom = A - 2.0 * B + C;
        t = numer >= denom ? 1.0 : numer / denom;
        s = 1.0 - t;
      }
      else
      {
        feature = AB;
        t = 0.0;
        s = tmp1 <= 0.0 ? 1.0 : (D >= 0.0 ? 0.0 : -D / A);
      }
    }
    else
    {
      feature = BC;
      const double numer = C + E - B - D;
      if (numer <= 0.0)
        s = 0.0;
      else
      {
        const double denom = A - 2.0 * B + C;
        s = numer >= denom ? 1.0 : numer / denom;
      }
      t = 1.0 - s;
    }
  }
  // The point is taken on its feature, end points exactly, so that it lies on the triangle's edge.
  switch (feature)
  {
  case Inside:
    location = 0;
    q = a + e0 * s + e1 * t;
    break;
  case AB:
    location = s == 0.0 ? 4 : (s == 1.0 ? 5 : 1);
    q = s == 0.0 ? a : (s == 1.0 ? b : a + e0 * s);
    break;
  case BC:
    location = t == 0.0 ? 5 : (t == 1.0 ? 6 : 2);
    q = t == 0.0 ? b : (t == 1.0 ? c : b + (c - b) * t);
    break;
  case CA:
    location = t == 0.0 ? 4 : (t == 1.0 ? 6 : 3);
    q = t == 0.0 ? a : (t == 1.0 ? c : a + e1 * t);
    break;
  }
  return (q - p).SquareNorm();
}

/// The crossing with a triangle whose frame is known.
unsigned char CrossingFrame(const RKMMathPoint &a0, const RKMMathVector &u, Range r, const RKMMathPoint *t,
                            const TriangleFrame &f, double tolDet, RKMMathPoint &x)
{
  if (f.flat)
    return 0;
  const double den = u * f.n;
  if (K::IsBelow(std::fabs(den), tolDet))
    return 0;
  const double s = ((t[0] - a0) * f.n) / den;
  if (!(s >= r.lo && s <= r.hi))
    return 0;
  const RKMMathPoint y = a0 + u * s;
  if (!InPrism(y, t, f))
    return 0;
  x = y;
  return 1;
}

unsigned char CrossingImpl(const RKMMathPoint &a0, const RKMMathVector &u, Range r, const RKMMathPoint *t,
                           double tolDet, RKMMathPoint &x)
{
  return CrossingFrame(a0, u, r, t, TriangleFrame(t), tolDet, x);
}

void LinearTriangleImpl(const RKMMathPoint &a0, const RKMMathPoint &a1, Range r, const RKMMathPoint *t, double tol,
                        double tolDet, double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
{
  const RKMMathVector u = a1 - a0;
  double s, w;
  int location;
  if (K::IsBelow(u * u, tol))
  {
    pa = a0;
    d2 = PointTriangleImpl(a0, t[0], t[1], t[2], K::kFlat, s, w, location, pb);
    return;
  }
  RKMMathPoint x;
  if (CrossingImpl(a0, u, r, t, tolDet, x))
  {
    d2 = 0.0;
    pa = pb = x;
    return;
  }
  Best best;
  RKMMathPoint q;
  if (r.lo == 0.0)
    best.Offer(PointTriangleImpl(a0, t[0], t[1], t[2], K::kFlat, s, w, location, q), a0, q);
  if (r.hi == 1.0)
    best.Offer(PointTriangleImpl(a1, t[0], t[1], t[2], K::kFlat, s, w, location, q), a1, q);
  for (int i = 0; i < 3; ++i)
  {
    const RKMMathPoint &v0 = t[i], &v1 = t[(i + 1) % 3];
    double d;
    RKMMathPoint qa, qb;
    LinearLinearImpl(a0, u, a1, r, v0, v1 - v0, v1, K::kSegment, tol, d, qa, qb);
    best.Offer(d, qa, qb);
  }
  d2 = best.d2;
  pa = best.pa;
  pb = best.pb;
}

void TriangleTriangleImpl(const RKMMathPoint *t1, const RKMMathPoint *t2, double tol, double tolDet, double &d2,
                          RKMMathPoint &pa, RKMMathPoint &pb)
{
  const TriangleFrame f1(t1), f2(t2);
  double s1[3] = {0.0, 0.0, 0.0}, s2[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < 3; ++i)
  {
    if (!f2.flat)
      s1[i] = (t1[i] - t2[0]) * f2.n;
    if (!f1.flat)
      s2[i] = (t2[i] - t1[0]) * f1.n;
  }
  // An edge through the other triangle first: only for pairs that straddle both planes (a triangle
  // strictly on one side of the other's plane cannot cross it).
  if ((f1.flat || StrictSide(s2) == 0) && (f2.flat || StrictSide(s1) == 0))
  {
    RKMMathPoint x;
    for (int k = 0; k < 6; ++k)
    {
      const RKMMathPoint *from = k < 3 ? t1 : t2, *onto = k < 3 ? t2 : t1;
      const int i = k % 3;
      if (CrossingFrame(from[i], (k < 3 ? f1 : f2).e[i], K::kSegment, onto, k < 3 ? f2 : f1, tolDet, x))
      {
        d2 = 0.0;
        pa = pb = x;
        return;
      }
    }
  }
  // Vertex over face: only a triangle lying on one side of the other's plane can have its nearest
  // point at a vertex over the other's face, and then at a vertex nearest that plane (from any other
  // vertex the edges lead closer). Over the face, that vertex is the answer: its triangle lies beyond
  // the plane through it parallel to the face. Coplanar triangles tie at every vertex.
  Best best;
  const auto vertexOverFace = [&]()
  {
    if (!f2.flat && OneSide(s1))
    {
      const double h = std::fabs(s1[Nearest(s1)]);
      for (int k = 0; k < 3; ++k)
        if (std::fabs(s1[k]) == h && InPrism(t1[k], t2, f2))
        {
          best.Offer(s1[k] * s1[k] / f2.nn, t1[k], t1[k] - f2.n * (s1[k] / f2.nn));
          return true;
        }
    }
    if (!f1.flat && OneSide(s2))
    {
      const double h = std::fabs(s2[Nearest(s2)]);
      for (int k = 0; k < 3; ++k)
        if (std::fabs(s2[k]) == h && InPrism(t2[k], t1, f1))
        {
          best.Offer(s2[k] * s2[k] / f1.nn, t2[k] - f1.n * (s2[k] / f1.nn), t2[k]);
          return true;
        }
    }
    return false;
  };
  // Faces within about 6° of parallel are nearest at a vertex over a face more often than at an edge
  // pair, so there that is tried first.
  const bool facesFirst = !f1.flat && !f2.flat && (f1.n ^ f2.n).SquareNorm() < 0.01 * f1.nn * f2.nn;
  if (facesFirst && vertexOverFace())
    return best.Out(d2, pa, pb);
  // Edge pairs, the first strictly nearest kept. The closest points of two segments already leave
  // both segments on either side of the slab between them, so when the third vertex of each triangle
  // does too, the triangles are apart and nothing can be nearer than the slab is wide. The pair whose
  // midpoints are nearest is tried first: it is most often the one the slab proves, and the others
  // then need no solve.
  const RKMMathPoint m1[3] = {t1[0] + f1.e[0] * 0.5, t1[1] + f1.e[1] * 0.5, t1[2] + f1.e[2] * 0.5};
  const RKMMathPoint m2[3] = {t2[0] + f2.e[0] * 0.5, t2[1] + f2.e[1] * 0.5, t2[2] + f2.e[2] * 0.5};
  int first = 0;
  double nearest = (m2[0] - m1[0]).SquareNorm();
  for (int k = 1; k < 9; ++k)
  {
    const double g = (m2[k % 3] - m1[k / 3]).SquareNorm();
    if (g < nearest)
    {
      nearest = g;
      first = k;
    }
  }
  for (int n = 0; n < 9; ++n)
  {
    const int k = n == 0 ? first : (n <= first ? n - 1 : n);
    const int i = k / 3, j = k % 3;
    double d;
    RKMMathPoint qa, qb;
    K::LinearLinearT<K::SegmentRange, K::SegmentRange>(t1[i], f1.e[i], t1[(i + 1) % 3], t2[j], f2.e[j], t2[(j + 1) % 3],
                                                       tol, d, qa, qb);
    if (best.any && !(d < best.d2))
      continue;
    best.Offer(d, qa, qb);
    const RKMMathVector v = qb - qa;
    if ((t1[(i + 2) % 3] - qa) * v <= 0.0 && (t2[(j + 2) % 3] - qb) * v >= 0.0)
      return best.Out(d2, pa, pb);
  }
  if (!facesFirst)
    vertexOverFace();
  best.Out(d2, pa, pb);
}
} // namespace

namespace
{
/// 0 when the coordinates need no scaling, else the binary exponent of the largest magnitude.
/// Coordinates beyond 2^±240 are brought near 1 first: the solves multiply up to four coordinates
/// (2^960 stays finite, 2^−960 stays normal), and differences of huge coordinates would overflow.
/// Plain comparisons: this runs on every query, and NaN coordinates (which no scaling helps) drop out.
int ScaleExponent(const RKMMathPoint *const *p, int n)
{
  constexpr double kHigh = 0x1p240, kLow = 0x1p-240;
  double m = 0.0;
  for (int i = 0; i < n; ++i)
  {
    const double x = std::fabs(p[i]->x), y = std::fabs(p[i]->y), z = std::fabs(p[i]->z);
    m = x > m ? x : m;
    m = y > m ? y : m;
    m = z > m ? z : m;
  }
  if ((m <= kHigh && m >= kLow) || m == 0.0 || m == K::kInf)
    return 0;
  int e;
  std::frexp(m, &e);
  return e;
}

/// Whether the squared lengths of the differences a query multiplies lie where products of two of them
/// stay finite and normal (the same 2^±240 on lengths): then no scaling is needed, and this cheaper test
/// spares the scan of every coordinate.
template <class... V> inline bool InRange(const V &...d)
{
  constexpr double kBig = 0x1p480, kSmall = 0x1p-480;
  double m = 0.0;
  ((m = (d * d) > m ? (d * d) : m), ...);
  return m < kBig && (m > kSmall || m == 0.0);
}

RKMMathPoint Scaled(const RKMMathPoint &p, int e)
{
  return {std::ldexp(p.x, -e), std::ldexp(p.y, -e), std::ldexp(p.z, -e)};
}

/// Brings the answer of a scaled query back: points by 2^e, the squared distance by 2^2e.
void Unscale(int e, double &d2, RKMMathPoint &pa, RKMMathPoint *pb)
{
  d2 = std::ldexp(d2, 2 * e);
  pa = Scaled(pa, -e);
  if (pb)
    *pb = Scaled(*pb, -e);
}
} // namespace

double RKMPolyDistanceKernel::PointLinear(const RKMMathPoint &p, const RKMMathPoint &a0, const RKMMathPoint &a1,
                                          Range r, double tol, RKMMathPoint &q)
{
  const RKMMathPoint *all[3] = {&p, &a0, &a1};
  const int e = ScaleExponent(all, 3);
  if (e == 0)
    return PointLinearImpl(p, a0, a1, r, tol, q);
  double d2 = PointLinearImpl(Scaled(p, e), Scaled(a0, e), Scaled(a1, e), r, std::ldexp(tol, -2 * e), q);
  Unscale(e, d2, q, nullptr);
  return d2;
}

void RKMPolyDistanceKernel::LinearLinear(const RKMMathPoint &a0, const RKMMathVector &u, const RKMMathPoint &a1,
                                         Range ra, const RKMMathPoint &b0, const RKMMathVector &v,
                                         const RKMMathPoint &b1, Range rb, double tol, double &d2, RKMMathPoint &pa,
                                         RKMMathPoint &pb)
{
  const RKMMathPoint uu(u), vv(v);
  const RKMMathPoint *all[6] = {&a0, &a1, &b0, &b1, &uu, &vv};
  const int e = ScaleExponent(all, 6);
  if (e == 0)
    return LinearLinearImpl(a0, u, a1, ra, b0, v, b1, rb, tol, d2, pa, pb);
  LinearLinearImpl(Scaled(a0, e), Scaled(uu, e).AsVector(), Scaled(a1, e), ra, Scaled(b0, e), Scaled(vv, e).AsVector(),
                   Scaled(b1, e), rb, std::ldexp(tol, -2 * e), d2, pa, pb);
  Unscale(e, d2, pa, &pb);
}

double RKMPolyDistanceKernel::PointTriangle(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b,
                                            const RKMMathPoint &c, double flat, double &s, double &t, int &location,
                                            RKMMathPoint &q)
{
  const RKMMathPoint *all[4] = {&p, &a, &b, &c};
  const int e = InRange(b - a, c - a, a - p) ? 0 : ScaleExponent(all, 4);
  if (e == 0)
    return PointTriangleImpl(p, a, b, c, flat, s, t, location, q);
  double d2 = PointTriangleImpl(Scaled(p, e), Scaled(a, e), Scaled(b, e), Scaled(c, e), flat, s, t, location, q);
  Unscale(e, d2, q, nullptr);
  return d2;
}

unsigned char RKMPolyDistanceKernel::Crossing(const RKMMathPoint &a0, const RKMMathVector &u, Range r,
                                              const RKMMathPoint *t, double tolDet, RKMMathPoint &x)
{
  const RKMMathPoint uu(u);
  const RKMMathPoint *all[5] = {&a0, &uu, t, t + 1, t + 2};
  const int e = ScaleExponent(all, 5);
  if (e == 0)
    return CrossingImpl(a0, u, r, t, tolDet, x);
  const RKMMathPoint st[3] = {Scaled(t[0], e), Scaled(t[1], e), Scaled(t[2], e)};
  if (!CrossingImpl(Scaled(a0, e), Scaled(uu, e).AsVector(), r, st, std::ldexp(tolDet, -3 * e), x))
    return 0;
  x = Scaled(x, -e);
  return 1;
}

void RKMPolyDistanceKernel::LinearTriangle(const RKMMathPoint &a0, const RKMMathPoint &a1, Range r,
                                           const RKMMathPoint *t, double tol, double tolDet, double &d2,
                                           RKMMathPoint &pa, RKMMathPoint &pb)
{
  const RKMMathPoint *all[5] = {&a0, &a1, t, t + 1, t + 2};
  const int e = InRange(a1 - a0, t[1] - t[0], t[2] - t[0], t[0] - a0) ? 0 : ScaleExponent(all, 5);
  if (e == 0)
    return LinearTriangleImpl(a0, a1, r, t, tol, tolDet, d2, pa, pb);
  const RKMMathPoint st[3] = {Scaled(t[0], e), Scaled(t[1], e), Scaled(t[2], e)};
  LinearTriangleImpl(Scaled(a0, e), Scaled(a1, e), r, st, std::ldexp(tol, -2 * e), std::ldexp(tolDet, -3 * e), d2, pa,
                     pb);
  Unscale(e, d2, pa, &pb);
}

void RKMPolyDistanceKernel::TriangleTriangle(const RKMMathPoint *t1, const RKMMathPoint *t2, double tol, double tolDet,
                                             double &d2, RKMMathPoint &pa, RKMMathPoint &pb)
{
  const RKMMathPoint *all[6] = {t1, t1 + 1, t1 + 2, t2, t2 + 1, t2 + 2};
  const int e =
      InRange(t1[1] - t1[0], t1[2] - t1[0], t2[1] - t2[0], t2[2] - t2[0], t2[0] - t1[0]) ? 0 : ScaleExponent(all, 6);
  if (e == 0)
    return TriangleTriangleImpl(t1, t2, tol, tolDet, d2, pa, pb);
  const RKMMathPoint s1[3] = {Scaled(t1[0], e), Scaled(t1[1], e), Scaled(t1[2], e)};
  const RKMMathPoint s2[3] = {Scaled(t2[0], e), Scaled(t2[1], e), Scaled(t2[2], e)};
  TriangleTriangleImpl(s1, s2, std::ldexp(tol, -2 * e), std::ldexp(tolDet, -3 * e), d2, pa, pb);
  Unscale(e, d2, pa, &pb);
}
