#include "RKMPolyBarycentricUtil.h"

#include <cmath>

#include "RKMMathConstants.h"
#include "RKMPolyScaledDifferences.h"

namespace
{
double Scale(double v, int exponent) { return exponent == 0 ? v : std::ldexp(v, exponent); }
} // namespace

// The triangle (or segment) and the differences to p are scaled apart: a point far from a small
// triangle must not push the triangle's own products into underflow. Within the moderate range
// neither is scaled and the arithmetic is the plain one.
unsigned char RKMPolyBarycentricUtil::GetCoords(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                                const RKMMathPoint &p, double &wa, double &wb, double &wc, double &area)
{
  RKMPolyScaledDifferences own, toP;
  const RKMMathPoint edges[2] = {b, c}, vertices[3] = {a, b, c};
  if (own.Choose(a, edges, 2) != RKMPolyScaledDifferences::Moderate ||
      toP.Choose(p, vertices, 3) == RKMPolyScaledDifferences::NotFinite)
    return 0;
  const RKMMathVector n = own.Diff(b, a) ^ own.Diff(c, a);
  const double twice = n.Norm();
  const double whole = 0.5 * Scale(twice, 2 * own.Exponent());
  if (!(whole >= RKMEpsilon))
    return 0;
  // p on every vertex is only possible for a null triangle, refused above; the differences to p are
  // then at most twice their largest, so the products in the sign tests stay finite.
  const RKMMathVector pa = toP.Diff(a, p), pb = toP.Diff(b, p), pc = toP.Diff(c, p);
  const RKMMathVector na = pb ^ pc, nb = pc ^ pa, nc = pa ^ pb;
  // Halving both areas is exact, so |x| / |n| is the sub-area over the area.
  const int shift = 2 * (toP.Exponent() - own.Exponent());
  wa = Scale(na.Norm() / twice, shift);
  wb = Scale(nb.Norm() / twice, shift);
  wc = Scale(nc.Norm() / twice, shift);
  if (na * n < 0.0)
    wa = -wa;
  if (nb * n < 0.0)
    wb = -wb;
  if (nc * n < 0.0)
    wc = -wc;
  area = whole;
  return 1;
}

unsigned char RKMPolyBarycentricUtil::GetCoords(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                                const RKMMathPoint &p, double &wa, double &wb, double &wc)
{
  double area;
  return GetCoords(a, b, c, p, wa, wb, wc, area);
}

unsigned char RKMPolyBarycentricUtil::GetCoords(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                                const RKMMathPoint &p, RKMMathPoint &w)
{
  double wa, wb, wc, area;
  if (!GetCoords(a, b, c, p, wa, wb, wc, area))
    return 0;
  w = RKMMathPoint(wa, wb, wc);
  return 1;
}

unsigned char RKMPolyBarycentricUtil::GetCoords(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &p,
                                                double &wa, double &wb, double &length)
{
  RKMPolyScaledDifferences own, toP;
  const RKMMathPoint ends[2] = {a, b};
  if (own.Choose(a, ends + 1, 1) != RKMPolyScaledDifferences::Moderate ||
      toP.Choose(p, ends, 2) == RKMPolyScaledDifferences::NotFinite)
    return 0;
  const RKMMathVector ab = own.Diff(b, a);
  const double scaled = ab.Norm();
  const double whole = Scale(scaled, own.Exponent());
  if (!(whole >= RKMEpsilon))
    return 0;
  const RKMMathVector pa = toP.Diff(a, p), pb = toP.Diff(b, p);
  const int shift = toP.Exponent() - own.Exponent();
  wa = Scale(pb.Norm() / scaled, shift);
  wb = Scale(pa.Norm() / scaled, shift);
  if (pb * ab < 0.0)
    wa = -wa;
  if (pa * ab > 0.0)
    wb = -wb;
  length = whole;
  return 1;
}

unsigned char RKMPolyBarycentricUtil::GetCoords(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &p,
                                                double &wa, double &wb)
{
  double length;
  return GetCoords(a, b, p, wa, wb, length);
}
