#pragma once

// Exact rational reference for the space intersectors; coplanar cases go to the plane one projected.

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <vector>

#include "ExactPlaneOracle.h"
#include "RKMMathPoint.h"

namespace space
{
using oracle::Feature;
using oracle::SegmentFeature;
using oracle::Str;
using oracle::TriangleFeature;

// Sweeps in space run fewer cases under sanitizers and in builds with assertions.
#ifdef NDEBUG
constexpr int kScale = RKM_EXACT_ORACLE_SANITIZED ? 10 : 1;
#else
constexpr int kScale = RKM_EXACT_ORACLE_SANITIZED ? 10 : 8;
#endif

struct Q3
{
  mpq_class x, y, z;
};

inline Q3 Q(const RKMMathPoint &p) { return {mpq_class(p.x), mpq_class(p.y), mpq_class(p.z)}; }

inline bool operator==(const Q3 &a, const Q3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline Q3 operator-(const Q3 &a, const Q3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Q3 operator+(const Q3 &a, const Q3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Q3 operator*(const Q3 &a, const mpq_class &t) { return {a.x * t, a.y * t, a.z * t}; }
inline mpq_class Dot(const Q3 &a, const Q3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Q3 Cross(const Q3 &a, const Q3 &b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline bool IsZero(const Q3 &v) { return sgn(v.x) == 0 && sgn(v.y) == 0 && sgn(v.z) == 0; }
inline Q3 Normal(const Q3 t[3]) { return Cross(t[1] - t[0], t[2] - t[0]); }

// The sign Orientation3D(a, b, c, d) must give.
inline int Orient(const Q3 &a, const Q3 &b, const Q3 &c, const Q3 &d) { return sgn(Dot(Cross(b - a, c - a), d - a)); }

inline bool Degenerate(const Q3 t[3]) { return IsZero(Normal(t)); }

inline bool Collinear(const Q3 &a, const Q3 &b, const Q3 &c) { return IsZero(Cross(b - a, c - a)); }

inline bool OnClosedSegment(const Q3 &a, const Q3 &b, const Q3 &x)
{
  return Collinear(a, b, x) && sgn(Dot(x - a, x - b)) <= 0;
}

// A projection one to one on the plane with normal n: n's largest component is dropped.
inline oracle::QPoint Project(const Q3 &n, const Q3 &p)
{
  const mpq_class ax = abs(n.x), ay = abs(n.y), az = abs(n.z);
  if (ax >= ay && ax >= az)
    return {p.y, p.z};
  return ay >= az ? oracle::QPoint{p.z, p.x} : oracle::QPoint{p.x, p.y};
}

// x inside the open, non-degenerate triangle t: in its plane and inside it in a projection.
inline bool Inside(const Q3 t[3], const Q3 &x)
{
  const Q3 n = Normal(t);
  const oracle::QPoint p[3] = {Project(n, t[0]), Project(n, t[1]), Project(n, t[2])};
  return sgn(Dot(n, x - t[0])) == 0 && oracle::Inside(p, Project(n, x));
}

// Where a triangle meets a plane it crosses or touches (s: its vertices' sides): the lowest and the
// highest, along dir, of its vertices on the plane and its edge crossings.
struct Section
{
  Q3 lo, hi;
  mpq_class tlo, thi;
};

inline Section Cut(const Q3 t[3], const mpq_class s[3], const Q3 &dir)
{
  std::vector<Q3> pts;
  for (int v = 0; v < 3; ++v)
    if (sgn(s[v]) == 0)
      pts.push_back(t[v]);
  for (int i = 0; i < 3; ++i)
  {
    const int j = (i + 1) % 3;
    if (sgn(s[i]) * sgn(s[j]) < 0)
      pts.push_back(t[i] + (t[j] - t[i]) * mpq_class(s[i] / (s[i] - s[j])));
  }
  Section sec;
  for (size_t k = 0; k < pts.size(); ++k)
  {
    const mpq_class u = Dot(dir, pts[k]);
    if (k == 0 || u < sec.tlo)
      sec.tlo = u, sec.lo = pts[k];
    if (k == 0 || u > sec.thi)
      sec.thi = u, sec.hi = pts[k];
  }
  return sec;
}

// Two closed triangles in space: -6 when one is degenerate, else 0, 1 or 2 points with their features;
// for coplanar pairs the plane reference's answer in a projection.
struct SpaceAnswer
{
  int result = 0;
  bool coplanar = false;
  int orient[2] = {0, 0};
  std::vector<Q3> points = {}; // not coplanar only
  std::vector<std::array<Feature, 2>> features = {};
};

inline SpaceAnswer IntersectTriangles(const Q3 t1[3], const Q3 t2[3])
{
  if (Degenerate(t1) || Degenerate(t2))
    return {-6};
  SpaceAnswer ans;
  const Q3 n1 = Normal(t1), n2 = Normal(t2);
  mpq_class s1[3], s2[3];
  int n[2][3] = {}; // vertices of each triangle below, in and above the other's plane
  for (int k = 0; k < 3; ++k)
  {
    s1[k] = Dot(n2, t1[k] - t2[0]);
    s2[k] = Dot(n1, t2[k] - t1[0]);
    ++n[0][1 + sgn(s1[k])];
    ++n[1][1 + sgn(s2[k])];
  }
  if (n[0][1] == 3)
  {
    const oracle::QPoint p1[3] = {Project(n1, t1[0]), Project(n1, t1[1]), Project(n1, t1[2])};
    const oracle::QPoint p2[3] = {Project(n1, t2[0]), Project(n1, t2[1]), Project(n1, t2[2])};
    const oracle::PolygonAnswer poly = oracle::IntersectTriangles(p1, p2);
    return {poly.result, true, {poly.orient[0], poly.orient[1]}, {}, poly.features};
  }
  if (n[0][0] == 3 || n[0][2] == 3 || n[1][0] == 3 || n[1][2] == 3)
    return ans;
  // Both triangles meet the line where the planes cross; their sections there overlap or not.
  const Q3 dir = Cross(n1, n2);
  const Section a = Cut(t1, s1, dir), b = Cut(t2, s2, dir);
  const bool aLo = a.tlo >= b.tlo, aHi = a.thi <= b.thi;
  if ((aLo ? a.tlo : b.tlo) > (aHi ? a.thi : b.thi))
    return ans;
  ans.points.push_back(aLo ? a.lo : b.lo);
  if ((aLo ? a.tlo : b.tlo) < (aHi ? a.thi : b.thi))
    ans.points.push_back(aHi ? a.hi : b.hi);
  ans.result = static_cast<int>(ans.points.size());
  for (const Q3 &x : ans.points)
    ans.features.push_back({TriangleFeature(t1, x), TriangleFeature(t2, x)});
  return ans;
}

// Segment p → q against a closed triangle in space: off its plane 0 or 1 point with its features, in
// it the plane reference's answer from p to q; -6 for a degenerate triangle.
struct SegmentAnswer
{
  int result = 0;
  bool coplanar = false;
  std::vector<std::array<Feature, 2>> features = {};
};

inline SegmentAnswer IntersectSegment(const Q3 t[3], const Q3 &p, const Q3 &q)
{
  if (Degenerate(t))
    return {-6};
  const Q3 n = Normal(t);
  const mpq_class sp = Dot(n, p - t[0]), sq = Dot(n, q - t[0]);
  if (sgn(sp) == 0 && sgn(sq) == 0)
  {
    const oracle::QPoint pt[3] = {Project(n, t[0]), Project(n, t[1]), Project(n, t[2])};
    const oracle::ClipAnswer clip = oracle::ClipSegment(pt, Project(n, p), Project(n, q));
    return {clip.result, true, clip.features};
  }
  if (sgn(sp) * sgn(sq) > 0)
    return {};
  const Q3 x = p + (q - p) * mpq_class(sp / (sp - sq));
  const Feature f = TriangleFeature(t, x);
  return f.type == 0 ? SegmentAnswer{} : SegmentAnswer{1, false, {{f, SegmentFeature(p, q, x)}}};
}

// Segments ab and cd seen from the apex o: -8 when o lies strictly inside a segment, -5 for a segment
// otherwise on a line through o (ab first); else the triangles o a b and o c d less o meet in nothing
// (0), a ray (1, with the feature of each segment it reaches) or a sector (2).
struct ApexAnswer
{
  int result = 0;
  bool coplanar = false;
  Feature f[2] = {};
};

inline int ThroughApex(const Q3 &o, const Q3 &a, const Q3 &b)
{
  return !Collinear(o, a, b) ? 0 : SegmentFeature(a, b, o).type == 2 ? -8 : -5;
}

// The feature of segment ab that the ray from o through x reaches, x in the sector o a b.
inline Feature RayFeature(const Q3 &o, const Q3 &a, const Q3 &b, const Q3 &x)
{
  for (int v = 0; v < 2; ++v)
  {
    const Q3 w = (v ? b : a) - o;
    if (IsZero(Cross(x - o, w)) && sgn(Dot(x - o, w)) > 0)
      return {1, v};
  }
  return {2, 0};
}

inline ApexAnswer IntersectFromApex(const Q3 &o, const Q3 &a, const Q3 &b, const Q3 &c, const Q3 &d)
{
  ApexAnswer ans;
  ans.result = ThroughApex(o, a, b) ? ThroughApex(o, a, b) : ThroughApex(o, c, d);
  if (ans.result)
    return ans;
  const Q3 t1[3] = {o, a, b}, t2[3] = {o, c, d};
  const SpaceAnswer tt = IntersectTriangles(t1, t2);
  ans.coplanar = tt.coplanar;
  // Both triangles hold o, so they meet in a point at least; -100 would be a fault of this reference.
  ans.result = tt.result >= 1 ? tt.result - 1 : -100;
  if (ans.result != 1)
    return ans;
  // The end of the common segment other than o: off the plane a section point; in it the corner that
  // is not vertex 0 of both, a vertex of one triangle.
  Q3 x = tt.coplanar ? o : (tt.points[0] == o ? tt.points[1] : tt.points[0]);
  for (const auto &f : tt.features)
    if (tt.coplanar && !(f[0].type == 1 && f[0].index == 0))
      x = f[0].type == 1 ? t1[f[0].index] : f[1].type == 1 ? t2[f[1].index] : o;
  if (x == o)
    ans.result = -100;
  ans.f[0] = RayFeature(o, a, b, x);
  ans.f[1] = RayFeature(o, c, d, x);
  return ans;
}

// p in the closed sector at o between the rays towards a and b: p - o = α(a - o) + β(b - o) with
// α, β ≥ 0, for p in the plane of o, a, b and other than o.
inline bool InSector(const Q3 &o, const Q3 &a, const Q3 &b, const Q3 &p)
{
  const Q3 n = Cross(a - o, b - o);
  return sgn(Dot(Cross(p - o, b - o), n)) >= 0 && sgn(Dot(Cross(a - o, p - o), n)) >= 0;
}

} // namespace space
