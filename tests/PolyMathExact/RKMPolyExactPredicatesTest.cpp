/*
 * Checks the exact polygon, direction, collinearity and intersection routines against independent
 * references. The references are a brute-force even-odd oracle on small integer lattices, a plain
 * main-axis rule, exact rational collinearity from the space oracle, and intersection points
 * worked out in double. Each random test draws from its own fixed-seed generator and prints that
 * seed with the failing case, so the case can be replayed. Construction results go through the
 * Crosses and Gives helpers, which preset the output to a sentinel so that an output the call did
 * not touch can be detected. Polygon checks place one integer lattice in several modes and
 * offsets, so a single oracle serves all of them.
 */
#include "ExactRefCases.h"
#include "ExactSpaceOracle.h"

#include "RKMPolyConstruction.h"
#include "RKMPolyExactArithmetic.h"
#include "RKMPolyExactPredicates.h"

#include "RKMMathBox.h"
#include "RKMMathPlane.h"
#include "RKMMathPoint.h"
#include "RKMMathPoint2D.h"
#include "RKMMathVector.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using oracle::Str, space::Collinear, space::Q;

namespace
{
using Arith = RKMPolyExactArithmetic;
// Non-finite inputs for the constructions and the main-axis cases; also the starting bounds in
// InBox.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();

// Compares bytes rather than values, so 0.0 and -0.0 differ and a NaN matches only the same bit
// pattern; Gives and the clamp idempotence check need this strictness.
bool SameBits(const RKMMathPoint &a, const RKMMathPoint &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using IPt = RKMMathPoint2D; // small integers, exact in double arithmetic
// Twice the signed area of o, a, b, positive when b is left of the directed line o→a; o=(0,0),
// a=(1,0), b=(0,1) gives 1·1 − 0·0 = 1. Exact for the small lattice coordinates used here.
double Cross(const IPt &o, const IPt &a, const IPt &b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
bool OnSegment(const IPt &a, const IPt &b, const IPt &p)
{
  // Collinear, and (p−a)·(p−b) ≤ 0, which holds only from a to b inclusive: a=(0,0), b=(2,0),
  // p=(1,0) gives −1, while p=(3,0) gives 3. If a equals b, only p equal to a passes.
  return Cross(a, b, p) == 0 && (p.x - a.x) * (p.x - b.x) + (p.y - a.y) * (p.y - b.y) <= 0;
}

// 0 on some closed edge, otherwise the even-odd parity of a rightward ray (+1 inside, -1 outside).
int OracleClass(const std::vector<IPt> &v, const IPt &p)
{
  // Toggled once for each edge the ray from p crosses; an odd count means inside.
  bool inside = false;
  for (size_t i = 0, n = v.size(); i < n; ++i)
  {
    // The last vertex wraps to the first, closing the polygon; a single vertex yields an edge from
    // itself to itself.
    const IPt &a = v[i], &b = v[(i + 1) % n];
    // Boundary points return before any parity update, so a point on an edge never depends on the
    // crossing count.
    if (OnSegment(a, b, p))
      return 0;
    // Half-open straddle test: an endpoint at exactly p.y counts as below, so a vertex shared by
    // two edges is counted once and horizontal edges never count. Ordering the edge bottom to top
    // makes Cross positive exactly when p is left of it, that is, when the rightward ray hits it.
    if ((a.y > p.y) != (b.y > p.y))
      inside ^= Cross(a.y < b.y ? a : b, a.y < b.y ? b : a, p) > 0;
  }
  return inside ? 1 : -1;
}

// The integers as they are, or far from the origin with a tiny step (exact in the adaptive kernel only).
const struct
{
  // Label printed in failure messages.
  const char *name;
  // Arithmetic mode the placement is run in.
  Arith::Mode mode;
  // A lattice value x becomes offset + scale·x. With 2^20 and 2^-30, a value like 2^20 + 13·2^-30
  // needs 51 bits and so fits a double exactly. The placed points are therefore exact images of
  // the lattice, and the positive scale keeps orientation and classification.
  double offset, scale;
} kPlacements[] = {{"gridded", Arith::Gridded, 0.0, 1.0},
                   {"adaptive", Arith::Adaptive, 0.0, 1.0},
                   {"adaptive2", Arith::Adaptive2, 0.0, 1.0},
                   {"adaptive-shifted", Arith::Adaptive, 0x1p20, 0x1p-30}};

// One polygon against the oracle at every point of [lo, hi]², in both vertex orders and every
// placement: the class, the edge reported for boundary points, and the class without an edge.
void CheckPolygonEverywhere(std::vector<IPt> v, int lo, int hi, const std::string &tag)
{
  const int n = static_cast<int>(v.size());
  // The increment reverses v after each pass, so the second pass sees the opposite winding.
  for (int reversed = 0; reversed < 2; ++reversed, std::reverse(v.begin(), v.end()))
    for (const auto &pl : kPlacements)
    {
      // One arithmetic object per placement, built from that placement's mode.
      const Arith arithmetic(pl.mode);
      auto place = [&pl](const IPt &p)
      { return RKMMathPoint2D(pl.offset + pl.scale * p.x, pl.offset + pl.scale * p.y); };
      std::vector<RKMMathPoint2D> placed;
      // Accumulates the tag, placement and original vertices for failure messages.
      std::string where = tag + " " + pl.name + " polygon";
      for (const IPt &q : v)
      {
        placed.push_back(place(q));
        where += " " + Str(q);
      }
      for (int y = lo; y <= hi; ++y)
        for (int x = lo; x <= hi; ++x)
        {
          const IPt p(x, y);
          // −7 is not a valid edge index, so an edge output left untouched on a boundary point
          // fails the range check below.
          int edge = -7;
          // The oracle always sees the unplaced lattice point, while the library sees its placed
          // image.
          const int got = RKMPolyIsInsidePolygon(placed.data(), n, place(p), arithmetic, &edge);
          ASSERT_EQ(got, OracleClass(v, p)) << where << " point " << x << "," << y;
          // For a boundary result the edge must be a real index whose closed segment contains p;
          // when several edges touch p, any one of them is accepted.
          ASSERT_TRUE(got != 0 || (edge >= 0 && edge < n && OnSegment(v[edge], v[(edge + 1) % n], p)))
              << "edge " << edge << ", " << where << " point " << x << "," << y;
          // Passing no edge pointer must not change the class.
          ASSERT_EQ(RKMPolyIsInsidePolygon(placed.data(), n, place(p), arithmetic, nullptr), got) << where;
        }
    }
}

// Returns ±1, ±2 or ±3 for the axis of largest magnitude, signed like that coordinate, and 0 for a
// null vector. Strict comparisons send ties to the earlier axis: (1,1,1) gives 1, and (0,−2,2)
// gives −2. NaN fails every comparison and gives 0.
int ReferenceMainAxis(double x, double y, double z)
{
  const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  if (az > std::max(ax, ay))
    return z > 0 ? 3 : -3;
  if (ay > ax)
    return y > 0 ? 2 : -2;
  return ax > 0 ? (x > 0 ? 1 : -1) : 0;
}

RKMMathVector RandomVector(std::mt19937_64 &rng, double r)
{
  // Each coordinate is uniform in [−r, r).
  std::uniform_real_distribution<double> u(-r, r);
  return RKMMathVector(u(rng), u(rng), u(rng));
}

// p within the bounding box of the corners.
bool InBox(const RKMMathPoint &p, std::initializer_list<RKMMathPoint> corners)
{
  for (int k = 0; k < 3; ++k)
  {
    // Bounds are rebuilt for each axis from the corners.
    double lo = kInf, hi = -kInf;
    for (const RKMMathPoint &c : corners)
      lo = std::min(lo, c[k]), hi = std::max(hi, c[k]);
    // The negated comparison rejects a NaN coordinate as well as one outside the range.
    if (!(p[k] >= lo && p[k] <= hi))
      return false;
  }
  return true;
}

// Its components are exact binary fractions, so bitwise comparison against it is reliable.
const RKMMathPoint kSentinel(7.25, -7.5, 7.75);

// Success, in the boxes of both operands, within 3e-9 of the reference (in double) at unit scale.
template <class... Args>
testing::AssertionResult Crosses(const RKMMathPoint &want, double scale, std::initializer_list<RKMMathPoint> box1,
                                 std::initializer_list<RKMMathPoint> box2, const Args &...args)
{
  RKMMathPoint got = kSentinel;
  // The arguments come before the output, so their count selects the triangle, segment-pair or
  // plane overload.
  const HRESULT hr = RKMPolyConstruction::ConstructIntersection(args..., got);
  // Largest per-axis distance from the reference point.
  const double d = std::max({std::fabs(got.x - want.x), std::fabs(got.y - want.y), std::fabs(got.z - want.z)});
  // The tolerance grows with the case's scale; at scale 2^20 it is about 3e-9·2^20 ≈ 3.1e-3. The
  // point must also lie in both operands' boxes.
  if (hr == S_OK && d <= 3e-9 * scale && InBox(got, box1) && InBox(got, box2))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "HRESULT " << hr << ", " << Str(got) << " is " << d << " from " << Str(want)
                                     << " or out of the boxes";
}

// The construction gives exactly `want` (any failure leaves the sentinel, which no case wants).
template <class... Args> testing::AssertionResult Gives(const RKMMathPoint &want, const Args &...args)
{
  RKMMathPoint out = kSentinel;
  const HRESULT hr = RKMPolyConstruction::ConstructIntersection(args..., out);
  // A wanted sentinel demands E_FAIL with the output untouched; any other want demands S_OK and a
  // bit-identical point.
  if (hr == (SameBits(want, kSentinel) ? E_FAIL : S_OK) && SameBits(out, want))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "HRESULT " << hr << ", got " << Str(out) << ", want " << Str(want);
}
} // namespace

// No vertices: outside. Random vertices on a coarse lattice (edge midpoints on it), every other list sorted
// around a centre (mostly simple), the others self-intersecting, repeated or degenerate (even-odd rule).
TEST(RKMPolyIsInsidePolygon, RandomPolygonsMatchTheOracle)
{
  const Arith g;
  const RKMMathPoint2D t[] = {{0, 0}, {2, 0}, {1, 1}}, m(1, 0.5);
  int edge = -7;
  // A zero or negative count and a null vertex array must all report outside. The final call shows
  // the same triangle and point are otherwise inside, since m=(1,0.5) is interior.
  EXPECT_TRUE(RKMPolyIsInsidePolygon(t, 0, m, g, &edge) == -1 && RKMPolyIsInsidePolygon(t, -3, m, g, &edge) == -1 &&
              RKMPolyIsInsidePolygon(nullptr, 3, m, g, &edge) == -1 && RKMPolyIsInsidePolygon(t, 3, m, g, &edge) == 1);
  std::mt19937_64 rng(0x5eed1001);
  std::uniform_int_distribution<int> coord(0, 6);
  // ASSERT inside the helper only returns from it, so the loop checks for a fatal failure itself.
  for (int iter = 0; iter < 300 && !HasFatalFailure(); ++iter)
  {
    // Odd iterations allow one or two vertices, which make degenerate polygons; even ones have at
    // least three.
    std::vector<IPt> v(std::uniform_int_distribution<int>(iter % 2 ? 1 : 3, 9)(rng));
    // Coordinates are even numbers 0 to 12, so edge midpoints are lattice points and get tested.
    for (IPt &q : v)
      q = IPt{2.0 * coord(rng), 2.0 * coord(rng)}; // braces: x is drawn first
    if (iter % 2 == 0)
    {
      // The fractional centre never equals an even-integer vertex, so every vertex has a defined
      // angle.
      const double cx = 2 * coord(rng) + 0.5, cy = 2 * coord(rng) + 0.25;
      std::sort(v.begin(), v.end(),
                [cx, cy](const IPt &a, const IPt &b)
                { return std::atan2(a.y - cy, a.x - cx) < std::atan2(b.y - cy, b.x - cx); });
    }
    // The range −1 to 13 reaches one step past the vertex lattice, so outside points on every side
    // are tested.
    CheckPolygonEverywhere(v, -1, 13, "seed 0x5eed1001 case " + std::to_string(iter));
  }
}

// Vectors: edge cases; triangles: the main axis of their normal (small integers, many ties and zeros). Projected
// along its own code a triangle turns counter-clockwise; other codes leave the output alone. Along its own code a
// segment advances by at least its extent across, ties to x; a null one has no code; other codes project to 0.
TEST(RKMPolyDirectionCodes, MainAxisOfVectorsTrianglesAndSegments)
{
  // Codes outside ±1 to ±3 must give S_FALSE and leave q as it was.
  for (const int bad : {0, 4, -4, 7, -100})
  {
    RKMMathPoint2D q(-9, -8);
    EXPECT_TRUE(RKMPolyProjectOntoCartesianPlane(bad, RKMMathPoint(1, 2, 3), q) == S_FALSE &&
                q == RKMMathPoint2D(-9, -8));
  }
  // For ProjectOnAxis only ±1 and ±2 are valid codes, so ±3 joins the bad codes.
  for (const int bad : {0, 3, -3, 9})
    EXPECT_EQ(RKMPolyProjectOnAxis(RKMMathPoint2D(3, -5), bad), 0.0) << bad;
  // The smallest double above 1, so z wins over x and y by one ulp.
  const double above = std::nextafter(1.0, 2.0);
  // −0.0 and NaN have no main axis; subnormal components still pick their axis with its sign.
  const std::pair<RKMMathVector, int> cases[] = {
      {{1, 1, above}, 3}, {{-0.0, 0, 0}, 0}, {{kNaN, kNaN, kNaN}, 0}, {{1e-310, 0, 0}, 1}, {{0, 0, -1e-310}, -3}};
  for (const auto &[v, code] : cases)
    EXPECT_EQ(RKMPolyGetMainAxisDirection(v), code) << v.x << " " << v.y << " " << v.z;
  const Arith exact(Arith::Adaptive);
  std::mt19937_64 triangles(0x5eed1004), projected(0x5eed1005), segments(0x5eed1006);
  std::uniform_int_distribution<int> c(-3, 3), c4(-4, 4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < 6000; ++i)
  {
    RKMMathPoint r[3];
    for (auto &p : r)
      p = i % 2 ? RKMMathPoint(u(projected), u(projected), u(projected))
                : RKMMathPoint(c4(projected), c4(projected), c4(projected));
    const int code = RKMPolyGetMainTriangleDirection(r[0], r[1], r[2]);
    RKMMathPoint2D q[3];
    // Projection is attempted only for a nonzero code; the exact orientation of the projected
    // triangle must then be +1.
    for (int k = 0; code != 0 && k < 3; ++k)
      ASSERT_EQ(RKMPolyProjectOntoCartesianPlane(code, r[k], q[k]), S_OK);
    ASSERT_TRUE(code == 0 || exact.Orientation2D(q[0], q[1], q[2]) == 1)
        << "seed 0x5eed1005 case " << i << " code " << code << " " << Str(r[0]) << Str(r[1]) << Str(r[2]);
    // Only the first 3000 cases also check triangles against the reference and check segment
    // codes.
    if (i >= 3000)
      continue;
    RKMMathPoint t[3];
    for (auto &p : t)
      for (int k = 0; k < 3; ++k)
        p[k] = c(triangles);
    // With coordinates in [−3, 3] the cross product is computed exactly in double.
    const RKMMathVector n = (t[1] - t[0]) ^ (t[2] - t[0]);
    ASSERT_EQ(RKMPolyGetMainTriangleDirection(t[0], t[1], t[2]), ReferenceMainAxis(n.x, n.y, n.z))
        << "seed 0x5eed1004 case " << i;
    const RKMMathPoint2D a(c(segments), c(segments)), b(c(segments), c(segments));
    const int seg = RKMPolyGetMainSegmentDirection(a, b);
    const double along = RKMPolyProjectOnAxis(b, seg) - RKMPolyProjectOnAxis(a, seg);
    const double across = std::abs(seg) == 1 ? std::fabs(b.y - a.y) : std::fabs(b.x - a.x);
    // The test requires along > 0 and along ≥ across, with equality only for codes ±1. For
    // a=(0,0), b=(2,−2), along and across are both 2, so only code 1 passes.
    ASSERT_TRUE(a == b ? seg == 0 : along > 0.0 && along >= across && (along > across || std::abs(seg) == 1))
        << "seed 0x5eed1006 case " << i << " code " << seg;
  }
}

// Gridded: grid points (units of 1/32) collinear or coplanar, maybe nudged by a unit, or uniform. Adaptive:
// doubles collinear up to rounding, or exactly collinear a step of 2^-40 apart, sometimes moved by one ulp.
TEST(RKMPolyExactPredicates, ColinearMatchesExactReference)
{
  const Arith gridded, adaptive(Arith::Adaptive);
  const RKMPolyExactPredicates onGrid(gridded), anywhere(adaptive);
  exactref::Rng rng(0x5eed1007);
  std::mt19937_64 doubles(0x5eed1008);
  std::uniform_real_distribution<double> u(1.25, 1.75), t(0.0, 1.0);
  std::uniform_int_distribution<std::int64_t> step(-(1 << 20), 1 << 20);
  for (int i = 0; i < 20000; ++i)
  {
    exactref::GridPoints k{};
    // One case in four takes nine independent grid coordinates; the others retry SpannedGridPoints
    // until it succeeds.
    bool made = rng.OneIn(4);
    for (int j = 0; made && j < 9; ++j)
      k[j / 3][j % 3] = rng.Int(-exactref::kGridMax, exactref::kGridMax);
    while (!made)
      made = exactref::SpannedGridPoints(rng, 3, 3, rng.OneIn(3) ? 2 : 1, k);
    // Half the cases move one coordinate by one grid unit, which can break or create collinearity.
    if (rng.OneIn(2))
      k[rng.Int(0, 2)][rng.Int(0, 2)] += rng.OneIn(2) ? 1 : -1;
    RKMMathPoint g[3];
    for (int j = 0; j < 9; ++j)
      g[j / 3][j % 3] = k[j / 3][j % 3] / 32.0;
    ASSERT_EQ(onGrid.AreColinear(g[0], g[1], g[2]), Collinear(Q(g[0]), Q(g[1]), Q(g[2])) ? 1 : 0)
        << "seed 0x5eed1007 case " << i << " " << Str(g[0]) << Str(g[1]) << Str(g[2]);
    RKMMathPoint a(u(doubles), u(doubles), u(doubles)), b, c;
    if (i % 2 == 0)
    {
      b = RKMMathPoint(u(doubles), u(doubles), u(doubles));
      const double s = t(doubles);
      // c is a rounded point of segment ab, so it is collinear only up to rounding; the rational
      // reference decides.
      c = RKMMathPoint(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z));
    }
    else
    {
      // Steps are multiples of 2^-40 up to 2^-20. With a in [1.25, 1.75), a + d and b + d stay in
      // [1, 2) on the same 2^-52 grid, so both sums are exact and c − b equals b − a.
      const RKMMathVector d(std::ldexp(double(step(doubles)), -40), std::ldexp(double(step(doubles)), -40),
                            std::ldexp(double(step(doubles)), -40));
      b = a + d;
      c = b + d;
      if (i % 4 == 1)
        c.y = std::nextafter(c.y, 3.0);
    }
    ASSERT_EQ(anywhere.AreColinear(a, b, c), Collinear(Q(a), Q(b), Q(c)) ? 1 : 0)
        << "seed 0x5eed1008 case " << i << " " << Str(a) << Str(b) << Str(c);
  }
}

// Random crossings at scales 2^-10 to 2^20, each kind with its own seed: a segment through a
// triangle, two coplanar segments, and a segment through a plane, also with its ends swapped.
TEST(RKMPolyConstruction, RandomCrossings)
{
  // Each kind has its own stream, so a skipped case of one kind does not shift the other kinds'
  // sequences.
  std::mt19937_64 rngs[3] = {std::mt19937_64(0x5eed2001), std::mt19937_64(0x5eed2003), std::mt19937_64(0x5eed2005)};
  std::uniform_real_distribution<double> w(0.05, 1.0), coef(-1.0, 1.0), len(0.1, 10.0);
  std::uniform_int_distribution<int> scaleExp(-10, 20);
  for (int i = 0; i < 20000; ++i)
    for (int kind = 0; kind < 3; ++kind)
    {
      std::mt19937_64 &rng = rngs[kind];
      const double scale = std::ldexp(1.0, scaleExp(rng));
      if (kind == 0)
      {
        const RKMMathPoint origin = RKMMathPoint(RandomVector(rng, 10 * scale));
        const RKMMathPoint a = origin + RandomVector(rng, scale), b = origin + RandomVector(rng, scale),
                           c = origin + RandomVector(rng, scale);
        const RKMMathVector n = (b - a) ^ (c - a);
        // Near-degenerate triangles are skipped: the normal must be at least 0.05·scale² long.
        if (n.Norm() < 0.05 * scale * scale)
          continue;
        // Weights in [0.05, 1) keep x strictly inside the triangle.
        const double w0 = w(rng), w1 = w(rng), w2 = w(rng), ws = w0 + w1 + w2;
        const RKMMathPoint x((w0 * a.x + w1 * b.x + w2 * c.x) / ws, (w0 * a.y + w1 * b.y + w2 * c.y) / ws,
                             (w0 * a.z + w1 * b.z + w2 * c.z) / ws);
        RKMMathVector v = RandomVector(rng, 1.0);
        // The segment must cross at an angle, with |v·n| ≥ 0.2·|n|.
        if (v.Normalize() != S_OK || std::fabs(v * n) < 0.2 * n.Norm())
          continue;
        const RKMMathPoint p = x + v * (len(rng) * scale), q = x - v * (len(rng) * scale);
        const double d0 = (p - a) * n, d1 = (q - a) * n;
        // The reference point interpolates the signed plane distances: d0 = 2 and d1 = −6 put it a
        // quarter of the way from p to q.
        ASSERT_TRUE(Crosses(p + (q - p) * (d0 / (d0 - d1)), scale, {p, q}, {a, b, c}, p, q, a, b, c))
            << "seed 0x5eed2001 case " << i;
      }
      else if (kind == 1)
      {
        RKMMathVector e1 = RandomVector(rng, 1.0), e2 = RandomVector(rng, 1.0);
        // e1 and e2 must span a plane, not be near-parallel.
        if (e1.Normalize() != S_OK || e2.Normalize() != S_OK || (e1 ^ e2).Norm() < 0.3)
          continue;
        // u and v lie in that plane, so both segments pass through x in one plane, crossing at an
        // angle.
        RKMMathVector u = e1 * coef(rng) + e2 * coef(rng), v = e1 * coef(rng) + e2 * coef(rng);
        if (u.Normalize() != S_OK || v.Normalize() != S_OK || (u ^ v).Norm() < 0.2)
          continue;
        const RKMMathPoint x = RKMMathPoint(RandomVector(rng, 10 * scale));
        const RKMMathPoint p0 = x - u * (len(rng) * scale), p1 = x + u * (len(rng) * scale);
        const RKMMathPoint q0 = x - v * (len(rng) * scale), q1 = x + v * (len(rng) * scale);
        // The point of line q0q1 closest to line p0p1.
        const RKMMathVector d0 = p1 - p0, d1 = q1 - q0, r = q0 - p0;
        const double aa = d0 * d0, bb = d0 * d1, cc = d1 * d1, dd = d0 * r, ee = d1 * r;
        // The parameter along q0q1 of the point closest to line p0p1, from the two normal
        // equations; since the lines meet, that point is the crossing.
        ASSERT_TRUE(
            Crosses(q0 + d1 * ((bb * dd - aa * ee) / (aa * cc - bb * bb)), scale, {p0, p1}, {q0, q1}, p0, p1, q0, q1))
            << "seed 0x5eed2003 case " << i;
      }
      else
      {
        const RKMMathVector u = RandomVector(rng, 1.0), v = RandomVector(rng, 1.0), n = u ^ v;
        if (n.Norm() < 0.1)
          continue;
        const RKMMathPoint o = RKMMathPoint(RandomVector(rng, 10 * scale));
        const RKMMathPlane plane(o, u, v);
        RKMMathVector dir = RandomVector(rng, 1.0);
        if (dir.Normalize() != S_OK || std::fabs(dir * n) < 0.2 * n.Norm())
          continue;
        const RKMMathPoint x = o + u * (coef(rng) * scale) + v * (coef(rng) * scale);
        const RKMMathPoint p = x + dir * (len(rng) * scale), q = x - dir * (len(rng) * scale);
        const double d0 = (p - o) * n, d1 = (q - o) * n;
        // The direct call's point is kept, so the swapped call must reproduce it bit for bit. If
        // the direct call fails, pq stays the sentinel and the swapped call must fail too.
        RKMMathPoint pq = kSentinel;
        RKMPolyConstruction::ConstructIntersection(p, q, plane, pq);
        // A plane has no box, so the segment's box is used for both checks.
        ASSERT_TRUE(Crosses(p + (q - p) * (d0 / (d0 - d1)), scale, {p, q}, {p, q}, p, q, plane))
            << "seed 0x5eed2005 case " << i;
        ASSERT_TRUE(Gives(pq, q, p, plane)) << "seed 0x5eed2005 case " << i << ", the other way round";
      }
    }
}

// An end exactly on the plane (or the other segment), in either order, comes back unchanged; dyadic
// combinations of the vertices and axis-aligned planes keep the distances exactly 0.
TEST(RKMPolyConstruction, EndOnThePlaneComesBackExactly)
{
  std::mt19937_64 triangles(0x5eed2002), segments(0x5eed2004), planes(0x5eed2006);
  std::uniform_int_distribution<int> c(-50, 50);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  const RKMMathVector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 5000; ++i)
  {
    const RKMMathPoint a(c(triangles), c(triangles), c(triangles)), b(c(triangles), c(triangles), c(triangles)),
        cc(c(triangles), c(triangles), c(triangles));
    const RKMMathVector n = (b - a) ^ (cc - a);
    // p is a vertex or (a + b + 2c)/4. With integers up to 50 the quarter is exact, so p lies
    // exactly on the triangle's plane.
    const RKMMathPoint p =
        i % 3 == 0 ? a
                   : RKMMathPoint((a.x + b.x + 2 * cc.x) / 4, (a.y + b.y + 2 * cc.y) / 4, (a.z + b.z + 2 * cc.z) / 4);
    // A degenerate triangle gets q = p, and the case is skipped below.
    const RKMMathPoint q = n == RKMMathVector() ? p : p + RKMMathVector(c(triangles), c(triangles), c(triangles));
    // Skipped when the triangle is degenerate or q also lies on the plane, since neither gives a
    // single crossing.
    if (!(n == RKMMathVector()) && (q - a) * n != 0.0)
    {
      ASSERT_TRUE(Gives(p, p, q, a, b, cc)) << "seed 0x5eed2002 case " << i;
    }
    const RKMMathPoint p0(c(segments), c(segments), c(segments)), p1(c(segments), c(segments), c(segments));
    // q0 is the midpoint or the point a quarter of the way from p0 to p1, both exact, so it lies
    // on p0p1.
    const RKMMathPoint q0 = i % 2 ? RKMMathPoint((p0.x + p1.x) / 2, (p0.y + p1.y) / 2, (p0.z + p1.z) / 2)
                                  : RKMMathPoint((3 * p0.x + p1.x) / 4, (3 * p0.y + p1.y) / 4, (3 * p0.z + p1.z) / 4);
    const RKMMathPoint q1 = q0 + RKMMathVector(c(segments), c(segments), c(segments));
    // Parallel or null directions have no single crossing and are skipped.
    if (!(((p1 - p0) ^ (q1 - q0)) == RKMMathVector()))
    {
      ASSERT_TRUE(Gives(q0, p0, p1, q0, q1)) << "seed 0x5eed2004 case " << i;
    }
    if (i >= 3000)
      continue;
    const int k = i % 3;
    const RKMMathPoint o(u(planes), u(planes), u(planes));
    RKMMathPoint e(u(planes), u(planes), u(planes)), f(u(planes), u(planes), u(planes));
    // e shares o's k-th coordinate, so it lies exactly on the axis-aligned plane through o across
    // axis k.
    e[k] = o[k];
    const RKMMathPlane plane(o, axes[(k + 1) % 3], axes[(k + 2) % 3]);
    // Rebuilding the far end as f + (e − f)·1 would round away from e.
    if (f[k] != o[k])
    {
      ASSERT_TRUE(Gives(e, e, f, plane)) << "seed 0x5eed2006 case " << i;
      ASSERT_TRUE(Gives(e, f, e, plane)) << "seed 0x5eed2006 case " << i << ", ends swapped";
    }
  }
}

// No plane, both ends on it, parallel, overlapping or null segments, non-finite input, an overflowing
// fraction: E_FAIL, output alone. A normal whose plain cross product overflows still works.
TEST(RKMPolyConstruction, FailuresLeaveTheOutputAlone)
{
  // The triangle and s, t lie in z = 0, while p and q straddle it at z = −1 and z = 1.
  const RKMMathPoint a(0, 0, 0), b(4, 0, 0), c(0, 4, 0), p(1, 1, -1), q(1, 1, 1), s(1, 1, 0), t(1, -1, 0);
  const RKMMathPlane plane; // z = 0
  for (const double bad : {kNaN, kInf, -kInf})
  {
    // A non-finite value in any coordinate of any operand must fail.
    EXPECT_TRUE(Gives(kSentinel, RKMMathPoint(bad, 1, -1), q, a, b, c)) << bad;
    EXPECT_TRUE(Gives(kSentinel, p, RKMMathPoint(1, 1, bad), a, b, c)) << bad;
    EXPECT_TRUE(Gives(kSentinel, p, q, RKMMathPoint(0, bad, 0), b, c)) << bad;
    EXPECT_TRUE(Gives(kSentinel, a, RKMMathPoint(4, bad, 0), s, t)) << bad;
    EXPECT_TRUE(Gives(kSentinel, a, b, s, RKMMathPoint(bad, -1, 0))) << bad;
    EXPECT_TRUE(Gives(kSentinel, RKMMathPoint(0, 0, bad), q, plane)) << bad;
    EXPECT_TRUE(Gives(kSentinel, RKMMathPoint(bad, 0, -1), q, plane)) << bad;
  }
  // Both ends lie in the triangle's plane.
  EXPECT_TRUE(Gives(kSentinel, s, RKMMathPoint(2, 1, 0), a, b, c));
  // Three collinear vertices span no plane.
  EXPECT_TRUE(Gives(kSentinel, p, q, a, b, RKMMathPoint(8, 0, 0)));
  // Parallel segments, y = 0 and y = 1.
  EXPECT_TRUE(Gives(kSentinel, a, b, RKMMathPoint(0, 1, 0), RKMMathPoint(4, 1, 0)));
  // Overlapping collinear segments.
  EXPECT_TRUE(Gives(kSentinel, a, b, RKMMathPoint(1, 0, 0), RKMMathPoint(3, 0, 0)));
  // The second segment is null.
  EXPECT_TRUE(Gives(kSentinel, a, b, s, s));
  // The first segment is null.
  EXPECT_TRUE(Gives(kSentinel, a, a, s, t));
  // Both ends lie on the plane.
  EXPECT_TRUE(Gives(kSentinel, s, RKMMathPoint(3, -4, 0), plane));
  // A null segment lying on the plane.
  EXPECT_TRUE(Gives(kSentinel, s, s, plane));
  // Parallel spanning vectors define no plane.
  EXPECT_TRUE(Gives(kSentinel, p, q, RKMMathPlane(a, RKMMathVector(1, 0, 0), RKMMathVector(2, 0, 0))));
  // The ends differ by 2·DBL_MAX, which overflows a double, and the call must fail.
  EXPECT_TRUE(Gives(kSentinel, RKMMathPoint(0, 0, -DBL_MAX), RKMMathPoint(0, 0, DBL_MAX), plane));
  const double big = 1e200;
  // The triangle's cross product reaches 16e400 and overflows; the crossing (1e200, 1e200, 0) is
  // still inside the triangle and must come back.
  EXPECT_TRUE(Gives(RKMMathPoint(big, big, 0), RKMMathPoint(big, big, -big), RKMMathPoint(big, big, big), a,
                    RKMMathPoint(4 * big, 0, 0), RKMMathPoint(0, 4 * big, 0)));
}

// Whatever the input, a success carries a finite point and a failure leaves the output alone.
TEST(RKMPolyConstruction, HostileInputsNeverYieldNaNAndClampsHold)
{
  const std::uint64_t seed = 0x5eed2007;
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> pick(0, 15);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  // One of these values is picked half the time, since pick spans 0 to 15 and only 0 to 7 select
  // them.
  const double hostile[] = {kNaN, kInf, -kInf, DBL_MAX, -1e300, 1e160, 1e-300, 0.0};
  auto value = [&](int k) { return k < 8 ? hostile[k] : u(rng); };
  auto point = [&] { return RKMMathPoint(value(pick(rng)), value(pick(rng)), value(pick(rng))); };
  auto finite = [](const RKMMathPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
  int successes = 0;
  for (int i = 0; i < 30000; ++i)
  {
    const RKMMathPoint p = point(), q = point(), a = point(), b = point(), c = point();
    RKMMathPoint out = kSentinel;
    const HRESULT hr =
        i % 3 == 0   ? RKMPolyConstruction::ConstructIntersection(p, q, a, b, c, out)
        : i % 3 == 1 ? RKMPolyConstruction::ConstructIntersection(p, q, a, b, out)
                     : RKMPolyConstruction::ConstructIntersection(p, q, RKMMathPlane(a, b - c, c.AsVector()), out);
    successes += hr == S_OK;
    // Random ends need not cross; only the plane case has a single box to land in.
    ASSERT_TRUE(hr == S_OK ? finite(out) && (!(finite(p) && finite(q) && i % 3 == 2) || InBox(out, {p, q}))
                           : hr == E_FAIL && SameBits(out, kSentinel))
        << "seed " << seed << " case " << i << ": HRESULT " << hr << ", " << Str(out);
  }
  // At least 100 successes, so the success branch is actually exercised.
  EXPECT_GT(successes, 100);
  // Clamping into a box, possibly unbounded on one axis, gives the nearest point and is idempotent.
  std::mt19937_64 boxes(0x5eed2008);
  for (int i = 0; i < 5000; ++i)
  {
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k)
    {
      const double x = u(boxes), y = u(boxes);
      lo[k] = std::min(x, y), hi[k] = std::max(x, y);
    }
    // In one case in ten, axis i % 3 is unbounded below; in another one in ten, above.
    lo[i % 3] = i % 10 == 0 ? -kInf : lo[i % 3];
    hi[i % 3] = i % 10 == 1 ? kInf : hi[i % 3];
    const RKMMathBox box(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    // Points reach 1.5 times the box range, so many start outside.
    const RKMMathPoint p(u(boxes) * 1.5, u(boxes) * 1.5, u(boxes) * 1.5);
    RKMMathPoint r = p, again;
    RKMPolyConstruction::ProjectToBoundingBox(box, r);
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(r[k], std::min(std::max(p[k], lo[k]), hi[k])) << "seed 0x5eed2008 case " << i << " axis " << k;
    // Clamping an already clamped point must not change its bits.
    RKMPolyConstruction::ProjectToBoundingBox(box, again = r);
    ASSERT_TRUE(SameBits(again, r));
  }
}
