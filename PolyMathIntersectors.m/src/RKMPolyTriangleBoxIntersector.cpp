#include "RKMPolyTriangleBoxIntersector.h"

#include "RKMMathBox.h"
#include "RKMMathPoint.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace
{
struct V3
{
  double x, y, z;
};

V3 Lerp(double t, const V3 &a, const V3 &b) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)}; }

// Which faces of the cube [−0.5, 0.5]³ the point is beyond: bits 1, 2 x above, below; 4, 8 y; 16, 32 z.
int FacePlane(const V3 &p)
{
  return (p.x > 0.5 ? 0x01 : 0) | (p.x < -0.5 ? 0x02 : 0) | (p.y > 0.5 ? 0x04 : 0) | (p.y < -0.5 ? 0x08 : 0) |
         (p.z > 0.5 ? 0x10 : 0) | (p.z < -0.5 ? 0x20 : 0);
}

// Which of the 12 edge bevels ±x ± y > 1, ±x ± z > 1, ±y ± z > 1 the point is beyond.
int Bevel2D(const V3 &p)
{
  return (p.x + p.y > 1 ? 0x001 : 0) | (p.x - p.y > 1 ? 0x002 : 0) | (-p.x + p.y > 1 ? 0x004 : 0) |
         (-p.x - p.y > 1 ? 0x008 : 0) | (p.x + p.z > 1 ? 0x010 : 0) | (p.x - p.z > 1 ? 0x020 : 0) |
         (-p.x + p.z > 1 ? 0x040 : 0) | (-p.x - p.z > 1 ? 0x080 : 0) | (p.y + p.z > 1 ? 0x100 : 0) |
         (p.y - p.z > 1 ? 0x200 : 0) | (-p.y + p.z > 1 ? 0x400 : 0) | (-p.y - p.z > 1 ? 0x800 : 0);
}

// Which of the 8 corner bevels ±x ± y ± z > 1.5 the point is beyond.
int Bevel3D(const V3 &p)
{
  int code = 0;
  for (int k = 0; k < 8; ++k)
  {
    const double s = (k & 1 ? -p.x : p.x) + (k & 2 ? -p.y : p.y) + (k & 4 ? -p.z : p.z);
    code |= s > 1.5 ? 1 << k : 0;
  }
  return code;
}

// Clips the edge p1p2 against each face plane its outcodes name; true when a clip point lies on the
// cube's face (within the other four faces' planes).
bool CheckLine(const V3 &p1, const V3 &p2, int outcodes)
{
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side)
    {
      const int bit = 1 << (2 * axis + side);
      if (!(outcodes & bit))
        continue;
      const double a = axis == 0 ? p1.x : axis == 1 ? p1.y : p1.z, b = axis == 0 ? p2.x : axis == 1 ? p2.y : p2.z;
      const double plane = side == 0 ? 0.5 : -0.5;
      // The codes differ in this bit, so a ≠ b.
      if ((FacePlane(Lerp((plane - a) / (b - a), p1, p2)) & (0x3F & ~(3 << (2 * axis)))) == 0)
        return true;
    }
  return false;
}

// Whether q / w, a point of the triangle's plane, lies in the closed triangle: the three edge cross
// products, taken on q − w·a (w times the true ones), do not point opposite ways; a relative slack keeps
// points on an edge inside against rounding.
bool PointInTriangle(const V3 &q, double w, const V3 *t, const V3 &normal)
{
  double s[3];
  const double scale = std::fabs(normal.x) + std::fabs(normal.y) + std::fabs(normal.z);
  for (int i = 0; i < 3; ++i)
  {
    const V3 &a = t[i], &b = t[(i + 1) % 3];
    const V3 e{b.x - a.x, b.y - a.y, b.z - a.z}, d{q.x - w * a.x, q.y - w * a.y, q.z - w * a.z};
    const V3 c{e.y * d.z - e.z * d.y, e.z * d.x - e.x * d.z, e.x * d.y - e.y * d.x};
    const double along = (c.x * normal.x + c.y * normal.y + c.z * normal.z) * (w < 0 ? -1.0 : 1.0);
    s[i] = std::fabs(along) <= 1e-12 * scale * scale * std::fabs(w) ? 0 : along > 0 ? 1 : -1;
  }
  return !((s[0] < 0 || s[1] < 0 || s[2] < 0) && (s[0] > 0 || s[1] > 0 || s[2] > 0));
}
}

unsigned char RKMPolyTriangleBoxIntersector::Intersects(const RKMMathPoint &a, const RKMMathPoint &b,
                                                        const RKMMathPoint &c, const RKMMathBox &box, double tol)
{
  double lo[3], hi[3];
  if (FAILED(box.GetLimits(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2])))
    return 0;
  const RKMMathPoint *in[3] = {&a, &b, &c};
  // A NaN would fail every outcode comparison and read as inside: anything not finite answers 0. NaNs and
  // infinities carry through this sum, where sixteenths keep finite values from overflowing.
  double sum = std::fabs(tol);
  for (int i = 0; i < 3; ++i)
    sum += std::fabs(lo[i]) + std::fabs(hi[i]) + std::fabs(a[i]) + std::fabs(b[i]) + std::fabs(c[i]);
  if (!(sum * 0.0625 <= DBL_MAX))
    return 0;
  double extent[3];
  bool flat = false;
  for (int i = 0; i < 3; ++i)
  {
    extent[i] = hi[i] - lo[i];
    flat |= !(extent[i] > 0.0);
  }
  if (flat)
  {
    // A zero extent would divide by zero: it is thickened by a negligible part of the data's size.
    double magnitude = 0.0;
    for (int i = 0; i < 3; ++i)
      for (double v : {lo[i], hi[i], a[i], b[i], c[i]})
        magnitude = std::fabs(v) > magnitude ? std::fabs(v) : magnitude;
    const double thin = magnitude > 0.0 ? std::ldexp(magnitude, -40) : 1.0;
    for (double &e : extent)
      e = e > thin ? e : thin;
  }
  double center[3], scale[3];
  for (int i = 0; i < 3; ++i)
  {
    center[i] = 0.5 * (lo[i] + hi[i]);
    // The box inflated by tol times its extent on each side, then mapped onto [−0.5, 0.5].
    const double grown = extent[i] * (1.0 + 2.0 * tol);
    if (!(grown > 0.0))
      return 0;
    scale[i] = 1.0 / grown;
  }
  V3 t[3];
  for (int k = 0; k < 3; ++k)
    t[k] = {((*in[k])[0] - center[0]) * scale[0], ((*in[k])[1] - center[1]) * scale[1],
            ((*in[k])[2] - center[2]) * scale[2]};

  int code[3];
  for (int k = 0; k < 3; ++k)
    if ((code[k] = FacePlane(t[k])) == 0)
      return 1;
  if (code[0] & code[1] & code[2])
    return 0;
  int bevel[3];
  for (int k = 0; k < 3; ++k)
    bevel[k] = Bevel2D(t[k]);
  if (bevel[0] & bevel[1] & bevel[2])
    return 0;
  for (int k = 0; k < 3; ++k)
    bevel[k] = Bevel3D(t[k]);
  if (bevel[0] & bevel[1] & bevel[2])
    return 0;

  for (int k = 0; k < 3; ++k)
  {
    const int l = (k + 1) % 3;
    if ((code[k] & code[l]) == 0 && CheckLine(t[k], t[l], code[k] | code[l]))
      return 1;
  }

  // The four cube diagonals against the triangle's plane n·x = d.
  const V3 e1{t[0].x - t[1].x, t[0].y - t[1].y, t[0].z - t[1].z}, e2{t[0].x - t[2].x, t[0].y - t[2].y, t[0].z - t[2].z};
  const V3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  const double d = n.x * t[0].x + n.y * t[0].y + n.z * t[0].z;
  const double nscale = std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z);
  for (int k = 0; k < 4; ++k)
  {
    // Diagonal (1, sy, sz)·s crosses the plane at s = d / denom; |s| ≤ 0.5 and the inside test are
    // taken on (d, sy·d, sz·d) = denom·(crossing point), which spares the division.
    const double sy = k & 1 ? -1 : 1, sz = k & 2 ? -1 : 1;
    const double denom = n.x + sy * n.y + sz * n.z;
    if (std::fabs(denom) <= 1e-12 * nscale || std::fabs(d) > 0.5 * std::fabs(denom))
      continue;
    if (PointInTriangle({d, sy * d, sz * d}, denom, t, n))
      return 1;
  }
  return 0;
}
