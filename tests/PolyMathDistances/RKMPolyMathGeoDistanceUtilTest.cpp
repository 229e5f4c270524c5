#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "DistanceCases.h"
#include "DistanceOracle.h"
#include "RKMMathBox.h"
#include "RKMMathConstants.h"
#include "RKMMathDirection.h"
#include "RKMPolyMathGeoDistanceUtil.h"
#include "RKMPolyMathGeoUtil.h"
#include "RKMPolyPointSegmentDistance.h"
#include "RKMPolyPointTriangleDistance.h"

namespace
{
using U = RKMPolyMathGeoDistanceUtil;
using RKMDistanceCases::Mix;
using RKMDistanceOracle::Kind;
using RKMDistanceOracle::Prim;

constexpr double kEps = std::numeric_limits<double>::epsilon();
/// Every squared distance and every point check holds within kBound·ε·s², s the largest absolute
/// coordinate among the pair, the returned points and FarPoints (a plane counting as its distance to
/// the origin). Measured on the mixes below at 3000 cases each under two seeds: the members that
/// carry no more than rounding stayed under 12·ε·s². Each sweep prints the largest ratio it met.
constexpr double kBound = 32.0;
constexpr int kCasesPerMix = 150;
constexpr double kTolerances[] = {0.0, 1e-20};
constexpr std::uint64_t kSeed = 20240611;

Prim Pt(const RKMMathPoint &p) { return {Kind::Point, {p, p, p}, {}, 0.0}; }
Prim Make(Kind k, const RKMMathPoint *p, const RKMMathVector &n, double c) { return {k, {p[0], p[1], p[2]}, n, c}; }

double MaxAbs(const RKMMathPoint &p) { return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}); }

double Scale(const Prim &x)
{
  if (x.kind == Kind::Plane)
    return std::fabs(x.c) / std::sqrt(x.n.SquareNorm());
  const int used = x.kind == Kind::Point ? 1 : (x.kind == Kind::Triangle ? 3 : 2);
  double s = 0.0;
  for (int i = 0; i < used; ++i)
    s = std::max(s, MaxAbs(x.p[i]));
  return s;
}

std::string Str(const Prim &x)
{
  static const char *names[] = {"point", "segment", "half-line", "line", "triangle", "plane"};
  std::ostringstream o;
  o.precision(17);
  o << names[static_cast<int>(x.kind)];
  if (x.kind == Kind::Plane)
    o << " n (" << x.n.x << ", " << x.n.y << ", " << x.n.z << ") c " << x.c;
  for (int i = 0; x.kind != Kind::Plane && i < 3; ++i)
    o << " (" << x.p[i].x << ", " << x.p[i].y << ", " << x.p[i].z << ")";
  return o.str();
}

using Q3 = std::array<mpq_class, 3>;
Q3 Q(const RKMMathPoint &p) { return {p.x, p.y, p.z}; }
Q3 Q(const RKMMathVector &v) { return {v.x, v.y, v.z}; }
Q3 Sub(const Q3 &a, const Q3 &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Q3 Axpy(const Q3 &a, const mpq_class &t, const Q3 &u) { return {a[0] + t * u[0], a[1] + t * u[1], a[2] + t * u[2]}; }
mpq_class Dot(const Q3 &a, const Q3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double MaxAbs(const Q3 &p)
{
  return std::max({std::fabs(p[0].get_d()), std::fabs(p[1].get_d()), std::fabs(p[2].get_d())});
}

/// How far from the origin the exact closest points of two unbounded pieces lie, when within both
/// pieces: the carriers' closest points, a line's crossing with a plane. Nearly parallel carriers put
/// them far away, where a rounding of the inputs moves the distance: the problem's own sensitivity,
/// which the bound scales with (a correct answer's points are there too). Zero for parallel pairs.
double FarPoints(const Prim &x, const Prim &y)
{
  auto inRange = [](Kind k, const mpq_class &t)
  { return k == Kind::Line || (sgn(t) >= 0 && (k == Kind::Ray || t <= 1)); };
  auto unbounded = [](Kind k) { return k == Kind::Ray || k == Kind::Line; };
  if (!unbounded(x.kind) || y.kind == Kind::Point || y.kind == Kind::Triangle)
    return 0.0;
  const Q3 a0 = Q(x.p[0]), u = Sub(Q(x.p[1]), a0);
  if (y.kind == Kind::Plane)
  {
    const mpq_class nu = Dot(Q(y.n), u);
    const mpq_class t = sgn(nu) == 0 ? mpq_class(-1) : (mpq_class(y.c) - Dot(Q(y.n), a0)) / nu;
    return sgn(nu) != 0 && inRange(x.kind, t) ? MaxAbs(Axpy(a0, t, u)) : 0.0;
  }
  const Q3 b0 = Q(y.p[0]), v = Sub(Q(y.p[1]), b0), w = Sub(b0, a0);
  const mpq_class uu = Dot(u, u), vv = Dot(v, v), uv = Dot(u, v), wu = Dot(w, u), wv = Dot(w, v);
  const mpq_class det = uu * vv - uv * uv;
  if (sgn(det) == 0)
    return 0.0;
  const mpq_class ta = (wu * vv - wv * uv) / det, tb = (wu * uv - wv * uu) / det;
  return inRange(x.kind, ta) && inRange(y.kind, tb) ? std::max(MaxAbs(Axpy(a0, ta, u)), MaxAbs(Axpy(b0, tb, v))) : 0.0;
}

/// Exact squared distance. Pairs the oracle lacks (a segment, half-line or line against a triangle,
/// a triangle against a plane) are composed: 0 when they meet, else the least distance between one
/// primitive and the other's boundary (end points, edges): two disjoint convex sets have a closest
/// pair with a point on a boundary, since two interior closest points could slide together.
double Exact(const Prim &x, const Prim &y)
{
  bool ok = false;
  const double d = RKMDistanceOracle::SquaredDistance(x, y, ok);
  if (ok)
    return d;
  if (RKMDistanceOracle::DoIntersect(x, y, ok))
    return 0.0;
  EXPECT_TRUE(ok) << Str(x) << " / " << Str(y);
  auto boundary = [](const Prim &p)
  {
    std::vector<Prim> b;
    if (p.kind == Kind::Segment || p.kind == Kind::Ray)
      b.push_back(Pt(p.p[0]));
    if (p.kind == Kind::Segment)
      b.push_back(Pt(p.p[1]));
    for (int i = 0; p.kind == Kind::Triangle && i < 3; ++i)
    {
      const RKMMathPoint e[3] = {p.p[i], p.p[(i + 1) % 3], p.p[i]};
      b.push_back(Make(Kind::Segment, e, {}, 0.0));
    }
    return b;
  };
  double best = std::numeric_limits<double>::infinity();
  for (const Prim &bx : boundary(x))
    best = std::min(best, Exact(bx, y));
  for (const Prim &by : boundary(y))
    best = std::min(best, Exact(x, by));
  return best;
}

struct Out
{
  double d2 = -1.0;
  RKMMathPoint pa, pb;
};
struct Entry
{
  const char *name;
  Kind x, y;
  std::function<void(const Prim &, const Prim &, double, Out &)> call;
};

// One entry per member: its name, the kinds of its two primitives and the call, the primitives being x
// and y, the result o (a point–X member leaves o.pa at the point).
#define RKM_FN(CALL)                                                                                                   \
  [](const Prim &x, const Prim &y, double tol, Out &o)                                                                 \
  {                                                                                                                    \
    o.pa = x.p[0];                                                                                                     \
    (void)tol;                                                                                                         \
    CALL;                                                                                                              \
  }
#define RKM_CALL(F, X, Y, ...)                                                                                         \
  {                                                                                                                    \
#F, Kind::X, Kind::Y, RKM_FN(U::F(__VA_ARGS__))                                                                    \
  }
#define RKM_LL x.p[0], x.p[1], y.p[0], y.p[1], o.d2, o.pa, o.pb, tol
#define RKM_LP x.p[0], x.p[1], y.n, y.c, o.d2, o.pa, o.pb, tol
#define RKM_LT x.p[0], x.p[1], y.p, o.d2, o.pa, o.pb, tol, tol

/// The pairs the oracle measures directly.
const std::vector<Entry> kDirect = {
    RKM_CALL(SqDistanceMin_PointLine, Point, Line, x.p[0], y.p[0], y.p[1], o.d2, o.pb, tol),
    RKM_CALL(SqDistanceMin_PointHalfLine, Point, Ray, x.p[0], y.p[0], y.p[1], o.d2, o.pb, tol),
    RKM_CALL(SqDistanceMin_PointSegment, Point, Segment, x.p[0], y.p[0], y.p[1], o.d2, o.pb, tol),
    RKM_CALL(SqDistanceMin_PointTriangle, Point, Triangle, x.p[0], y.p, o.d2, o.pb),
    RKM_CALL(SqDistanceMin_PointPlane, Point, Plane, x.p[0], y.n, y.c, o.d2, o.pb),
    RKM_CALL(SqDistanceMin_LineLine, Line, Line, RKM_LL),
    RKM_CALL(SqDistanceMin_LineLine, Line, Line, x.p[0], x.p[1] - x.p[0], y.p[0], y.p[1] - y.p[0], o.d2, o.pa, o.pb,
             tol),
    RKM_CALL(SqDistanceMin_HalfLineHalfLine, Ray, Ray, RKM_LL),
    RKM_CALL(SqDistanceMin_SegmentSegment, Segment, Segment, RKM_LL),
    RKM_CALL(SqDistanceMin_LineHalfLine, Line, Ray, RKM_LL),
    RKM_CALL(SqDistanceMin_LineSegment, Line, Segment, RKM_LL),
    RKM_CALL(SqDistanceMin_HalfLineSegment, Ray, Segment, RKM_LL),
    RKM_CALL(SqDistanceMin_LinePlane, Line, Plane, RKM_LP),
    RKM_CALL(SqDistanceMin_HalfLinePlane, Ray, Plane, RKM_LP),
    RKM_CALL(SqDistanceMin_SegmentPlane, Segment, Plane, RKM_LP),
    RKM_CALL(SqDistanceMin_PlanePlane, Plane, Plane, x.n, x.c, y.n, y.c, o.d2, o.pa, o.pb, tol),
    RKM_CALL(SqDistanceMin_TriangleTriangle, Triangle, Triangle, x.p, y.p, o.d2, o.pa, o.pb, tol, tol),
};

/// The pairs measured through Exact's composition.
const std::vector<Entry> kComposed = {
    RKM_CALL(SqDistanceMin_SegmentTriangle, Segment, Triangle, RKM_LT),
    RKM_CALL(SqDistanceMin_HalfLineTriangle, Ray, Triangle, RKM_LT),
    RKM_CALL(SqDistanceMin_LineTriangle, Line, Triangle, RKM_LT),
    RKM_CALL(SqDistanceMin_TrianglePlane, Triangle, Plane, x.p, y.n, y.c, o.d2, o.pa, o.pb),
};

/// Whether the pair is parallel by tol, with a margin for rounding: the squared length of y's
/// direction across x's below 4·tol for linear pieces, the squared sine of the angle below 4·tol for
/// planes, |u|² sin²θ against a plane.
bool ParallelByTol(const Prim &x, const Prim &y, double tol)
{
  if (!(tol > 0.0) || x.kind == Kind::Point || x.kind == Kind::Triangle || y.kind == Kind::Triangle)
    return false;
  const RKMMathVector u = x.kind == Kind::Plane ? x.n : x.p[1] - x.p[0];
  const RKMMathVector v = y.kind == Kind::Plane ? y.n : y.p[1] - y.p[0];
  const double cross = (u ^ v).SquareNorm(), uu = u.SquareNorm(), vv = v.SquareNorm();
  if (x.kind == Kind::Plane)
    return cross < 4 * tol * uu * vv;
  if (y.kind == Kind::Plane)
    return (u * v) * (u * v) / vv < 4 * tol;
  return cross < 4 * tol * uu;
}

bool HasNaN(const Out &o)
{
  return std::isnan(o.d2) || std::isnan(o.pa.x) || std::isnan(o.pa.y) || std::isnan(o.pa.z) || std::isnan(o.pb.x) ||
         std::isnan(o.pb.y) || std::isnan(o.pb.z);
}

/// Runs the entry over every mix at both tolerances, up to its first failing case; worst is the
/// largest |error| / (ε·s²).
void Sweep(const Entry &e, double &worst)
{
  for (Mix mix : RKMDistanceCases::kMixes)
  {
    const std::uint64_t seed = kSeed + 97 * static_cast<std::uint64_t>(mix);
    SCOPED_TRACE(std::string(e.name) + ", " + RKMDistanceCases::MixName(mix) + ", seed " + std::to_string(seed));
    RKMDistanceCases::Generator gen(seed);
    for (int i = 0; i < kCasesPerMix; ++i)
    {
      const RKMDistanceCases::Case c = gen.Next(mix);
      const Prim x = Make(e.x, c.a, c.na, c.ca), y = Make(e.y, c.b, c.nb, c.cb);
      const double exact = Exact(x, y), far = FarPoints(x, y);
      for (double tol : kTolerances)
      {
        Out o;
        e.call(x, y, tol, o);
        std::ostringstream what;
        what << "case " << i << " tol " << tol << ": " << Str(x) << " / " << Str(y);
        ASSERT_FALSE(HasNaN(o)) << what.str();
        const double s = std::max({Scale(x), Scale(y), MaxAbs(o.pa), MaxAbs(o.pb), far, 1e-300});
        const double unit = kEps * s * s;
        // Within the tolerance of parallel a member answers as for parallel primitives, which may be
        // far from the exact nearest pair; its points still lie on the primitives.
        const double gap = ParallelByTol(x, y, tol) ? std::max(0.0, exact - o.d2) : std::fabs(o.d2 - exact);
        const double errors[] = {gap, Exact(Pt(o.pa), x), Exact(Pt(o.pb), y),
                                 std::fabs(o.pa.SquareDistanceTo(o.pb) - o.d2)};
        static const char *checks[] = {"d2 against the exact one", "pa off its primitive by²",
                                       "pb off its primitive by²", "|pa - pb|² against d2"};
        bool bad = false;
        for (int k = 0; k < 4; ++k)
        {
          worst = std::max(worst, errors[k] / unit);
          if (!(errors[k] <= kBound * unit))
          {
            bad = true;
            ADD_FAILURE() << what.str() << "\n " << checks[k] << ": " << errors[k] << " > " << kBound * unit << " (d2 "
                          << o.d2 << ", exact " << exact << ")";
          }
        }
        if (bad)
          return;
      }
    }
  }
}

void Report(const char *what, const std::vector<Entry> &entries)
{
  double worst = 0.0;
  for (const Entry &e : entries)
    Sweep(e, worst);
  ::testing::Test::RecordProperty(std::string("worst_error_ratio_") + what, std::to_string(worst));
  std::cout << what << ": largest |error| / (eps s^2) " << worst << " (bound " << kBound << ")\n";
}

TEST(RKMPolyMathGeoDistanceUtil, MinimumAgainstExactOracle) { Report("direct", kDirect); }

TEST(RKMPolyMathGeoDistanceUtil, MinimumAgainstTrianglesAndPlanesComposed) { Report("composed", kComposed); }

/// Exact squared distance from p to the plane of abc; to their line when collinear.
double PlaneDistanceExact(const RKMMathPoint *t, const RKMMathPoint &p)
{
  const Q3 a = Q(t[0]), u = Sub(Q(t[1]), a), v = Sub(Q(t[2]), a);
  const Q3 n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const mpq_class nn = Dot(n, n), h = Dot(n, Sub(Q(p), a));
  const RKMMathPoint line[3] = {t[0], t[0] != t[1] ? t[1] : t[2], t[0]};
  return sgn(nn) == 0 ? Exact(Pt(p), Make(Kind::Line, line, {}, 0.0)) : mpq_class(h * h / nn).get_d();
}

TEST(RKMPolyMathGeoDistanceUtil, QueryObjectsAndGeoUtilAgainstOracle)
{
  for (Mix mix : RKMDistanceCases::kMixes)
  {
    const std::uint64_t seed = kSeed + 7 + static_cast<std::uint64_t>(mix);
    SCOPED_TRACE(std::string(RKMDistanceCases::MixName(mix)) + ", seed " + std::to_string(seed));
    RKMDistanceCases::Generator gen(seed);
    for (int i = 0; i < kCasesPerMix; ++i)
    {
      const RKMDistanceCases::Case c = gen.Next(mix);
      const RKMMathPoint &p = c.a[0], *t = c.b;
      const Prim sy = Make(Kind::Segment, t, {}, 0.0), ty = Make(Kind::Triangle, t, {}, 0.0);
      const double s = std::max(Scale(Pt(p)), Scale(ty)), bound = kBound * kEps * s * s;
      const std::string what = "case " + std::to_string(i) + ": " + Str(Pt(p)) + " / " + Str(ty);

      for (double eps : {0.0, 1e-3})
      {
        RKMPolyPointSegmentDistance::Result r;
        ASSERT_EQ(RKMPolyPointSegmentDistance(eps).Run(p, t[0], t[1], r), S_OK);
        const double len2 = t[0].SquareDistanceTo(t[1]), exact = Exact(Pt(p), sy);
        ASSERT_TRUE(r.t >= 0.0 && r.t <= 1.0) << what;
        EXPECT_EQ(r.degenerate, len2 < eps * eps || len2 == 0.0 ? 1 : 0) << what;
        if (r.degenerate)
        {
          EXPECT_LE(std::fabs(r.squareDistance - p.SquareDistanceTo(t[0])), bound) << what;
          continue;
        }
        const RKMMathPoint q = t[0] + (t[1] - t[0]) * r.t;
        EXPECT_LE(std::fabs(p.SquareDistanceTo(q) - r.squareDistance), eps * eps + bound) << what;
        EXPECT_LE(std::fabs(r.squareDistance - exact), r.location == 0 ? bound : eps * eps + bound) << what;
        if (r.location != 0)
        {
          EXPECT_EQ(r.t, r.location == 1 ? 0.0 : 1.0) << what;
          EXPECT_LE(p.SquareDistanceTo(r.location == 1 ? t[0] : t[1]) - exact, eps * eps + bound) << what;
        }
        else if (eps > 0.0)
        {
          EXPECT_GE(std::min(r.t, 1.0 - r.t) * std::sqrt(len2), eps * (1.0 - 1e-9)) << what;
        }
      }

      for (double snap : {0.0, 1e-6})
      {
        RKMPolyPointTriangleDistance::Result r;
        ASSERT_EQ(RKMPolyPointTriangleDistance(snap, 1e-10).Run(p, t[0], t[1], t[2], r), S_OK) << what;
        const double w[3] = {r.weights[0], r.weights[1], r.weights[2]};
        EXPECT_LE(std::fabs(w[0] + w[1] + w[2] - 1.0), 8 * kEps) << what;
        const RKMMathPoint q(t[0].AsVector() * w[0] + t[1].AsVector() * w[1] + t[2].AsVector() * w[2]);
        const double diam = std::sqrt(
            std::max({t[0].SquareDistanceTo(t[1]), t[1].SquareDistanceTo(t[2]), t[2].SquareDistanceTo(t[0])}));
        const double exact = Exact(Pt(p), ty), moved = 2 * snap * diam;
        const double slack = bound + moved * (2 * std::sqrt(exact) + moved);
        EXPECT_LE(std::fabs(r.squareDistance - exact), slack) << what;
        EXPECT_LE(std::fabs(p.SquareDistanceTo(q) - r.squareDistance), slack) << what;
        // The weights a location counts as zero (below the snap tolerance, up to the rounding of
        // 1 − s − t): none inside, the opposite vertex's on an edge, the other two at a vertex; the
        // others are at least the snap tolerance.
        static const int zeroMask[] = {0, 4, 1, 2, 6, 5, 3};
        ASSERT_LT(r.location, RKMPolyPointTriangleDistance::Result::NotComputed) << what;
        for (int k = 0; k < 3; ++k)
        {
          const bool zero = zeroMask[r.location] & (1 << k);
          EXPECT_TRUE(zero ? std::fabs(w[k]) <= snap + 4 * kEps : w[k] >= snap - 4 * kEps)
              << what << " location " << r.location << " weight " << k << " " << w[k];
        }
      }

      using G = RKMPolyMathGeoUtil;
      const double line = Exact(Pt(p), Make(Kind::Line, t, {}, 0.0)), plane = PlaneDistanceExact(t, p);
      EXPECT_LE(std::fabs(G::ComputeSquareDistance(t[0], t[1], p) - line), bound) << what;
      EXPECT_LE(std::fabs(G::ComputeSquareDistance(t[0], t[1], t[2], p) - plane), bound) << what;
      const RKMMathVector u = c.a[1] - c.a[0], v = t[1] - t[0];
      const bool null = !(u.SquareNorm() > 0.0 && v.SquareNorm() > 0.0);
      const double cosine = G::ComputeCosineOfAngleBetweenVectors(u, v);
      EXPECT_TRUE(cosine >= -1.0 && cosine <= 1.0) << what;
      EXPECT_NEAR(cosine, null ? 1.0 : (u * v) / std::sqrt(u.SquareNorm() * v.SquareNorm()), 1e-12) << what;
      if (!null)
      {
        EXPECT_NEAR(G::ComputeCosineOfAngleBetweenVectors(RKMMathDirection(u), RKMMathDirection(v)), cosine, 1e-12);
        EXPECT_NEAR(G::ComputeCosineOfAngleBetweenVectors(RKMMathDirection(u), v), cosine, 1e-12);
      }
      if (::testing::Test::HasFailure())
        return;
    }
  }
}

TEST(RKMPolyMathGeoDistanceUtil, HandCases)
{
  const RKMMathPoint o(0, 0, 0), x1(1, 0, 0), y1(0, 1, 0), a(0.5, 2, 0), p(1, 2, 3), q(4, 6, 3);
  struct SegSeg
  {
    RKMMathPoint a0, a1, b0, b1;
    double d2;
    RKMMathPoint pa, pb;
  };
  const SegSeg segs[] = {
      {o, x1, y1, {1, 1, 0}, 1.0, o, y1},                // parallel: the first ends on the tie
      {o, x1, {2, 1, 0}, {3, 1, 0}, 2.0, x1, {2, 1, 0}}, // end to end
      {a, a, o, x1, 4.0, a, {0.5, 0, 0}},                // a zero-length first segment is its point a0
      {p, p, q, q, 25.0, p, q},                          // two points
  };
  for (double tol : {1e-10, 0.0})
  {
    SCOPED_TRACE(tol == 0.0 ? "tolerance 0" : "tolerance 1e-10");
    Out r;
    for (const SegSeg &c : segs)
    {
      U::SqDistanceMin_SegmentSegment(c.a0, c.a1, c.b0, c.b1, r.d2, r.pa, r.pb, tol);
      EXPECT_EQ(r.d2, c.d2);
      EXPECT_EQ(r.pa, c.pa);
      EXPECT_EQ(r.pb, c.pb);
    }

    RKMPolyPointSegmentDistance::Result ps;
    RKMPolyPointSegmentDistance(tol == 0.0 ? 0.0 : 0.1).Run({0.05, 1, 0}, o, x1, ps);
    EXPECT_EQ(ps.location, tol == 0.0 ? 0 : 1);
    EXPECT_EQ(ps.t, tol == 0.0 ? 0.05 : 0.0);
    RKMPolyPointSegmentDistance(tol).Run({0.05, 1, 0}, x1, x1, ps);
    EXPECT_EQ(ps.degenerate, 1);
    EXPECT_DOUBLE_EQ(ps.squareDistance, 0.95 * 0.95 + 1.0);

    // A collinear triangle is measured through its edges, by the family and by the query object.
    const RKMMathPoint flat[3] = {o, x1, {2, 0, 0}}, above(0.5, 1, 0);
    U::SqDistanceMin_PointTriangle(above, flat, r.d2, r.pb);
    EXPECT_EQ(r.d2, 1.0);
    EXPECT_EQ(r.pb, RKMMathPoint(0.5, 0, 0));
    RKMPolyPointTriangleDistance::Result pt;
    EXPECT_EQ(RKMPolyPointTriangleDistance(tol, tol).Run(above, flat[0], flat[1], flat[2], pt), S_OK);
    EXPECT_DOUBLE_EQ(pt.squareDistance, 1.0);
    EXPECT_NE(pt.location, RKMPolyPointTriangleDistance::Result::Interior);
    EXPECT_NEAR(pt.weights[1] + 2 * pt.weights[2], 0.5, 1e-15);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(RKMPolyPointTriangleDistance(tol, tol).Run({nan, 0, 0}, o, x1, y1, pt), E_FAIL);
    EXPECT_EQ(pt.location, RKMPolyPointTriangleDistance::Result::NotComputed);

    const RKMMathBox unit(0, 1, 0, 1, 0, 1), empty;
    EXPECT_EQ(U::SqDistanceMax_BoxBox(unit, unit), 3.0);
    EXPECT_EQ(U::SqDistanceMax_BoxBox(unit, empty), -1.0);
    EXPECT_EQ(U::SqDistanceMax_BoxBox(empty, unit), -1.0);
    EXPECT_EQ(U::SqDistanceMax_PointBox(o, empty), -1.0);
    EXPECT_EQ(U::Angle_LineLine(o, {1, 0, 0}, y1, {2, 0, 0}, tol, 0.0), 0.0);
    EXPECT_NEAR(U::Angle_LineLine({-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, tol, 0.0), RKMPI / 2, 1e-15);
    EXPECT_EQ(RKMPolyMathGeoUtil::ComputeCosineOfAngleBetweenVectors(RKMMathVector(), RKMMathVector(1, 2, 3)), 1.0);
    EXPECT_EQ(RKMPolyMathGeoUtil::ComputeCosineOfAngleBetweenVectors(RKMMathVector(1, 2, 3), RKMMathVector()), 1.0);

    const RKMMathPoint t1[3] = {o, {2, 0, 0}, {0, 2, 0}}, t2[3] = {{0.5, 0.5, -1}, {0.5, 0.5, 1}, {1.5, 0.25, 0.5}};
    U::SqDistanceMin_SegmentTriangle(t2[0], t2[1], t1, r.d2, r.pa, r.pb, tol, tol);
    EXPECT_EQ(r.d2, 0.0);
    EXPECT_EQ(r.pa, RKMMathPoint(0.5, 0.5, 0));
    U::SqDistanceMin_TriangleTriangle(t1, t2, r.d2, r.pa, r.pb, tol, tol);
    EXPECT_EQ(r.d2, 0.0);
    EXPECT_FALSE(HasNaN(r));
  }

  // Half-lines 1e-8 off antiparallel are not parallel at tolerance 0 (their cross product is not
  // zero): the nearest pair is a0 against the second, closer than b0 against the first.
  Out r;
  const double dy = 1.0 - (1.0 - 1e-8);
  U::SqDistanceMin_HalfLineHalfLine(o, x1, {1, 1, 0}, {0, 1 - 1e-8, 0}, r.d2, r.pa, r.pb, 0.0);
  EXPECT_NEAR(r.d2, (1 - dy) * (1 - dy) / (1 + dy * dy), 4 * kEps);
  // tol bounds the squared length of the second direction across the first (|v|² sin²θ): pieces 1e-5
  // long, 1e-6 rad off parallel, are parallel at 1e-20 and answer with a parallel pair; at 0 their lines
  // meet.
  U::SqDistanceMin_LineLine(o, RKMMathPoint(1e-5, 0, 0), y1, RKMMathPoint(1e-5, 1 - 1e-11, 0), r.d2, r.pa, r.pb, 1e-20);
  EXPECT_EQ(r.d2, 1.0);
  U::SqDistanceMin_LineLine(o, RKMMathPoint(1e-5, 0, 0), y1, RKMMathPoint(1e-5, 1 - 1e-11, 0), r.d2, r.pa, r.pb, 0.0);
  EXPECT_LE(r.d2, 1e-12);
  U::SqDistanceMin_LinePlane({0, 0, 1}, {1e-5, 0, 1 + 1e-11}, {0, 0, 1}, 0.0, r.d2, r.pa, r.pb, 0.0);
  EXPECT_EQ(r.d2, 0.0);
  // Planes 1e-5 off parallel meet on a line at x = 1e5: the point returned lies on both.
  U::SqDistanceMin_PlanePlane({0, 0, 1}, 1e5, {1e-5, 0, 1}, 1e5 + 1, r.d2, r.pa, r.pb, 0.0);
  EXPECT_EQ(r.d2, 0.0);
  EXPECT_NEAR(r.pa.z, 1e5, 1e-6);
  EXPECT_NEAR(1e-5 * r.pa.x + r.pa.z, 1e5 + 1, 1e-6);
}

// Scaling every input by a power of two scales the answer by its square: far beyond the range where
// products of four coordinates stay finite or normal, the members scale first and lose nothing.
TEST(RKMPolyMathGeoDistanceUtil, HugeAndTinyCoordinatesScaleTheAnswer)
{
  for (int k : {-450, -300, 300, 450})
    for (int i = 0; i < 100; ++i)
    {
      const std::uint64_t seed = kSeed + 5000 + i;
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", scale 2^" << k);
      const RKMDistanceCases::Case c = RKMDistanceCases::Generator(seed).Next(i % 2 ? Mix::General : Mix::Crossing);
      RKMMathPoint a[3], b[3];
      for (int j = 0; j < 3; ++j)
      {
        a[j] = RKMMathPoint(c.a[j].AsVector() * std::ldexp(1.0, k));
        b[j] = RKMMathPoint(c.b[j].AsVector() * std::ldexp(1.0, k));
      }
      const auto same = [&](double base, double scaled) {
        EXPECT_FALSE(std::isnan(scaled));
        EXPECT_NEAR(std::ldexp(scaled, -2 * k), base, 1e-12 * (base + Scale(Make(Kind::Triangle, c.a, {}, 0.0))));
      };
      Out r0, r1;
      U::SqDistanceMin_TriangleTriangle(c.a, c.b, r0.d2, r0.pa, r0.pb, 0.0, 0.0);
      U::SqDistanceMin_TriangleTriangle(a, b, r1.d2, r1.pa, r1.pb, 0.0, 0.0);
      same(r0.d2, r1.d2);
      U::SqDistanceMin_SegmentTriangle(c.a[0], c.a[1], c.b, r0.d2, r0.pa, r0.pb, 0.0, 0.0);
      U::SqDistanceMin_SegmentTriangle(a[0], a[1], b, r1.d2, r1.pa, r1.pb, 0.0, 0.0);
      same(r0.d2, r1.d2);
      U::SqDistanceMin_SegmentSegment(c.a[0], c.a[1], c.b[0], c.b[1], r0.d2, r0.pa, r0.pb, 0.0);
      U::SqDistanceMin_SegmentSegment(a[0], a[1], b[0], b[1], r1.d2, r1.pa, r1.pb, 0.0);
      same(r0.d2, r1.d2);
      EXPECT_FALSE(HasNaN(r1));
      U::SqDistanceMin_PointTriangle(c.a[2], c.b, r0.d2, r0.pb);
      U::SqDistanceMin_PointTriangle(a[2], b, r1.d2, r1.pb);
      same(r0.d2, r1.d2);
      U::SqDistanceMin_PointPlane(c.a[2], c.nb, c.cb, r0.d2, r0.pb);
      U::SqDistanceMin_PointPlane(a[2], c.nb, std::ldexp(c.cb, k), r1.d2, r1.pb);
      same(r0.d2, r1.d2);
    }
}
} // namespace
