/*
 * Tests the SqDistanceMinDir_ functions, which find the shortest move along d, of either sign,
 * that brings X into contact with Y. They return a found flag, the squared move and a point on
 * each primitive. Every member in kMembers is wrapped behind one signature. Gen makes random cases
 * in families and tolerance sets. Check compares each answer with an exact oracle: the points must
 * lie on their primitives, the move must run along d, and sweeping X by a slightly shorter move
 * must miss Y. Hand cases, plane pairs and boxes are checked separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "DistanceOracle.h"
#include "RKMMathBox.h"
#include "RKMPolyMathGeoDistanceUtil.h"

namespace
{
using U = RKMPolyMathGeoDistanceUtil;
using RKMDistanceOracle::Kind;
using RKMDistanceOracle::Prim;
using P = RKMMathPoint;
using V = RKMMathVector;

// Each member restarts Gen from this seed, so all members see the same sequence of draws.
constexpr std::uint64_t kSeed = 20240917;
// Cases per family and tolerance set.
constexpr int kCases = 60;
/// Points within kOn·s of their primitive, moves within kPar·s of parallel to d, s the largest
/// coordinate in the query and its answer; the largest ratios seen are printed.
constexpr double kOn = 1e-14, kPar = 1e-13;

// clang-format off
struct Tols { double tol, det, dist; };
// found starts at 2, a value Check refuses, so a call that never sets it fails.
struct Answer { unsigned char found = 2; double d2 = -1.0; P pa, pb; };
using Call = Answer (*)(const V &, const Prim &, const Prim &, const Tols &);
// x and y are the primitive kinds the member expects; Gen builds cases of exactly those kinds.
struct Member { const char *name; Kind x, y; Call call; };

/// Every member behind one signature: the primitives as oracle shapes, pa = X's point for point members.
#define RKM_DIR(Name, KX, KY, ...)                                                                                    \
  {#Name, Kind::KX, Kind::KY, [](const V &d, const Prim &x, const Prim &y, const Tols &t) {                          \
     Answer r;                                                                                                        \
     r.pa = x.p[0];                                                                                                   \
     r.found = U::SqDistanceMinDir_##Name(__VA_ARGS__);                                                               \
     return r;                                                                                                        \
   }}
// Two-point members take x.p[0] and x.p[1] as the line, half-line or segment ends.
#define RKM_LL(Name, KX, KY) \
  RKM_DIR(Name, KX, KY, d, x.p[0], x.p[1], y.p[0], y.p[1], r.d2, r.pa, r.pb, t.tol, t.det, t.dist)
#define RKM_LT(Name, KX) RKM_DIR(Name, KX, Triangle, d, x.p[0], x.p[1], y.p, r.d2, r.pa, r.pb, t.tol, t.det, t.dist)
// A plane is a normal n and an offset c, with n·p = c for its points.
#define RKM_LP(Name, KX) RKM_DIR(Name, KX, Plane, d, x.p[0], x.p[1], y.n, y.c, r.d2, r.pa, r.pb, t.det, t.dist)
// Point members write only the point on Y; pa stays x.p[0], as set in RKM_DIR.
#define RKM_PL(Name, KY) RKM_DIR(Name, Point, KY, d, x.p[0], y.p[0], y.p[1], r.d2, r.pb, t.tol)

const Member kMembers[] = {
    RKM_PL(PointLine, Line), RKM_PL(PointHalfLine, Ray), RKM_PL(PointSegment, Segment),
    RKM_DIR(PointTriangle, Point, Triangle, d, x.p[0], y.p, r.d2, r.pb, t.det, t.dist),
    RKM_DIR(PointPlane, Point, Plane, d, x.p[0], y.n, y.c, r.d2, r.pb, t.det, t.dist),
    RKM_LL(LineLine, Line, Line), RKM_LL(LineHalfLine, Line, Ray), RKM_LL(LineSegment, Line, Segment),
    RKM_LL(HalfLineHalfLine, Ray, Ray), RKM_LL(HalfLineSegment, Ray, Segment), RKM_LL(SegmentSegment, Segment, Segment),
    RKM_LT(LineTriangle, Line), RKM_LT(HalfLineTriangle, Ray), RKM_LT(SegmentTriangle, Segment),
    RKM_DIR(TriangleTriangle, Triangle, Triangle, d, x.p, y.p, r.d2, r.pa, r.pb, t.tol, t.det, t.dist),
    RKM_LP(LinePlane, Line), RKM_LP(HalfLinePlane, Ray), RKM_LP(SegmentPlane, Segment),
    RKM_DIR(TrianglePlane, Triangle, Plane, d, x.p, y.n, y.c, r.d2, r.pa, r.pb, t.tol, t.det, t.dist)};

// Each value picks a shape of case in Gen::Next; the names below are indexed by it for messages.
enum class Family { General, Grid, ParallelMove, Coplanar, Crossing, Degenerate, Still };
const char *const kFamilyNames[] = {"general", "grid", "d parallel", "coplanar", "crossing", "degenerate", "still"};
// size is the scale of the case; tolerances and error ratios are measured against it.
struct Case { Prim x, y; V d; double size; };
// clang-format on

int Vertices(Kind k) { return k == Kind::Point ? 1 : (k == Kind::Triangle ? 3 : 2); }
bool Bounded(Kind k) { return k == Kind::Point || k == Kind::Segment || k == Kind::Triangle; }

/// Pairs on a power-of-two grid around a centre as far as 1e6 (sums and differences exact, so the
/// parallel, coplanar and collinear families are exactly so), or random doubles for the general one.
class Gen
{
public:
  explicit Gen(std::uint64_t seed) : m_rng(seed) {}

  Case Next(Kind kx, Kind ky, Family f)
  {
    Case k;
    // Only the general family leaves the grid; every other family stays on it so that its exact
    // relations hold.
    m_grid = f != Family::General;
    // The scale is a power of two from 2^-10 to 2^17, and the grid step is 1/1024 of it, so grid
    // sums stay exact.
    k.size = m_size = std::ldexp(1.0, Int(-10, 17));
    m_unit = m_size / 1024.0;
    // The centre is the origin one time in three; otherwise its coordinates reach up to 1e6, which
    // stresses relative error.
    const double c = Int(0, 2) == 0 ? 0.0 : std::pow(10.0, Uni(0.0, 6.0));
    m_centre = P(Snap(Uni(-c, c)), Snap(Uni(-c, c)), Snap(Uni(-c, c)));
    Fill(k.x, kx);
    Fill(k.y, ky);
    // d spans up to ±size on each axis.
    k.d = Vec(1024);
    // Drawn for every family, so the random sequence does not depend on which family is chosen.
    const V e1 = Grid(32), e2 = Grid(32);
    switch (f)
    {
    case Family::General:
    case Family::Grid:
      break;
    case Family::ParallelMove:
      // d runs along X's first edge, scaled by 1 or -2. For a point X it runs along the plane
      // (perpendicular to n) or along Y's first edge.
      if (kx != Kind::Point)
        k.d = (k.x.p[1] - k.x.p[0]) * (Int(0, 1) ? 1.0 : -2.0);
      else if (ky == Kind::Plane)
        k.d = k.y.n ^ Grid(64);
      else
        k.d = (k.y.p[1] - k.y.p[0]) * 3.0;
      break;
    case Family::Coplanar:
    {
      // All vertices of both primitives lie on the lattice o + a·e1 + b·e2. d lies in that plane
      // seven times in ten.
      const P o = Point();
      for (Prim *s : {&k.x, &k.y})
        for (P &p : s->p)
          p = o + e1 * Int(-8, 8) + e2 * Int(-8, 8);
      if (Int(0, 9) < 7)
        k.d = e1 * Int(-8, 8) + e2 * Int(-8, 8);
      k.y.n = e1 ^ e2;
      // If e1 and e2 are parallel or zero, their cross product is null, and z is used as the
      // normal instead.
      if (k.y.n == V())
        k.y.n = V(0.0, 0.0, 1.0);
      // Sometimes the plane is lifted off the others, parallel to them.
      k.y.c = k.y.n * (o.AsVector() + (Int(0, 2) == 0 ? Grid(8) : V()));
      break;
    }
    case Family::Crossing:
      // Y's first vertex is one of X's, and Y's plane is moved to pass through it.
      k.y.p[0] = k.x.p[Int(0, Vertices(kx) - 1)];
      k.y.c = k.y.n * k.y.p[0].AsVector();
      break;
    case Family::Degenerate:
      // X always and Y half the time loses area: either a vertex is repeated, or the third vertex
      // goes on the line of the first two.
      for (Prim *s : {&k.x, &k.y})
        if (s == &k.x || Int(0, 1))
        {
          if (Int(0, 1))
            s->p[Int(1, 2)] = s->p[0];
          else
            s->p[2] = s->p[0] + (s->p[1] - s->p[0]) * 2.0;
        }
      break;
    case Family::Still:
      k.d = V();
      break;
    }
    return k;
  }

private:
  double Uni(double a, double b) { return std::uniform_real_distribution<double>(a, b)(m_rng); }
  // Inclusive at both ends.
  int Int(int lo, int hi) { return lo + static_cast<int>(m_rng() % static_cast<unsigned>(hi - lo + 1)); }
  // Rounds to the nearest multiple of the grid step.
  double Snap(double v) { return std::round(v / m_unit) * m_unit; }
  V Grid(int r) { return V(Int(-r, r), Int(-r, r), Int(-r, r)) * m_unit; }
  V Vec(int r) { return m_grid ? Grid(r) : V(Uni(-m_size, m_size), Uni(-m_size, m_size), Uni(-m_size, m_size)); }
  P Point() { return m_centre + Vec(1024); }
  void Fill(Prim &x, Kind k)
  {
    x.kind = k;
    // All three vertices are set even for points and lines, so the plane data stays defined for
    // every kind.
    for (P &p : x.p)
      p = Point();
    // The normal is a nonzero integer vector, and c puts the plane through a generated point.
    do
      x.n = V(Int(-8, 8), Int(-8, 8), Int(-8, 8));
    while (x.n == V());
    x.c = x.n * Point().AsVector();
  }

  std::mt19937_64 m_rng;
  bool m_grid = true;
  double m_size = 1.0, m_unit = 1.0;
  P m_centre;
};

// Unused vertex slots repeat the last real vertex.
Prim Pt(const P &a) { return {Kind::Point, {a, a, a}, {}, 0.0}; }
Prim Seg(const P &a, const P &b) { return {Kind::Segment, {a, b, b}, {}, 0.0}; }
Prim Tri(const P &a, const P &b, const P &c) { return {Kind::Triangle, {a, b, c}, {}, 0.0}; }
double MaxAbs(const P &p) { return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}); }
double Extent(const Prim &x)
{
  // For a plane, the extent is its distance from the origin.
  if (x.kind == Kind::Plane)
    return std::fabs(x.c) / std::sqrt(x.n.SquareNorm());
  double s = 0.0;
  for (int i = 0; i < Vertices(x.kind); ++i)
    s = std::max(s, MaxAbs(x.p[i]));
  return s;
}

std::string Str(const Prim &x)
{
  std::ostringstream o;
  // Seventeen significant digits, so the printed doubles read back to the same values.
  o.precision(17);
  o << static_cast<int>(x.kind) << ":";
  const V *v = x.kind == Kind::Plane ? &x.n : nullptr;
  for (int i = 0; i < (v ? 1 : Vertices(x.kind)); ++i)
    o << " (" << (v ? v->x : x.p[i].x) << ", " << (v ? v->y : x.p[i].y) << ", " << (v ? v->z : x.p[i].z) << ")";
  if (v)
    o << " c " << x.c;
  return o.str();
}

/// Exactly: whether x (bounded) moved by t·d for some |t| ≤ r meets y. The swept set's boundary is x
/// at both ends and the parallelograms its edges sweep; y inside it has its vertices' sweeps meeting x.
bool SweptMeets(const Prim &x, const V &d, double r, const Prim &y)
{
  // The sweep covers every t in [-r, r], both directions at once.
  const V m = d * r;
  bool any = false, hit = false;
  auto test = [&](const Prim &a, const Prim &b)
  {
    bool supported = false;
    hit = hit || RKMDistanceOracle::DoIntersect(a, b, supported);
    any = any || supported;
  };
  const int n = Vertices(x.kind);
  // A swept point is a segment; each edge sweeps a parallelogram, tested as two triangles.
  if (n == 1)
    test(Seg(x.p[0] - m, x.p[0] + m), y);
  // A segment has one edge; a triangle has three, wrapping back to its first vertex.
  for (int i = 0; i < (n == 3 ? 3 : n - 1); ++i)
  {
    const P &a = x.p[i], &b = x.p[(i + 1) % n];
    test(Tri(a - m, a + m, b + m), y);
    test(Tri(a - m, b + m, b - m), y);
  }
  if (n == 3)
  {
    // For a triangle, the two end copies close the prism. Y's vertices are swept back against X in
    // case Y lies wholly inside the prism.
    test(Tri(x.p[0] - m, x.p[1] - m, x.p[2] - m), y);
    test(Tri(x.p[0] + m, x.p[1] + m, x.p[2] + m), y);
    for (int i = 0; Bounded(y.kind) && i < Vertices(y.kind); ++i)
      test(Seg(y.p[i] - m, y.p[i] + m), x);
  }
  // A pair the oracle cannot handle counts as a miss, so at least one pair must be supported.
  EXPECT_TRUE(any) << "the oracle has none of these pairs";
  return hit;
}

/// Sweeps whichever side is bounded; false (nothing tested) when neither is.
bool Reached(const Case &k, double r)
{
  if (Bounded(k.x.kind))
    return SweptMeets(k.x, k.d, r, k.y);
  // When only Y is bounded, Y is swept by -d instead, which is the same relative move.
  return Bounded(k.y.kind) && SweptMeets(k.y, -k.d, r, k.x);
}

/// Exact squared distance; pairs the oracle lacks are taken apart: when they do not meet, the closest
/// pair has a vertex of one (a half-line's start, any point of a line parallel to a plane) or an edge
/// of a triangle.
double OracleD2(const Prim &x, const Prim &y)
{
  bool supported = false;
  // Pairs the oracle supports are answered directly; the rest are split into point and segment
  // pairs below.
  const double d2 = RKMDistanceOracle::SquaredDistance(x, y, supported);
  if (supported)
    return d2;
  const bool meets = RKMDistanceOracle::DoIntersect(x, y, supported);
  EXPECT_TRUE(supported) << Str(x) << " / " << Str(y);
  if (meets)
    return 0.0;
  double best = std::numeric_limits<double>::infinity();
  // A segment or triangle tries each vertex. Other kinds try only their first point: a half-line's
  // start, a point, or a line's point, which is enough once they do not meet.
  for (int i = 0; i < (x.kind == Kind::Segment || x.kind == Kind::Triangle ? Vertices(x.kind) : 1); ++i)
    best = std::min(best, OracleD2(Pt(x.p[i]), y));
  for (int i = 0; y.kind == Kind::Triangle && i < 3; ++i)
    best = std::min(best, OracleD2(Seg(y.p[i], y.p[(i + 1) % 3]), x));
  for (int i = 0; x.kind == Kind::Triangle && i < 3; ++i)
    best = std::min(best, OracleD2(Seg(x.p[i], x.p[(i + 1) % 3]), y));
  return best;
}

bool Finite(const P &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

/// Checks one answer; returns a description of the first broken property, empty when none.
std::string Check(const Member &m, const Case &k, const Tols &t, unsigned char &found, double &onRatio,
                  double &parRatio)
{
  const Answer r = m.call(k.d, k.x, k.y, t);
  found = r.found;
  // The flag must be 0 or 1, and every output must be finite.
  if (r.found > 1 || !std::isfinite(r.d2) || !Finite(r.pa) || !Finite(r.pb))
    return "not a finite answer";
  const bool still = k.d.SquareNorm() == 0.0;
  if (!r.found)
  {
    // When nothing is found, pa must be X's first point and pb Y's first point; for a plane Y, pb
    // is X's first point instead.
    const P first = k.y.kind == Kind::Plane ? k.x.p[0] : k.y.p[0];
    if (r.d2 != U::Unreachable || r.pa != k.x.p[0] || r.pb != first)
      return "unreachable without 1e50 and the first points";
    // At rest, a pair that meets must be found, but only when tol is positive.
    if (still)
      return t.tol > 0.0 && OracleD2(k.x, k.y) == 0.0 ? "unreachable at rest, yet meeting" : "";
    // A power of two keeps the far sweep exact on the grid.
    const double far = std::ldexp(1.0, std::ilogb(8.0 * std::max(Extent(k.x), Extent(k.y)) + k.size) -
                                           std::ilogb(std::sqrt(k.d.SquareNorm())) + 1);
    return Reached(k, far) ? "unreachable, yet a move meets" : "";
  }
  // s is the largest coordinate among the primitives, the answer points and the case scale; it
  // sets the scale of the error ratios.
  const double s = std::max({Extent(k.x), Extent(k.y), MaxAbs(r.pa), MaxAbs(r.pb), k.size}), s2 = s * s;
  // Each answer point's distance from its primitive, relative to s, is divided by kOn; the largest
  // ratio seen is kept for printing.
  onRatio =
      std::max({onRatio, std::sqrt(OracleD2(Pt(r.pa), k.x) / s2) / kOn, std::sqrt(OracleD2(Pt(r.pb), k.y) / s2) / kOn});
  if (onRatio > 1.0)
    return "a point off its primitive";
  const V move = r.pb - r.pa;
  // All terms are squared lengths. An answer within slack claims contact without a move, so the
  // pair must really be that close.
  const double slack = kPar * kPar * s2 + t.tol + t.dist * t.dist;
  if (r.d2 <= slack)
    return OracleD2(k.x, k.y) > slack ? "no move claimed, yet apart" : "";
  // Beyond the slack, a move is required: d2 must equal |pb - pa|² exactly, and d must not be
  // null.
  if (still || r.d2 != move.SquareNorm())
    return "d2 not the squared move";
  const V cross = move ^ k.d;
  // |move × d| / |d| is the part of the move across d, measured against s.
  parRatio = std::max(parRatio, std::sqrt(cross.SquareNorm() / k.d.SquareNorm() / s2) / kPar);
  if (parRatio > 1.0)
    return "the move is not along d";
  // If moving X by 0.999 of the found distance already meets Y, a shorter move exists.
  return Reached(k, 0.999 * std::sqrt(r.d2 / k.d.SquareNorm())) ? "a shorter move meets" : "";
}
} // namespace

TEST(RKMPolyDirectionalDistance, RandomPairsMoveAlongDIntoTheNearestContact)
{
  // The first set has every tolerance at 0; the second set is positive.
  const Tols tolSets[] = {{0.0, 0.0, 0.0}, {1e-24, 1e-15, 1e-12}};
  for (const Member &m : kMembers)
  {
    Gen gen(kSeed);
    int found = 0, unreachable = 0, failures = 0;
    double onRatio = 0.0, parRatio = 0.0;
    for (int f = 0; f <= static_cast<int>(Family::Still); ++f)
      for (int i = 0; i < kCases; ++i)
        for (int ts = 0; ts < 2; ++ts)
        {
          const Case k = gen.Next(m.x, m.y, static_cast<Family>(f));
          // Tolerances scaled with the size (tol, tolDist to lengths, tolDet to a triple product).
          const double z = k.size;
          // tol is scaled by z², det by z³ and dist by z, so each keeps its dimension as size
          // changes.
          const Tols t{tolSets[ts].tol * z * z, tolSets[ts].det * z * z * z, tolSets[ts].dist * z};
          unsigned char hit = 0;
          const std::string why = Check(m, k, t, hit, onRatio, parRatio);
          (hit ? found : unreachable) += 1;
          // Every failure is counted, but only the first three per member are printed.
          if (!why.empty() && ++failures <= 3)
            ADD_FAILURE() << m.name << " (seed " << kSeed << ", " << kFamilyNames[f] << " case " << i << ", tolerances "
                          << ts << "): " << why << "\n  x " << Str(k.x) << "\n  y " << Str(k.y) << "\n  d (" << k.d.x
                          << ", " << k.d.y << ", " << k.d.z << ")";
        }
    std::cout << m.name << ": " << found << " found, " << unreachable << " unreachable, on-ratio " << onRatio
              << ", parallel-ratio " << parRatio << "\n";
    EXPECT_EQ(failures, 0) << m.name;
    // Each member must find more than kCases contacts and must also report some cases as
    // unreachable.
    EXPECT_GT(found, kCases) << m.name;
    EXPECT_GT(unreachable, 0) << m.name;
  }
}

TEST(RKMPolyDirectionalDistance, HandCases)
{
  const P o(0, 0, 0), ex(1, 0, 0);
  const V z(0, 0, 1);
  constexpr double kFar = U::Unreachable;
  double d2 = -1.0;
  P q, pa, pb;
  // found and d2 together; the call is complete before d2 is read.
  auto Got = [&d2](unsigned char found) { return std::make_pair(static_cast<int>(found), d2); };
  auto Want = [](int found, double d) { return std::make_pair(found, d); };
  // d parallel to the plane: unreachable off it, 0 on it (by tolDist), a move across it otherwise.
  EXPECT_EQ(Got(U::SqDistanceMinDir_PointPlane(V(1, 0, 0), P(0, 0, 1), z, 0.0, d2, q, 1e-12, 1e-9)), Want(0, kFar));
  EXPECT_EQ(q, P(0, 0, 1));
  // At height 1e-12 the point is within tolDist 1e-9 of the plane, which counts as contact with no
  // move.
  EXPECT_EQ(Got(U::SqDistanceMinDir_PointPlane(V(1, 0, 0), P(0, 0, 1e-12), z, 0.0, d2, q, 1e-12, 1e-9)), Want(1, 0.0));
  // The plane 2z = 2 is z = 1. From height 3 the move is 2, so d2 is 4.
  EXPECT_EQ(U::SqDistanceMinDir_PointPlane(V(0, 0, 2), P(0, 0, 3), z * 2.0, 2.0, d2, q, 0.0, 0.0), 1);
  EXPECT_EQ(q, P(0, 0, 1));
  EXPECT_EQ(d2, 4.0);
  // A null normal: all space at offset 0, nothing otherwise.
  EXPECT_EQ(Got(U::SqDistanceMinDir_PointPlane(V(0, 0, 1), ex, V(), 0.0, d2, q, 0.0, 0.0)), Want(1, 0.0));
  // A null normal with offset 1 contains no point, and pa falls back to the segment's first end.
  EXPECT_EQ(Got(U::SqDistanceMinDir_SegmentPlane(V(0, 0, 1), ex, o, V(), 1.0, d2, pa, pb, 0.0, 0.0)), Want(0, kFar));
  EXPECT_EQ(pa, ex);
  // A half-line heading away moves its start; a line along the plane is its point a.
  EXPECT_EQ(Got(U::SqDistanceMinDir_HalfLinePlane(z, P(0, 0, 1), P(0, 0, 2), z, 0.0, d2, pa, pb, 0.0, 0.0)),
            Want(1, 1.0));
  EXPECT_EQ(pb, o);
  EXPECT_EQ(Got(U::SqDistanceMinDir_HalfLinePlane(z, P(0, 0, 2), P(0, 0, 1), z, 0.0, d2, pa, pb, 0.0, 0.0)),
            Want(1, 0.0));
  // Both ends are at z = 1, so the line stays parallel to the plane while moving along x.
  EXPECT_EQ(U::SqDistanceMinDir_LinePlane(V(1, 0, 0), P(0, 0, 1), P(1, 1, 1), z, 0.0, d2, pa, pb, 0.0, 0.0), 0);
  // A point parallel to a line it is not on never reaches it; on it, it is already there.
  EXPECT_EQ(Got(U::SqDistanceMinDir_PointLine(V(1, 0, 0), P(0, 5, 0), o, ex, d2, q, 1e-12)), Want(0, kFar));
  EXPECT_EQ(q, o);
  // The move is 4 against d, ending on the segment's far end: the sign of the move is free.
  EXPECT_EQ(Got(U::SqDistanceMinDir_PointSegment(V(2, 0, 0), P(5, 0, 0), o, ex, d2, q, 0.0)), Want(1, 16.0));
  EXPECT_EQ(q, ex);
  // Exactly parallel and coplanar with every tolerance 0: exact answers, no NaN.
  EXPECT_EQ(Got(U::SqDistanceMinDir_SegmentSegment(V(-1, 0, 0), o, ex, P(3, 0, 0), P(4, 0, 0), d2, pa, pb, 0, 0, 0)),
            Want(1, 4.0));
  EXPECT_EQ(pa, ex);
  EXPECT_EQ(pb, P(3, 0, 0));
  // The segments are parallel, one unit apart in y, and slide along x without ever meeting.
  EXPECT_EQ(U::SqDistanceMinDir_SegmentSegment(V(1, 0, 0), o, ex, P(0, 1, 0), P(1, 1, 0), d2, pa, pb, 0, 0, 0), 0);
  const P t1[3] = {o, ex, P(0, 1, 0)}, t2[3] = {P(3, 0, 0), P(4, 0, 0), P(3, 1, 0)};
  EXPECT_EQ(Got(U::SqDistanceMinDir_TriangleTriangle(V(1, 0, 0), t1, t2, d2, pa, pb, 0, 0, 0)), Want(1, 4.0));
  EXPECT_EQ(pa, ex);
  EXPECT_EQ(pb, t2[0]);
  // The triangles lie in z = 0, separated in x, so moving along y never closes the gap; pa and pb
  // are the first vertices.
  EXPECT_EQ(U::SqDistanceMinDir_TriangleTriangle(V(0, 1, 0), t1, t2, d2, pa, pb, 0, 0, 0), 0);
  EXPECT_EQ(pa, o);
  EXPECT_EQ(pb, t2[0]);
  // A null move and a move shorter than tol: only what already meets.
  EXPECT_EQ(Got(U::SqDistanceMinDir_SegmentSegment(V(1e-9, 0, 0), o, ex, ex, P(2, 0, 0), d2, pa, pb, 1e-12, 0, 0)),
            Want(1, 0.0));
  // A move too short to count cannot reach a plane one unit away.
  EXPECT_EQ(U::SqDistanceMinDir_TrianglePlane(V(0, 0, 1e-9), t1, z, 1.0, d2, pa, pb, 1e-12, 0, 0), 0);
  // Planes: across the gap, already crossing, parallel moves, null normals.
  EXPECT_EQ(Got(U::SqDistanceMinDir_PlanePlane(V(1, 0, 1), z, 0.0, z * 2.0, 4.0, d2, pa, pb, 1e-12)), Want(1, 8.0));
  EXPECT_EQ(pb, P(2, 0, 2));
  // Planes that are not parallel already cross, so there is no move; pa lies on z = 0 and pb on x
  // + z = 4.
  EXPECT_EQ(Got(U::SqDistanceMinDir_PlanePlane(V(1, 0, 0), z, 0.0, V(1, 0, 1), 4.0, d2, pa, pb, 1e-12)), Want(1, 0.0));
  EXPECT_EQ(pa.z, 0.0);
  EXPECT_NEAR(pb.x + pb.z, 4.0, 1e-12);
  EXPECT_EQ(Got(U::SqDistanceMinDir_PlanePlane(V(1, 0, 0), z, 0.0, z, 2.0, d2, pa, pb, 1e-12)), Want(0, kFar));
  // The first plane, with a null normal and offset 0, is all of space, so the pair meets at once.
  EXPECT_EQ(U::SqDistanceMinDir_PlanePlane(V(1, 0, 0), V(), 0.0, z, 2.0, d2, pa, pb, 0.0), 1);
  EXPECT_EQ(pb, P(0, 0, 2));
  // The second plane, with a null normal and offset 1, is empty, so nothing can be reached.
  EXPECT_EQ(U::SqDistanceMinDir_PlanePlane(V(1, 0, 0), V(), 0.0, V(), 1.0, d2, pa, pb, 0.0), 0);
}

TEST(RKMPolyDirectionalDistance, BoxesMoveByTheirSlabs)
{
  double d2 = -1.0;
  // A default-constructed box is expected to be empty, so nothing ever reaches it.
  const RKMMathBox unit(0, 1, 0, 1, 0, 1), empty;
  EXPECT_EQ(U::SqDistanceMinDir_PointBox(V(1, 0, 0), P(), empty, d2, 0.0), 0);
  EXPECT_EQ(d2, U::Unreachable);
  EXPECT_EQ(U::SqDistanceMinDir_BoxBox(V(1, 0, 0), unit, empty, d2, 0.0), 0);
  EXPECT_EQ(d2, U::Unreachable);
  // The point moves 3 against d to reach the face x = 0.
  EXPECT_EQ(U::SqDistanceMinDir_PointBox(V(-1, 0, 0), P(-3, 0.5, 0.5), unit, d2, 0.0), 1);
  EXPECT_EQ(d2, 9.0);
  // The x slab needs t in [3, 4], while the y slab needs t near -1e9, so no single t fits both.
  EXPECT_EQ(U::SqDistanceMinDir_PointBox(V(1, 1e-9, 0), P(-3, 2, 0.5), unit, d2, 1e-12), 0);
  EXPECT_EQ(U::SqDistanceMinDir_PointBox(V(), P(0.5, 0.5, 0.5), unit, d2, 0.0), 1);
  EXPECT_EQ(d2, 0.0);

  std::mt19937_64 rng(kSeed);
  auto uni = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  for (int i = 0; i < 400; ++i)
  {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " box case " + std::to_string(i));
    // Corners lie within ±10 of a centre up to 1e6, which tests precision far from the origin.
    const double c = uni(0.0, 1e6);
    auto corner = [&] { return P(c + uni(-10, 10), c + uni(-10, 10), c + uni(-10, 10)); };
    const RKMMathBox b1(corner(), corner()), b2(corner(), corner());
    V d(uni(-1, 1), uni(-1, 1), uni(-1, 1));
    // Every fourth case zeroes one component of d, cycling through x, y and z.
    if (i % 4 == 0)
      d[i / 4 % 3] = 0.0;
    const int hit = U::SqDistanceMinDir_BoxBox(d, b1, b2, d2, 0.0);
    ASSERT_EQ(hit, d2 != U::Unreachable ? 1 : 0);
    auto meets = [&](double t, double tolerance)
    {
      RKMMathBox moved(b1.GetLow() + d * t, b1.GetHigh() + d * t);
      return moved.IsIntersecting(b2, tolerance) != 0;
    };
    // t is the move measured in multiples of d.
    const double t = std::sqrt(d2 / d.SquareNorm());
    if (d2 == U::Unreachable)
    {
      for (int k = -50; k <= 50; ++k)
      {
        // Samples t = k³/100, from -1250 to 1250, densest near 0.
        EXPECT_FALSE(meets(k * k * k * 1e-2, 0.0)) << k;
      }
      continue;
    }
    // Contact may be on either side of the start; the tolerance grows with the centre.
    EXPECT_TRUE(meets(t, 1e-9 * c) || meets(-t, 1e-9 * c));
    // For moves longer than 1e-2, every sampled fraction inside the move, including no move at
    // all, must still miss.
    if (t * std::sqrt(d.SquareNorm()) > 1e-2)
      for (double f : {-0.99, -0.5, 0.0, 0.5, 0.99})
      {
        EXPECT_FALSE(meets(f * t, 0.0)) << f;
      }
  }
}
