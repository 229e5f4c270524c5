// Smallest distances, ours against FCL's and CGAL's on the same inputs in the same run: segment to
// segment, point to triangle, triangle to triangle. Each input set is a fixed-seed array of kCases
// cases walked in turn: well separated ("disjoint"), gaps small against the sizes with near-parallel
// and parallel pairs among them ("near"), crossing or lying on each other ("crossing"), and for two
// triangles the pairs of the armadillo mesh and a turned and moved copy whose boxes come within an
// edge length of each other ("armadillo").
//
// Before anything is timed every answer of ours is compared with CGAL's (within 1e-9 of the squared
// size of the case) and its closest points with the distance and the primitives; the disagreements
// are counted, one example of each kind printed, and the program ends with status 1 if there are any.
// The largest difference is printed too, with the exact value (CGAL's exact kernel) for that case.
// FCL's differences from CGAL are counted, for information. Prints ns per call and, per input set,
// each peer's time over ours at the end. With the armadillo, the contact tests follow (whether two
// triangles come within d, on every pair of the scene whose boxes do; RKMDistanceBenchContact.cpp).
//
// usage: rkm_bench_distance [benchmark options] [mesh folder]   (folder filled by bench/get_meshes.sh)

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/squared_distance_3.h>
#include <benchmark/benchmark.h>
#include <fcl/narrowphase/detail/primitive_shape_algorithm/triangle_distance.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "RKMDistanceBenchContact.h"
#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMPolyMathGeoDistanceUtil.h"

namespace
{
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using EK = CGAL::Exact_predicates_exact_constructions_kernel;
using V3 = fcl::Vector3d;
using FclDistance = fcl::detail::TriangleDistance<double>;
using Util = RKMPolyMathGeoDistanceUtil;
using Rng = std::mt19937_64;

constexpr int kCases = 4096;

double Uniform(Rng &rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

// 10^e with e uniform in [lo, hi]: gaps and angles spread over several orders of magnitude.
double LogUniform(Rng &rng, double lo, double hi) { return std::pow(10.0, Uniform(rng, lo, hi)); }

RKMMathVector RandomUnit(Rng &rng)
{
  std::normal_distribution<double> n(0.0, 1.0);
  RKMMathVector v(n(rng), n(rng), n(rng));
  return v / v.Norm();
}

RKMMathVector PerpendicularUnit(const RKMMathVector &u, Rng &rng)
{
  RKMMathVector w = u ^ RandomUnit(rng);
  return w / w.Norm();
}

// Rodrigues' rotation of v by `angle` about the unit axis k.
RKMMathVector Rotate(const RKMMathVector &v, const RKMMathVector &k, double angle)
{
  return v * std::cos(angle) + (k ^ v) * std::sin(angle) + k * ((k * v) * (1.0 - std::cos(angle)));
}

RKMMathPoint RandomCentre(Rng &rng) { return {Uniform(rng, -50, 50), Uniform(rng, -50, 50), Uniform(rng, -50, 50)}; }

// Coordinates on a 1/64 grid, so that points given one coordinate value lie exactly in one plane.
double Snap(double v) { return std::round(v * 64.0) / 64.0; }

RKMMathPoint Centroid(const RKMMathPoint *t)
{
  return RKMMathPoint((t[0].AsVector() + t[1].AsVector() + t[2].AsVector()) / 3.0);
}

double Radius(const RKMMathPoint *t)
{
  const RKMMathPoint g = Centroid(t);
  return std::sqrt(std::max({g.SquareDistanceTo(t[0]), g.SquareDistanceTo(t[1]), g.SquareDistanceTo(t[2])}));
}

RKMMathVector UnitNormal(const RKMMathPoint *t)
{
  const RKMMathVector n = (t[1] - t[0]) ^ (t[2] - t[0]);
  return n / n.Norm();
}

// A triangle of radius about 5 around c; in the plane of constant coordinate `axis` when it is 0..2.
std::array<RKMMathPoint, 3> RandomTriangle(Rng &rng, const RKMMathPoint &c, int axis = -1)
{
  std::array<RKMMathPoint, 3> t;
  for (RKMMathPoint &v : t)
  {
    v = c + RandomUnit(rng) * Uniform(rng, 2.0, 6.0);
    if (axis >= 0)
    {
      for (int k = 0; k < 3; ++k)
        v[k] = Snap(v[k]);
      v[axis] = Snap(c[axis]);
    }
  }
  return t;
}

// A point uniform in the triangle, pushed out from the centroid by the factor `grow`.
RKMMathPoint PointIn(Rng &rng, const RKMMathPoint *t, double grow)
{
  double u = Uniform(rng, 0, 1), v = Uniform(rng, 0, 1);
  if (u + v > 1.0)
  {
    u = 1.0 - u;
    v = 1.0 - v;
  }
  const RKMMathPoint x = t[0] + (t[1] - t[0]) * u + (t[2] - t[0]) * v;
  const RKMMathPoint g = Centroid(t);
  return g + (x - g) * grow;
}

// Segments of length 1 to 10 in a box of 100: four points a case.
std::vector<RKMMathPoint> MakeSegments(const std::string &mix)
{
  Rng rng(mix == "disjoint" ? 101 : (mix == "near" ? 103 : 107));
  std::vector<RKMMathPoint> out;
  for (int i = 0; i < kCases; ++i)
  {
    const double la = Uniform(rng, 1, 10), lb = Uniform(rng, 1, 10);
    const RKMMathVector ua = RandomUnit(rng);
    const RKMMathPoint a0 = RandomCentre(rng), a1 = a0 + ua * la;
    RKMMathPoint p[4] = {a0, a1, {}, {}};
    if (mix == "disjoint")
    {
      const RKMMathPoint m = a0 + ua * (la / 2) + RandomUnit(rng) * ((la + lb) / 2 + Uniform(rng, 1, 20));
      const RKMMathVector ub = RandomUnit(rng);
      p[2] = m - ub * (lb / 2);
      p[3] = m + ub * (lb / 2);
    }
    else if (mix == "near")
    {
      // A gap of 1e-6 to 1e-1 of the length across A, off a point of A or just past its ends; B
      // through that point in a random direction (half), nearly parallel to A (3/8) or parallel.
      const RKMMathPoint q =
          a0 + ua * (la * Uniform(rng, -0.1, 1.1)) + PerpendicularUnit(ua, rng) * (la * LogUniform(rng, -6, -1));
      RKMMathVector ub = ua;
      if (i % 8 < 4)
        ub = RandomUnit(rng);
      else if (i % 8 < 7)
        ub = Rotate(ua, PerpendicularUnit(ua, rng), LogUniform(rng, -9, -3));
      if (i % 2)
        ub = -ub;
      p[2] = q - ub * (lb * Uniform(rng, -0.1, 1.1));
      p[3] = p[2] + ub * lb;
    }
    else if (i % 2 == 0)
    {
      // Exactly in one plane of constant coordinate, crossing at an inner point of both.
      const int axis = i / 2 % 3;
      const RKMMathVector ub = RandomUnit(rng);
      RKMMathVector da = ua, db = ub;
      da[axis] = 0.0;
      db[axis] = 0.0;
      da = da / da.Norm();
      db = db / db.Norm();
      const RKMMathPoint x = a0;
      p[0] = x - da * (la * Uniform(rng, 0.2, 0.8));
      p[1] = p[0] + da * la;
      p[2] = x - db * (lb * Uniform(rng, 0.2, 0.8));
      p[3] = p[2] + db * lb;
      for (RKMMathPoint &v : p)
      {
        for (int k = 0; k < 3; ++k)
          v[k] = Snap(v[k]);
        v[axis] = Snap(x[axis]);
      }
    }
    else
    {
      // Through a common inner point in general position: after rounding, within about 1e-15.
      const RKMMathPoint x = a0 + ua * (la * Uniform(rng, 0.1, 0.9));
      const RKMMathVector ub = RandomUnit(rng);
      p[2] = x - ub * (lb * Uniform(rng, 0.1, 0.9));
      p[3] = p[2] + ub * lb;
    }
    out.insert(out.end(), p, p + 4);
  }
  return out;
}

// A point, then a triangle: four points a case.
std::vector<RKMMathPoint> MakePointTriangles(const std::string &mix)
{
  Rng rng(mix == "disjoint" ? 201 : (mix == "near" ? 203 : 207));
  std::vector<RKMMathPoint> out;
  for (int i = 0; i < kCases; ++i)
  {
    const bool planar = mix == "crossing" && i % 2 == 0;
    const std::array<RKMMathPoint, 3> t = RandomTriangle(rng, RandomCentre(rng), planar ? i / 2 % 3 : -1);
    const double r = Radius(t.data());
    RKMMathPoint p;
    if (mix == "disjoint")
      p = Centroid(t.data()) + RandomUnit(rng) * (r + Uniform(rng, 1, 20));
    else if (mix == "near")
      // Over the face, or past an edge or a vertex by up to a fifth of the size, 1e-6 to 1e-1 of the
      // size off the plane on either side.
      p = PointIn(rng, t.data(), 1.2) + UnitNormal(t.data()) * (r * LogUniform(rng, -6, -1) * (i % 2 ? 1 : -1));
    else
    {
      // On the triangle: exactly for the planar half, to rounding for the other.
      p = PointIn(rng, t.data(), 1.0);
      if (planar)
      {
        const int axis = i / 2 % 3;
        for (int k = 0; k < 3; ++k)
          p[k] = k == axis ? t[0][k] : Snap(p[k]);
      }
    }
    out.push_back(p);
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

V3 ToFcl(const RKMMathPoint &p) { return V3(p.x, p.y, p.z); }
RKMMathPoint FromFcl(const V3 &v) { return {v[0], v[1], v[2]}; }

// Two triangles of radius about 5 in a box of 100: six points a case.
std::vector<RKMMathPoint> MakeTrianglePairs(const std::string &mix)
{
  Rng rng(mix == "disjoint" ? 301 : (mix == "near" ? 303 : 307));
  std::vector<RKMMathPoint> out;
  for (int i = 0; i < kCases; ++i)
  {
    const bool planar = mix == "crossing" && i % 4 == 3;
    const std::array<RKMMathPoint, 3> t1 = RandomTriangle(rng, RandomCentre(rng), planar ? i / 4 % 3 : -1);
    const RKMMathPoint g = Centroid(t1.data());
    const RKMMathVector n = UnitNormal(t1.data());
    const double r1 = Radius(t1.data());
    std::array<RKMMathPoint, 3> t2;
    if (mix == "disjoint")
    {
      t2 = RandomTriangle(rng, g);
      const RKMMathVector move =
          (g - Centroid(t2.data())) + RandomUnit(rng) * (r1 + Radius(t2.data()) + Uniform(rng, 1, 20));
      for (RKMMathPoint &v : t2)
        v += move;
    }
    else if (mix == "near" && i % 2 == 0)
    {
      // Nearly parallel faces (parallel for one in eight): the first turned by 1e-9 to 1e-3 rad
      // about its centroid, slid in its plane and lifted by a gap of 1e-6 to 1e-1 of the size.
      const RKMMathVector axis = RandomUnit(rng);
      const double angle = i % 8 == 6 ? 0.0 : LogUniform(rng, -9, -3);
      const RKMMathVector slide = PerpendicularUnit(n, rng) * (r1 * Uniform(rng, 0, 1.2));
      const RKMMathVector lift = n * (r1 * LogUniform(rng, -6, -1) * (i % 4 ? 1 : -1));
      for (int k = 0; k < 3; ++k)
        t2[k] = g + Rotate(t1[k] - g, axis, angle) + slide + lift;
    }
    else if (mix == "near")
    {
      // Any two features: a random triangle set apart, then moved along its closest pair (from FCL,
      // on disjoint triangles) until the gap is 1e-6 to 1e-1 of the size.
      t2 = RandomTriangle(rng, g);
      const RKMMathVector apart = (g - Centroid(t2.data())) + RandomUnit(rng) * (r1 + Radius(t2.data()) + 1.0);
      for (RKMMathPoint &v : t2)
        v += apart;
      const V3 a[3] = {ToFcl(t1[0]), ToFcl(t1[1]), ToFcl(t1[2])}, b[3] = {ToFcl(t2[0]), ToFcl(t2[1]), ToFcl(t2[2])};
      V3 pa, pb;
      const double d = FclDistance::triDistance(a, b, pa, pb);
      const RKMMathVector move = (FromFcl(pa) - FromFcl(pb)) * (1.0 - r1 * LogUniform(rng, -6, -1) / d);
      for (RKMMathPoint &v : t2)
        v += move;
    }
    else if (!planar)
    {
      // Through each other: an edge of the second pierces the first at an inner point x.
      const RKMMathPoint x = PointIn(rng, t1.data(), 0.8);
      const double above = Uniform(rng, 1, 5), below = Uniform(rng, 1, 5);
      const RKMMathVector side = PerpendicularUnit(n, rng) * Uniform(rng, 0, 3);
      t2[0] = x + n * above + side;
      t2[1] = x - n * below - side * (below / above);
      t2[2] = x + RandomUnit(rng) * Uniform(rng, 2, 6);
    }
    else
    {
      // In one plane of constant coordinate, around the first one's centroid: most overlap it, the
      // others lie beside it.
      t2 = RandomTriangle(rng, g, i / 4 % 3);
    }
    out.insert(out.end(), t1.begin(), t1.end());
    out.insert(out.end(), t2.begin(), t2.end());
  }
  return out;
}

// The scene's pairs of triangles whose boxes come within the mean edge length, kCases of them drawn
// with a fixed seed and sorted as a walk would meet them.
std::vector<RKMMathPoint> MakeMeshPairs(const BenchMeshScene &scene, std::string &note)
{
  const size_t n = scene.triangles.size();
  const std::vector<std::array<double, 6>> *boxes = scene.boxes;
  const double gap = scene.meanEdge, cell = 4.0 * gap;

  // The copy's boxes, grown by the gap, in a hashed grid of cells four gaps wide.
  auto key = [](long i, long j, long k) { return (i * 73856093) ^ (j * 19349663) ^ (k * 83492791); };
  auto index = [&](double v) { return static_cast<long>(std::floor(v / cell)); };
  std::unordered_map<long, std::vector<int>> grid;
  for (size_t t = 0; t < n; ++t)
  {
    const auto &b = boxes[1][t];
    for (long i = index(b[0] - gap); i <= index(b[3] + gap); ++i)
      for (long j = index(b[1] - gap); j <= index(b[4] + gap); ++j)
        for (long k = index(b[2] - gap); k <= index(b[5] + gap); ++k)
          grid[key(i, j, k)].push_back(static_cast<int>(t));
  }
  std::vector<std::pair<int, int>> pairs;
  std::vector<size_t> seen(n, SIZE_MAX);
  for (size_t s = 0; s < n; ++s)
  {
    const auto &a = boxes[0][s];
    for (long i = index(a[0]); i <= index(a[3]); ++i)
      for (long j = index(a[1]); j <= index(a[4]); ++j)
        for (long k = index(a[2]); k <= index(a[5]); ++k)
        {
          const auto cellIt = grid.find(key(i, j, k));
          if (cellIt == grid.end())
            continue;
          for (int t : cellIt->second)
          {
            if (seen[t] == s)
              continue;
            seen[t] = s;
            const auto &b = boxes[1][t];
            double sq = 0.0;
            for (int e = 0; e < 3; ++e)
            {
              const double g = std::max({0.0, b[e] - a[3 + e], a[e] - b[3 + e]});
              sq += g * g;
            }
            if (sq <= gap * gap)
              pairs.emplace_back(static_cast<int>(s), t);
          }
        }
  }
  const size_t found = pairs.size();
  std::shuffle(pairs.begin(), pairs.end(), Rng(401));
  pairs.resize(std::min(pairs.size(), static_cast<size_t>(kCases)));
  std::sort(pairs.begin(), pairs.end());
  std::vector<RKMMathPoint> out;
  for (const auto &[s, t] : pairs)
    for (int side = 0; side < 2; ++side)
      for (int k = 0; k < 3; ++k)
        out.push_back(scene.Corner(side, static_cast<size_t>(side == 0 ? s : t), k));
  char text[160];
  std::snprintf(text, sizeof text, "%zu triangles a side, %zu pairs with boxes within %.3g (mean edge), %zu taken", n,
                found, gap, pairs.size());
  note = text;
  return out;
}

enum class Query
{
  SegmentSegment,
  PointTriangle,
  TriangleTriangle
};

const char *Name(Query q)
{
  return q == Query::SegmentSegment ? "SegmentSegment"
                                    : (q == Query::PointTriangle ? "PointTriangle" : "TriangleTriangle");
}

int PointsPerCase(Query q) { return q == Query::TriangleTriangle ? 6 : 4; }

// One input set in each library's types, converted before anything is timed.
struct Inputs
{
  Query query;
  std::string mix;
  int cases = 0;
  std::vector<RKMMathPoint> ours;
  // Segments: P, A, Q, B (origins and directions); triangles: the six vertices.
  std::vector<V3> fcl;
  std::vector<K::Segment_3> segments;
  std::vector<K::Point_3> points;
  std::vector<K::Triangle_3> triangles;
};

K::Point_3 ToCgal(const RKMMathPoint &p) { return {p.x, p.y, p.z}; }

Inputs Prepare(Query query, const std::string &mix, std::vector<RKMMathPoint> pts)
{
  Inputs in{query, mix, static_cast<int>(pts.size()) / PointsPerCase(query), std::move(pts), {}, {}, {}, {}};
  for (int i = 0; i < in.cases; ++i)
  {
    const RKMMathPoint *p = in.ours.data() + PointsPerCase(query) * i;
    if (query == Query::SegmentSegment)
    {
      in.fcl.insert(in.fcl.end(), {ToFcl(p[0]), ToFcl(p[1]) - ToFcl(p[0]), ToFcl(p[2]), ToFcl(p[3]) - ToFcl(p[2])});
      in.segments.emplace_back(ToCgal(p[0]), ToCgal(p[1]));
      in.segments.emplace_back(ToCgal(p[2]), ToCgal(p[3]));
    }
    else if (query == Query::PointTriangle)
    {
      in.points.push_back(ToCgal(p[0]));
      in.triangles.emplace_back(ToCgal(p[1]), ToCgal(p[2]), ToCgal(p[3]));
    }
    else
    {
      for (int k = 0; k < 6; ++k)
        in.fcl.push_back(ToFcl(p[k]));
      in.triangles.emplace_back(ToCgal(p[0]), ToCgal(p[1]), ToCgal(p[2]));
      in.triangles.emplace_back(ToCgal(p[3]), ToCgal(p[4]), ToCgal(p[5]));
    }
  }
  return in;
}

// Ours on case i: the squared distance and the closest points (pa only for a point and a triangle).
double Ours(const Inputs &in, int i, RKMMathPoint &pa, RKMMathPoint &pb)
{
  const RKMMathPoint *p = in.ours.data() + PointsPerCase(in.query) * i;
  double d2 = -1.0;
  if (in.query == Query::SegmentSegment)
    Util::SqDistanceMin_SegmentSegment(p[0], p[1], p[2], p[3], d2, pa, pb, 0.0);
  else if (in.query == Query::PointTriangle)
  {
    Util::SqDistanceMin_PointTriangle(p[0], p + 1, d2, pa);
    pb = p[0];
  }
  else
    Util::SqDistanceMin_TriangleTriangle(p, p + 3, d2, pa, pb, 0.0, 0.0);
  return d2;
}

double Cgal(const Inputs &in, int i)
{
  if (in.query == Query::SegmentSegment)
    return CGAL::to_double(CGAL::squared_distance(in.segments[2 * i], in.segments[2 * i + 1]));
  if (in.query == Query::PointTriangle)
    return CGAL::to_double(CGAL::squared_distance(in.points[i], in.triangles[i]));
  return CGAL::to_double(CGAL::squared_distance(in.triangles[2 * i], in.triangles[2 * i + 1]));
}

// The exact squared distance on case i, rounded: the judge when ours and CGAL's Epick differ.
double Exact(const Inputs &in, int i)
{
  const RKMMathPoint *p = in.ours.data() + PointsPerCase(in.query) * i;
  auto e = [&](int k) { return EK::Point_3(p[k].x, p[k].y, p[k].z); };
  if (in.query == Query::SegmentSegment)
    return CGAL::to_double(CGAL::squared_distance(EK::Segment_3(e(0), e(1)), EK::Segment_3(e(2), e(3))));
  if (in.query == Query::PointTriangle)
    return CGAL::to_double(CGAL::squared_distance(e(0), EK::Triangle_3(e(1), e(2), e(3))));
  return CGAL::to_double(CGAL::squared_distance(EK::Triangle_3(e(0), e(1), e(2)), EK::Triangle_3(e(3), e(4), e(5))));
}

// FCL's squared distance on case i, where it has the query (-1 otherwise).
double Fcl(const Inputs &in, int i)
{
  if (in.query == Query::SegmentSegment)
  {
    const V3 *s = in.fcl.data() + 4 * i;
    V3 vec, x, y;
    FclDistance::segPoints(s[0], s[1], s[2], s[3], vec, x, y);
    return (x - y).squaredNorm();
  }
  if (in.query == Query::TriangleTriangle)
  {
    V3 p, q;
    const double d = FclDistance::triDistance(in.fcl.data() + 6 * i, in.fcl.data() + 6 * i + 3, p, q);
    return d * d;
  }
  return -1.0;
}

struct Agreement
{
  long disagree = 0, pointsOff = 0, fclDiffer = 0, contacts = 0;
  // The largest |ours − CGAL| over the squared size, and relative to CGAL's value where that is above
  // 1e-8 of the squared size (away from contact, where both should agree to rounding).
  double worstAbsolute = 0.0, worstRelative = 0.0;
  std::string worstAbsoluteExample, worstExample;
  std::string example, pointExample, fclExample;
};

std::string Describe(const Inputs &in, int i)
{
  std::string s;
  const RKMMathPoint *p = in.ours.data() + PointsPerCase(in.query) * i;
  for (int k = 0; k < PointsPerCase(in.query); ++k)
  {
    char text[96];
    std::snprintf(text, sizeof text, "%s(%.17g, %.17g, %.17g)", k ? " " : "", p[k].x, p[k].y, p[k].z);
    s += text;
  }
  return s;
}

void Note(long &count, std::string &example, const Inputs &in, int i, const char *what, double a, double b)
{
  if (count++ > 0)
    return;
  char text[200];
  std::snprintf(text, sizeof text, "case %d: %s %.17g, CGAL %.17g, exact %.17g; points ", i, what, a, b, Exact(in, i));
  example = text + Describe(in, i);
}

// CGAL's squared distance from x to the first (side 0) or second primitive of case i.
double OffPrimitive(const Inputs &in, int i, int side, const RKMMathPoint &x)
{
  const K::Point_3 p = ToCgal(x);
  if (in.query == Query::SegmentSegment)
    return CGAL::to_double(CGAL::squared_distance(p, in.segments[2 * i + side]));
  if (in.query == Query::PointTriangle)
    return side == 0 ? CGAL::to_double(CGAL::squared_distance(p, in.triangles[i])) : 0.0;
  return CGAL::to_double(CGAL::squared_distance(p, in.triangles[2 * i + side]));
}

Agreement Check(const Inputs &in)
{
  Agreement a;
  for (int i = 0; i < in.cases; ++i)
  {
    const RKMMathPoint *p = in.ours.data() + PointsPerCase(in.query) * i;
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int k = 0; k < PointsPerCase(in.query); ++k)
      for (int e = 0; e < 3; ++e)
      {
        lo[e] = std::min(lo[e], p[k][e]);
        hi[e] = std::max(hi[e], p[k][e]);
      }
    const double scale2 = RKMMathPoint(lo[0], lo[1], lo[2]).SquareDistanceTo(RKMMathPoint(hi[0], hi[1], hi[2]));
    const double tol = 1e-9 * scale2;
    RKMMathPoint pa, pb;
    const double ours = Ours(in, i, pa, pb), cgal = Cgal(in, i);
    a.contacts += cgal == 0.0 ? 1 : 0;
    if (!(std::fabs(ours - cgal) <= tol))
      Note(a.disagree, a.example, in, i, "ours", ours, cgal);
    if (scale2 > 0.0 && std::fabs(ours - cgal) / scale2 > a.worstAbsolute)
    {
      a.worstAbsolute = std::fabs(ours - cgal) / scale2;
      long once = 0;
      Note(once, a.worstAbsoluteExample, in, i, "largest difference: ours", ours, cgal);
    }
    if (cgal > 1e-8 * scale2 && std::fabs(ours - cgal) / cgal > a.worstRelative)
    {
      a.worstRelative = std::fabs(ours - cgal) / cgal;
      long once = 0;
      Note(once, a.worstExample, in, i, "largest relative difference: ours", ours, cgal);
    }
    // The points must realise the distance and lie on their primitives (to 1e-9 of the size).
    const double between = pa.SquareDistanceTo(pb);
    if (!(std::fabs(between - ours) <= tol) || !(OffPrimitive(in, i, 0, pa) <= 1e-18 * scale2) ||
        !(OffPrimitive(in, i, 1, pb) <= 1e-18 * scale2))
      Note(a.pointsOff, a.pointExample, in, i, "|pa - pb|^2", between, cgal);
    const double fcl = Fcl(in, i);
    if (fcl >= 0.0 && !(std::fabs(fcl - cgal) <= tol))
      Note(a.fclDiffer, a.fclExample, in, i, "FCL", fcl, cgal);
  }
  return a;
}

const char *const kMethods[] = {"ours", "FCL", "CGAL"};

bool HasMethod(Query q, int m) { return m != 1 || q != Query::PointTriangle; }

// One iteration walks the whole set; the reporter divides by its size.
void Run(benchmark::State &state, const Inputs &in, int method)
{
  const int n = in.cases;
  for (auto _ : state)
  {
    if (method == 0)
      for (int i = 0; i < n; ++i)
      {
        RKMMathPoint pa, pb;
        double d2 = 0.0;
        const RKMMathPoint *p = in.ours.data() + PointsPerCase(in.query) * i;
        if (in.query == Query::SegmentSegment)
          Util::SqDistanceMin_SegmentSegment(p[0], p[1], p[2], p[3], d2, pa, pb, 0.0);
        else if (in.query == Query::PointTriangle)
          Util::SqDistanceMin_PointTriangle(p[0], p + 1, d2, pa);
        else
          Util::SqDistanceMin_TriangleTriangle(p, p + 3, d2, pa, pb, 0.0, 0.0);
        benchmark::DoNotOptimize(d2);
        benchmark::DoNotOptimize(pa);
        benchmark::DoNotOptimize(pb);
      }
    else if (method == 1 && in.query == Query::SegmentSegment)
      for (int i = 0; i < n; ++i)
      {
        const V3 *s = in.fcl.data() + 4 * i;
        V3 vec, x, y;
        FclDistance::segPoints(s[0], s[1], s[2], s[3], vec, x, y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
      }
    else if (method == 1)
      for (int i = 0; i < n; ++i)
      {
        V3 p, q;
        double d = FclDistance::triDistance(in.fcl.data() + 6 * i, in.fcl.data() + 6 * i + 3, p, q);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(q);
      }
    else if (in.query == Query::SegmentSegment)
      for (int i = 0; i < n; ++i)
      {
        K::FT d2 = CGAL::squared_distance(in.segments[2 * i], in.segments[2 * i + 1]);
        benchmark::DoNotOptimize(d2);
      }
    else if (in.query == Query::PointTriangle)
      for (int i = 0; i < n; ++i)
      {
        K::FT d2 = CGAL::squared_distance(in.points[i], in.triangles[i]);
        benchmark::DoNotOptimize(d2);
      }
    else
      for (int i = 0; i < n; ++i)
      {
        K::FT d2 = CGAL::squared_distance(in.triangles[2 * i], in.triangles[2 * i + 1]);
        benchmark::DoNotOptimize(d2);
      }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

struct Set
{
  Inputs inputs;
  Agreement agreement;
};

std::vector<Set> &Sets()
{
  static std::vector<Set> sets;
  return sets;
}

std::string BenchName(const Inputs &in, int method)
{
  return std::string(Name(in.query)) + "/" + in.mix + "/" + kMethods[method];
}

// Collects ns per call and prints, per input set, each peer's time over ours.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run> &runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Iteration)
        m_ns[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override
  {
    ConsoleReporter::Finalize();
    std::printf("\nns per call, and peer time / our time (above 1: ours faster)\n");
    std::printf("%-17s %-10s %9s %9s %9s %10s %10s\n", "query", "inputs", "ours", "FCL", "CGAL", "FCL/ours",
                "CGAL/ours");
    for (const Set &s : Sets())
    {
      double ns[3];
      for (int m = 0; m < 3; ++m)
      {
        const auto it = m_ns.find(BenchName(s.inputs, m));
        ns[m] = it == m_ns.end() ? std::nan("") : it->second / s.inputs.cases;
      }
      if (std::isnan(ns[0]) && std::isnan(ns[1]) && std::isnan(ns[2]))
        continue;
      std::printf("%-17s %-10s %9.1f %9.1f %9.1f %10.2f %10.2f\n", Name(s.inputs.query), s.inputs.mix.c_str(), ns[0],
                  ns[1], ns[2], ns[1] / ns[0], ns[2] / ns[0]);
    }
    std::printf("\nagreement with CGAL (Epick) on every case: ours off by more than 1e-9 size^2 / closest points "
                "off / FCL off (for information); largest |ours - CGAL| / size^2, and / CGAL away from contact\n");
    for (const Set &s : Sets())
      std::printf("%-17s %-10s %5d cases: %ld / %ld / %ld; %.1e, %.1e\n", Name(s.inputs.query), s.inputs.mix.c_str(),
                  s.inputs.cases, s.agreement.disagree, s.agreement.pointsOff, s.agreement.fclDiffer,
                  s.agreement.worstAbsolute, s.agreement.worstRelative);
    PrintContactSummary(m_ns);
  }

private:
  std::map<std::string, double> m_ns;
};
} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  const std::string folder = argc > 1 ? argv[1] : RKM_BENCH_MESHES;

  std::vector<Set> &sets = Sets();
  for (const char *mix : {"disjoint", "near", "crossing"})
    sets.push_back({Prepare(Query::SegmentSegment, mix, MakeSegments(mix)), {}});
  for (const char *mix : {"disjoint", "near", "crossing"})
    sets.push_back({Prepare(Query::PointTriangle, mix, MakePointTriangles(mix)), {}});
  for (const char *mix : {"disjoint", "near", "crossing"})
    sets.push_back({Prepare(Query::TriangleTriangle, mix, MakeTrianglePairs(mix)), {}});
  BenchMeshScene scene;
  std::string note;
  const bool haveScene = MakeBenchMeshScene(folder, scene, note);
  if (haveScene)
    sets.push_back({Prepare(Query::TriangleTriangle, "armadillo", MakeMeshPairs(scene, note)), {}});
  std::printf("armadillo: %s\n", note.c_str());

  long wrong = 0;
  for (Set &s : sets)
  {
    s.agreement = Check(s.inputs);
    const Agreement &a = s.agreement;
    std::printf("%s/%s: %d cases (%ld in contact for CGAL), %ld disagree with CGAL, %ld with closest points off, "
                "FCL differs on %ld; largest |ours - CGAL| %.1e of size^2, %.1e of CGAL's away from contact\n",
                Name(s.inputs.query), s.inputs.mix.c_str(), s.inputs.cases, a.contacts, a.disagree, a.pointsOff,
                a.fclDiffer, a.worstAbsolute, a.worstRelative);
    for (const std::string *e : {&a.example, &a.pointExample, &a.fclExample, &a.worstAbsoluteExample, &a.worstExample})
      if (!e->empty())
        std::printf("  %s\n", e->c_str());
    wrong += a.disagree + a.pointsOff;
    for (int m = 0; m < 3; ++m)
      if (HasMethod(s.inputs.query, m))
        benchmark::RegisterBenchmark(BenchName(s.inputs, m).c_str(),
                                     [&in = s.inputs, m](benchmark::State &st) { Run(st, in, m); });
  }

  if (haveScene)
    wrong += RegisterContactBenchmarks(scene);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return wrong == 0 ? 0 : 1;
}
