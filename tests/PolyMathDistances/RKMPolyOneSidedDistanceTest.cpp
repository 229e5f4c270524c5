// Maximum and one-sided maximum distances against dense sampling: no sampled point of Y (in X's
// normal zone, for the one-sided family) is farther than the answer, and the answer is realised by a
// point of Y and its foot on X.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "DistanceCases.h"
#include "RKMMathBox.h"
#include "RKMPolyMathGeoDistanceUtil.h"

namespace
{
using U = RKMPolyMathGeoDistanceUtil;
using RKMDistanceCases::Case;
using RKMDistanceCases::Mix;

// Seeds drawn per mix, so the first test runs 4 × 300 = 1200 generated cases and the second 300.
constexpr int kCases = 300;
// Grid resolution: a segment yields 13 samples (s = 0, 1/12, …, 1) and a triangle 13 + 12 + … + 1
// = 91, vertices and edges included.
constexpr int kSteps = 12;

/// Points of a point (n = 1), segment (2) or triangle (3), on a barycentric grid.
std::vector<RKMMathPoint> Samples(const RKMMathPoint *p, int n)
{
  std::vector<RKMMathPoint> out;
  for (int i = 0; i <= kSteps; ++i)
    for (int j = 0; j <= (n == 3 ? kSteps - i : 0); ++j)
    {
      // A point returns on the very first pass, so it always yields exactly one sample whatever
      // kSteps is.
      if (n == 1)
        return {p[0]};
      // For n = 2 the inner loop runs only j = 0, so t is unused; for n = 3, j ≤ kSteps − i keeps
      // s + t ≤ 1, e.g. i = 4, j = 8 gives s = 1/3, t = 2/3, a point on edge p1p2.
      const double s = double(i) / kSteps, t = double(j) / kSteps;
      out.push_back(n == 2 ? p[0] + (p[1] - p[0]) * s : p[0] + (p[1] - p[0]) * s + (p[2] - p[0]) * t);
    }
  return out;
}

/// X of the one-sided family: whether y lies in its normal zone, and its squared distance there.
struct Zone
{
  // Returns whether y lies in X's zone and writes y's squared distance to X into the
  // out-parameter; every zone built here writes that distance even when it returns false.
  std::function<bool(const RKMMathPoint &, double &)> measure;
};

// The zone is the set of points whose projection parameter s on the line a0 + u s lies in [lo,
// hi]; d2 is measured to the whole line. Example: a0 = (0,0,0), a1 = (2,0,0), y = (1,3,0) gives s
// = 2/4 = 0.5, foot (1,0,0), d2 = 9, inside for lo = 0, hi = 1. u * u must be nonzero, which the
// caller ensures before building one.
Zone LinearZone(const RKMMathPoint &a0, const RKMMathPoint &a1, double lo, double hi)
{
  return {[=](const RKMMathPoint &y, double &d2) {
    const RKMMathVector u = a1 - a0;
    const double s = ((y - a0) * u) / (u * u);
    d2 = (y - (a0 + u * s)).SquareNorm();
    return s >= lo && s <= hi;
  }};
}

Zone TriangleZone(const RKMMathPoint *t)
{
  // Copying the vertices makes [=] capture the three points themselves rather than the pointer t.
  const RKMMathPoint a = t[0], b = t[1], c = t[2];
  return {[=](const RKMMathPoint &y, double &d2) {
    // The zone is the prism over the triangle: d2 is the squared distance to its plane, delta² /
    // |n|², and y is inside when it is on the interior side of all three edges, a value of 0
    // counting as inside so edges and vertices belong to the zone.
    const RKMMathVector n = (b - a) ^ (c - a);
    const double delta = (y - a) * n;
    d2 = delta * delta / (n * n);
    return ((b - a) ^ (y - a)) * n >= 0 && ((c - b) ^ (y - b)) * n >= 0 && ((a - c) ^ (y - c)) * n >= 0;
  }};
}

// Largest absolute coordinate over both cases' three points; squared distances grow with its
// square, so the tolerances below are scaled by Scale² (coordinates up to 100 give a slack of 1e-9
// · 1e4 = 1e-5). All-zero coordinates give 0, making the comparisons exact.
double Scale(const Case &k)
{
  double m = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m = std::max({m, std::fabs(k.a[i][j]), std::fabs(k.b[i][j])});
  return m;
}

/// Checks one answer: sampled points of Y in the zone are no farther (beyond the slack), and a found
/// answer is realised by pb on Y at its foot pa.
void CheckOneSided(const char *what, const Zone &zone, const RKMMathPoint *y, int n, unsigned char found, double d2,
                   const RKMMathPoint &pa, const RKMMathPoint &pb, double slack)
{
  SCOPED_TRACE(what);
  // −1 marks "no sample in the zone"; any in-zone sample, having a squared distance ≥ 0, replaces
  // it.
  double farthest = -1.0;
  for (const RKMMathPoint &s : Samples(y, n))
  {
    double d;
    if (zone.measure(s, d))
      farthest = std::max(farthest, d);
  }
  // When nothing is found, d2 must be −1 and no sample may fall in the zone; a zone too thin for
  // the 13 or 91 samples to reach passes unnoticed.
  if (!found)
  {
    EXPECT_EQ(d2, -1.0);
    EXPECT_EQ(farthest, -1.0) << "a sampled point lies in the zone";
    return;
  }
  // The answer must be at least as far as every in-zone sample and must be realised exactly by the
  // returned pair.
  EXPECT_LE(farthest, d2 + slack);
  EXPECT_NEAR((pa - pb).SquareNorm(), d2, slack);
  double onY, onX;
  RKMMathPoint q;
  // Distance from pb to Y itself: direct for a point, otherwise through the utility's
  // minimum-distance functions, whose closest point q is not used.
  if (n == 1)
    onY = (pb - y[0]).SquareNorm();
  else if (n == 2)
    U::SqDistanceMin_PointSegment(pb, y[0], y[1], onY, q, 0.0);
  else
    U::SqDistanceMin_PointTriangle(pb, y, onY, q);
  EXPECT_LE(onY, slack) << "pb is not on Y";
  // The zone flag is ignored here; only pb's measured distance to X, to X's line, plane or point,
  // must equal d2, the same value |pa − pb|² was held to above.
  zone.measure(pb, onX);
  EXPECT_NEAR(onX, d2, slack) << "pa is not pb's foot";
}
}

TEST(RKMPolyOneSidedDistance, NoSampledPointOfTheZoneIsFarther)
{
  const Mix mixes[] = {Mix::General, Mix::NearParallel, Mix::Crossing, Mix::Degenerate};
  for (Mix mix : mixes)
    for (int i = 0; i < kCases; ++i)
    {
      // The same seeds are reused for every mix, and the trace prints seed and mix so a failure
      // can be regenerated.
      const std::uint64_t seed = 7000 + i;
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << RKMDistanceCases::MixName(mix));
      RKMDistanceCases::Generator gen(seed);
      const Case k = gen.Next(mix);
      const double slack = 1e-9 * Scale(k) * Scale(k);
      const RKMMathPoint *a = k.a, *b = k.b;
      // A repeated first vertex would make LinearZone divide by u * u = 0, so the whole segment,
      // half-line and line family is skipped then.
      const bool usableX = (a[1] - a[0]).SquareNorm() > 0.0;
      double d2;
      RKMMathPoint pa, pb;
      unsigned char f;
      if (usableX)
      {
        f = U::SqDistanceMax1To2_SegmentSegment(a[0], a[1], b[0], b[1], d2, pa, pb, 0.0);
        // Bounds 0..1 give the segment, 0..1e300 the half-line from a[0] through a[1], and ±1e300
        // the full line, leaving s unbounded in practice.
        CheckOneSided("segment-segment", LinearZone(a[0], a[1], 0, 1), b, 2, f, d2, pa, pb, slack);
        f = U::SqDistanceMax1To2_HalfLineSegment(a[0], a[1], b[0], b[1], d2, pa, pb, 0.0);
        CheckOneSided("half-line-segment", LinearZone(a[0], a[1], 0, 1e300), b, 2, f, d2, pa, pb, slack);
        f = U::SqDistanceMax1To2_LineSegment(a[0], a[1], b[0], b[1], d2, pa, pb, 0.0);
        CheckOneSided("line-segment", LinearZone(a[0], a[1], -1e300, 1e300), b, 2, f, d2, pa, pb, slack);
        f = U::SqDistanceMax1To2_SegmentTriangle(a[0], a[1], b, d2, pa, pb, 0.0);
        CheckOneSided("segment-triangle", LinearZone(a[0], a[1], 0, 1), b, 3, f, d2, pa, pb, slack);
        f = U::SqDistanceMax1To2_HalfLineTriangle(a[0], a[1], b, d2, pa, pb, 0.0);
        CheckOneSided("half-line-triangle", LinearZone(a[0], a[1], 0, 1e300), b, 3, f, d2, pa, pb, slack);
        f = U::SqDistanceMax1To2_LineTriangle(a[0], a[1], b, d2, pa, pb, 0.0);
        CheckOneSided("line-triangle", LinearZone(a[0], a[1], -1e300, 1e300), b, 3, f, d2, pa, pb, slack);
        f = U::SqDistanceMax1To2_SegmentPoint(a[0], a[1], b[0], d2, pa, 0.0);
        // The point variants return no point on Y, so b[0] itself stands in as pb.
        CheckOneSided("segment-point", LinearZone(a[0], a[1], 0, 1), b, 1, f, d2, pa, b[0], slack);
        f = U::SqDistanceMax1To2_HalfLinePoint(a[0], a[1], b[0], d2, pa, 0.0);
        CheckOneSided("half-line-point", LinearZone(a[0], a[1], 0, 1e300), b, 1, f, d2, pa, b[0], slack);
      }
      const RKMMathVector n = (a[1] - a[0]) ^ (a[2] - a[0]);
      // Since |ab × ac|² = |ab|²|ac|² sin²θ, this keeps triangles whose angle at a has sin θ >
      // 1e-3; a zero-length edge makes both sides 0 and is skipped, so TriangleZone's n is never
      // zero.
      if (n.SquareNorm() > 1e-6 * (a[1] - a[0]).SquareNorm() * (a[2] - a[0]).SquareNorm())
      {
        f = U::SqDistanceMax1To2_TriangleTriangle(a, b, d2, pa, pb, 0.0, 0.0, 0.0);
        CheckOneSided("triangle-triangle", TriangleZone(a), b, 3, f, d2, pa, pb, slack);
        f = U::SqDistanceMax1To2_TriangleSegment(a, b[0], b[1], d2, pa, pb, 0.0, 0.0, 0.0);
        CheckOneSided("triangle-segment", TriangleZone(a), b, 2, f, d2, pa, pb, slack);
        f = U::SqDistanceMax1To2_TrianglePoint(a, b[0], d2, pa);
        CheckOneSided("triangle-point", TriangleZone(a), b, 1, f, d2, pa, b[0], slack);
      }
      // X is the plane p · na = ca; every point is in its zone and its squared distance is (p · na
      // − ca)² / |na|².
      const Zone plane{[&](const RKMMathPoint &y, double &d) {
        const double delta = y.AsVector() * k.na - k.ca;
        d = delta * delta / (k.na * k.na);
        return true;
      }};
      U::SqDistanceMax1To2_PlaneTriangle(k.na, k.ca, b, d2, pa, pb);
      // The plane functions' return value is not read, so found is passed as 1 and d2 is always
      // checked as an answer.
      CheckOneSided("plane-triangle", plane, b, 3, 1, d2, pa, pb, slack);
      U::SqDistanceMax1To2_PlaneSegment(k.na, k.ca, b[0], b[1], d2, pa, pb);
      CheckOneSided("plane-segment", plane, b, 2, 1, d2, pa, pb, slack);
      // X is the single point a[0], whose zone is all of space, so pa is a[0] itself.
      const Zone point{[&](const RKMMathPoint &y, double &d) {
        d = (y - a[0]).SquareNorm();
        return true;
      }};
      f = U::SqDistanceMax1To2_PointTriangle(a[0], b, d2, pb);
      CheckOneSided("point-triangle", point, b, 3, f, d2, a[0], pb, slack);
      f = U::SqDistanceMax1To2_PointSegment(a[0], b[0], b[1], d2, pb);
      CheckOneSided("point-segment", point, b, 2, f, d2, a[0], pb, slack);
    }
}

TEST(RKMPolyOneSidedDistance, MaximaAreVertexPairsNoSampleExceeds)
{
  for (int i = 0; i < kCases; ++i)
  {
    const std::uint64_t seed = 9000 + i;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RKMDistanceCases::Generator gen(seed);
    // Odd i draw general cases and even i degenerate ones.
    const Case k = gen.Next(i % 2 ? Mix::General : Mix::Degenerate);
    const double slack = 1e-12 * Scale(k) * Scale(k);
    const auto check = [&](int na, int nb, double d2, const RKMMathPoint &pa, const RKMMathPoint &pb) {
      // Exact equality: d2 must be computed from the very pair returned, not merely close to it.
      EXPECT_EQ((pa - pb).SquareNorm(), d2);
      // std::count needs pa and pb to equal a vertex exactly, since a maximum between these shapes
      // is checked as a vertex pair.
      EXPECT_TRUE(std::count(k.a, k.a + na, pa) > 0 && std::count(k.b, k.b + nb, pb) > 0) << "not vertices";
      // Every pair of samples, e.g. 91 × 91 = 8281 comparisons for two triangles.
      for (const RKMMathPoint &x : Samples(k.a, na))
        for (const RKMMathPoint &y : Samples(k.b, nb))
          EXPECT_LE((x - y).SquareNorm(), d2 + slack);
    };
    double d2;
    RKMMathPoint pa, pb;
    U::SqDistanceMax_TriangleTriangle(k.a, k.b, d2, pa, pb);
    check(3, 3, d2, pa, pb);
    U::SqDistanceMax_SegmentTriangle(k.a[0], k.a[1], k.b, d2, pa, pb);
    check(2, 3, d2, pa, pb);
    U::SqDistanceMax_SegmentSegment(k.a[0], k.a[1], k.b[0], k.b[1], d2, pa, pb);
    check(2, 2, d2, pa, pb);
    U::SqDistanceMax_PointTriangle(k.a[0], k.b, d2, pb);
    check(1, 3, d2, k.a[0], pb);
    U::SqDistanceMax_PointSegment(k.a[0], k.b[0], k.b[1], d2, pb);
    check(1, 2, d2, k.a[0], pb);
    const RKMMathBox b1(k.a[0], k.a[1]), b2(k.b[0], k.b[1]);
    double corners = 0.0;
    for (int c1 = 0; c1 < 8; ++c1)
      for (int c2 = 0; c2 < 8; ++c2)
      {
        // Bit 0 picks high x, bit 1 high y, bit 2 high z, so c = 5 gives (high x, low y, high z).
        const auto corner = [](const RKMMathBox &b, int c) {
          return RKMMathPoint(c & 1 ? b.GetHigh().x : b.GetLow().x, c & 2 ? b.GetHigh().y : b.GetLow().y,
                              c & 4 ? b.GetHigh().z : b.GetLow().z);
        };
        corners = std::max(corners, (corner(b1, c1) - corner(b2, c2)).SquareNorm());
        // The point-box check depends only on c2, so running it for c1 = 0 alone covers b2's 8
        // corners once each.
        if (c1 == 0)
        {
          // No slack here: PointBox must be at least the exact squared distance from k.a[2] to
          // every corner of b2.
          EXPECT_LE((k.a[2] - corner(b2, c2)).SquareNorm(), U::SqDistanceMax_PointBox(k.a[2], b2));
        }
      }
    EXPECT_NEAR(U::SqDistanceMax_BoxBox(b1, b2), corners, slack);
  }
  // A default-constructed box must make both maximum functions return −1, the same "nothing" value
  // as the one-sided d2.
  EXPECT_EQ(U::SqDistanceMax_BoxBox(RKMMathBox(), RKMMathBox(0, 1, 0, 1, 0, 1)), -1.0);
  EXPECT_EQ(U::SqDistanceMax_PointBox(RKMMathPoint(), RKMMathBox()), -1.0);
}

TEST(RKMPolyOneSidedDistance, EmptyZonesAndDegenerateSidesFindNothing)
{
  double d2 = 0.0;
  RKMMathPoint pa, pb;
  const RKMMathPoint o(0, 0, 0), x(1, 0, 0);
  // X runs along the x-axis for s in [0, 1]; Y projects to s = 2..3, entirely outside the zone, so
  // nothing is found.
  EXPECT_EQ(U::SqDistanceMax1To2_SegmentSegment(o, x, {2, 1, 0}, {3, 1, 0}, d2, pa, pb, 0.0), 0);
  EXPECT_EQ(d2, -1.0);
  // A repeated first vertex leaves X with no zone at all.
  EXPECT_EQ(U::SqDistanceMax1To2_SegmentSegment(o, o, {0, 1, 0}, {1, 1, 0}, d2, pa, pb, 0.0), 0);
  EXPECT_EQ(d2, -1.0);
  // Perpendicular second segment: its admissible part is the whole of it, the upper end wins ties.
  EXPECT_EQ(U::SqDistanceMax1To2_SegmentSegment(o, x, {0.5, -1, 0}, {0.5, 1, 0}, d2, pa, pb, 0.0), 1);
  // Both ends project to s = 0.5 at squared distance 1 from the axis, so either end realises the
  // maximum.
  EXPECT_EQ(d2, 1.0);
  EXPECT_EQ(pb, RKMMathPoint(0.5, 1, 0));
  const RKMMathPoint flat[3] = {o, x, {2, 0, 0}};
  // Collinear vertices give a zero normal, so the triangle has no zone for the point.
  EXPECT_EQ(U::SqDistanceMax1To2_TrianglePoint(flat, {0.5, 1, 0}, d2, pa), 0);
  EXPECT_EQ(d2, -1.0);
  // A zero plane normal must give d2 = −1 even though the plane functions report nothing through a
  // return value.
  U::SqDistanceMax1To2_PlaneSegment(RKMMathVector(), 1.0, o, x, d2, pa, pb);
  EXPECT_EQ(d2, -1.0);
}
