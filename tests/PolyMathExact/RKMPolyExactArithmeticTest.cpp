/*
 * Checks a coordinate grid set up from a maximum coordinate M: the bound P is the smallest power
 * of two at or above M and the precision ε is P / 2^23, and Normalize and Grid snap values to the
 * nearest multiple of 2ε, ties to even, while values beyond ±P become RKMMathInfinite as a float.
 * Snapping is compared with ReferenceSnap on random floats biased toward grid ties, across
 * gridded, adaptive and unknown modes. Scalar, point and lexicographic comparisons are checked
 * with NaN inputs. The normalize utilities then snap boxes and point arrays, creating an
 * arithmetic when given null or reconfiguring the one they are given, and must leave boxes, points
 * and arithmetics untouched when they refuse.
 */
#include "ExactRefCases.h"

#include "RKMPolyExactArithmetic.h"
#include "RKMPolyMathGeoUtil.h"
#include "RKMPolyNormalizeUtils.h"

#include "RKMMathBox.h"
#include "RKMMathBox2D.h"
#include "RKMMathConstants.h"
#include "RKMMathPoint.h"
#include "RKMMathPoint2D.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

using exactref::Hex;

namespace
{
using Arith = RKMPolyExactArithmetic;
using Mode = RKMPolyExactArithmetic::Mode;
using NU = RKMPolyNormalizeUtils;
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN(), kInff = std::numeric_limits<float>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
// The float value a snapped coordinate beyond ±P is expected to become.
const float kOutOfRange = static_cast<float>(RKMMathInfinite);

// P, the half-width of the grid, as observed through ε.
double GridBound(const Arith &a) { return std::ldexp(a.GetCoordinatePrecision(), 23); }
// The comma operator normalises the local copy v and then returns it, so the caller's value is
// unchanged; this works for any type Normalize accepts.
template <class T> T Snapped(const Arith &a, T v) { return a.Normalize(v), v; }
float Gridded(const Arith &a, float v) { return a.Grid(v), v; }
// How many of the points (v, 0, 0), (0, v, 0), (0, 0, v) are within ±P.
int InRange(const Arith &a, float v)
{
  return a.IsPointInMAX23Range(v, 0, 0) + a.IsPointInMAX23Range(0, v, 0) + a.IsPointInMAX23Range(0, 0, v);
}
// Bit patterns tell −0 from +0 and let M be stored and compared exactly, even when it is NaN.
std::uint32_t Bits(float f) { return __builtin_bit_cast(std::uint32_t, f); }
float FromBits(std::uint32_t u) { return __builtin_bit_cast(float, u); }

// The nearest multiple of 2ε, ties to even; exact in double for any float within ±P.
double ReferenceSnap(double v, double eps) { return std::nearbyint(v / (2.0 * eps)) * (2.0 * eps); }

// Floats of magnitude at most P: uniform, over the 40 binades below P, exactly half-way between
// two grid values (where the tie rule decides), or a few grid steps around zero.
float RandomFloatUpTo(std::mt19937_64 &rng, double P)
{
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // Grid precision for P, from P = ε · 2^23.
  const double eps = P * 0x1p-23;
  const int pick = std::uniform_int_distribution<int>(0, 3)(rng);
  if (pick == 0)
    return static_cast<float>(unit(rng) * P);
  if (pick == 1)
  {
    // Since P is a power of two, |u| · 2^(ilogb(P) − k) with |u| < 1 stays below P, k ranging
    // 0..40.
    const double v = std::ldexp(std::fabs(unit(rng)), std::ilogb(P) - std::uniform_int_distribution<int>(0, 40)(rng));
    return static_cast<float>(rng() & 1 ? v : -v);
  }
  if (pick == 3)
    return static_cast<float>(std::uniform_int_distribution<int>(-64, 64)(rng) * 0.5 * eps);
  // Odd multiples of ε, exactly half-way between neighbouring multiples of 2ε, with |v| ≤ 2^23 ε =
  // P.
  const double v = (std::uniform_int_distribution<std::int64_t>(-(1 << 22), (1 << 22) - 1)(rng) + 0.5) * 2.0 * eps;
  // A tie is kept only if it survives the cast to float unchanged; otherwise a uniform value is
  // drawn instead.
  return static_cast<double>(static_cast<float>(v)) == v ? static_cast<float>(v) : static_cast<float>(unit(rng) * P);
}

std::array<double, 4> LimitsOf(const RKMMathBox2D &b)
{
  std::array<double, 4> l{};
  // A GetLimits result other than S_OK is reported as a test failure.
  EXPECT_EQ(b.GetLimits(l[0], l[1], l[2], l[3]), S_OK);
  return l;
}
std::array<double, 6> LimitsOf(const RKMMathBox &b)
{
  std::array<double, 6> l{};
  // Limits come back in the order the six-value constructor takes them, which the
  // NormalizeBoundingBox test relies on when comparing against the original values.
  b.GetExtremities(l[0], l[1], l[2], l[3], l[4], l[5]);
  return l;
}
template <std::size_t N> bool SameBits(const std::array<double, N> &a, const std::array<double, N> &b)
{
  // memcmp makes NaN limits compare equal to themselves, which == would not, and tells −0 from +0.
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}
} // namespace

TEST(RKMPolyExactArithmeticGrid, DefaultInstanceSnapsToThirtySecondths)
{
  const Arith a;
  EXPECT_TRUE(a.GetMode() == Arith::Gridded && a.GetMaxCoord() == 100000.0f && a.GetCoordinatePrecision() == 0.015625);
  EXPECT_TRUE(Snapped(a, RKMMathPoint2D(1.01, 0.1)) == RKMMathPoint2D(1.0, 0.09375));
  // 1.02 · 32 = 32.64 → 33 → 1.03125; −0.1 → −3 steps → −0.09375; 200000 exceeds P = 131072 and
  // goes out of range.
  EXPECT_EQ(Snapped(a, RKMMathPoint(1.02, -0.1, 200000.0)), RKMMathPoint(1.03125, -0.09375, kOutOfRange));
  // A NaN coordinate is in range on no axis.
  EXPECT_EQ(InRange(a, kNaNf), 0);
}

// Powers of two, their float neighbours, random normal, subnormal and large floats: P is the
// smallest power of two not below M, and M snapped is the largest normalized coordinate.
TEST(RKMPolyExactArithmeticGrid, BoundIsThePowerOfTwoAboveTheMaximum)
{
  std::vector<float> values = {0x1p127f, std::nextafter(0x1p127f, 0.0f), 0x1p126f, 0x1p76f, 0x1.8p100f};
  for (int e = -149; e <= 74; ++e)
  {
    const float p = std::ldexp(1.0f, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, kInff), 1.5f * p});
  }
  std::mt19937_64 rng(0x5eed0001), large(0x5eed0002);
  // Biased exponent fields 1..201 cover normal floats from 2^-126 up to 2^74; 202..253 cover
  // larger ones up to 2^126.
  std::uniform_int_distribution<std::uint32_t> mantissa(0, (1u << 23) - 1), exponent(1, 201), high(202, 253);
  for (int i = 0; i < 20000; ++i)
    values.push_back(FromBits((exponent(rng) << 23) | mantissa(rng)));
  for (int i = 0; i < 2000; ++i)
    values.push_back(FromBits(mantissa(rng) | 1u));
  for (int i = 0; i < 5000; ++i)
    values.push_back(FromBits((high(large) << 23) | mantissa(large)));
  Arith a;
  for (const float M : values)
  {
    if (!(M > 0.0f))
      continue;
    ASSERT_TRUE(a.SetMaxCoord(M) == S_OK && Bits(a.GetMaxCoord()) == Bits(M)) << "seeds 0x5eed0001/2, M " << Hex(M);
    const double P = GridBound(a);
    int e;
    // frexp returning exactly 0.5 means P is a power of two; P ≥ M together with P / 2 < M makes
    // it the smallest one, so M = 3 gives P = 4 and M = 4 gives P = 4.
    ASSERT_TRUE(std::frexp(P, &e) == 0.5 && P >= M && P / 2.0 < M &&
                a.GetMaxNormalizedCoord() == ReferenceSnap(M, a.GetCoordinatePrecision()))
        << "M " << Hex(M) << ", P " << Hex(P);
  }
}

// Maxima outside (0, 2^127] are refused but set a grid: the one of |M|, the finest for 0, or the widest. On
// every grid, Normalize and Grid round to the nearest multiple of 2ε, ties to even, a double first to float
// (which can make a tie); ±P stay; anything beyond, up to infinity, goes out of range.
TEST(RKMPolyExactArithmeticSnap, MatchesNearestEvenMultipleOfTwoEpsilon)
{
  const float maxima[] = {1.0f,   0.75f,   3.0f,       100000.0f, 1e-3f,      0x1p-100f, 0x1p-126f,      0x1p-130f,
                          1e-45f, 0x1p60f, 0x1.8p100f, 0x1p127f,  0.0f,       kNaNf,     -0.0f,          kInff,
                          -kInff, FLT_MAX, -3.0f,      -0.75f,    -100000.0f, -FLT_MAX,  0x1.000002p127f};
  const std::uint64_t seed = 0x5eed0004;
  std::mt19937_64 rng(seed);
  for (const float M : maxima)
  {
    Arith a;
    // Only M in (0, 2^127] is accepted; the grid is still set for the refused values below.
    EXPECT_EQ(a.SetMaxCoord(M), M > 0.0f && M <= 0x1p127f ? S_OK : E_INVALIDARG) << Hex(M);
    // fmin drops a NaN argument, so NaN, infinities, FLT_MAX and values just above 2^127 all get
    // the widest grid P = 2^127; M = −0.75 gives m = 0.75 and P = 1.
    const double m = std::fmin(std::fabs(M), 0x1p127);
    EXPECT_TRUE(GridBound(a) == (m == 0.0 ? 0x1p-126 : std::exp2(std::ceil(std::log2(m)))) &&
                (std::isnan(M) ? std::isnan(a.GetMaxCoord()) : Bits(a.GetMaxCoord()) == Bits(M)))
        << Hex(M);
    const float P = static_cast<float>(GridBound(a));
    // ±P themselves snap to themselves and count as in range on all three axes.
    EXPECT_TRUE(Snapped(a, P) == P && Snapped(a, -P) == -P && InRange(a, P) == 3 && InRange(a, -P) == 3) << Hex(M);
    for (const float out : {std::nextafter(P, kInff), 2.0f * P, FLT_MAX, kInff})
    {
      EXPECT_TRUE(Snapped(a, out) == kOutOfRange && std::fabs(Snapped(a, -out)) == kOutOfRange) << Hex(out);
      EXPECT_EQ(InRange(a, out) + InRange(a, -out), 0) << Hex(out);
    }
    for (int i = 0; i < 16000; ++i)
    {
      const float v = RandomFloatUpTo(rng, GridBound(a));
      ASSERT_EQ(static_cast<double>(Snapped(a, v)), ReferenceSnap(v, a.GetCoordinatePrecision()))
          << "seed " << seed << " M " << Hex(M) << " v " << Hex(v) << " case " << i;
      // Grid on a float must agree bit for bit with Normalize on the same float.
      ASSERT_EQ(Bits(Gridded(a, v)), Bits(Snapped(a, v)));
    }
  }
  Arith a;
  a.SetMaxCoord(1.0f);
  // With M = 1, ε = 2^-23. In double the value is just past the midpoint 0.5 + 2^-23 and would
  // round up to 0.5 + 2^-22, but the cast to float drops 2^-40, leaving an exact tie that goes to
  // the even multiple, 0.5.
  EXPECT_EQ(Snapped(a, 0.5 + 0x1p-23 + 0x1p-40), 0.5);
  std::mt19937_64 doubles(0x5eed0005);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  for (int i = 0; i < 5000; ++i)
  {
    const double v = uniform(doubles);
    // For double input the reference is applied to the float-cast value, as the snap casts first.
    ASSERT_EQ(Snapped(a, v), ReferenceSnap(static_cast<float>(v), a.GetCoordinatePrecision()))
        << "seed 0x5eed0005 v " << Hex(v);
  }
}

// Adaptive and unknown modes normalise nothing; Grid snaps whatever the mode.
TEST(RKMPolyExactArithmeticSnap, OnlyTheGriddedModeNormalizes)
{
  // Mode 7 is not among the named modes and must behave like the adaptive ones.
  for (const Mode mode : {Arith::Adaptive, Arith::Adaptive2, static_cast<Mode>(7)})
  {
    Arith a(mode);
    // Outside gridded mode, GetMaxNormalizedCoord reports M itself unsnapped and Normalize leaves
    // every type unchanged.
    EXPECT_TRUE(a.SetMaxCoord(1000.005f) == S_OK && a.GetMaxNormalizedCoord() == 1000.005f &&
                Snapped(a, 1.01f) == 1.01f && Snapped(a, 0.1) == 0.1 && Snapped(a, 1e6) == 1e6 &&
                Snapped(a, RKMMathPoint(0.1, 0.2, 0.3)) == RKMMathPoint(0.1, 0.2, 0.3) &&
                Snapped(a, RKMMathPoint2D(0.1, 0.2)) == RKMMathPoint2D(0.1, 0.2))
        << mode;
    a.SetMaxCoord(100000.0f);
    // With M = 100000, 2ε = 1/32, so 1.01 snaps to 1.0 even in these modes.
    EXPECT_EQ(Gridded(a, 1.01f), 1.0f) << mode;
  }
}

TEST(RKMPolyExactArithmeticCompare, ScalarsPointsNaNAndLexicographicOrders)
{
  const Arith a;
  const double next = std::nextafter(1.0, 2.0);
  // Each row is {left, right, expected Compare, expected Equal}: 0 and −0 are equal, while NaN
  // compares as 0 yet equals nothing.
  const double cases[][4] = {{1, 2, -1, 0},   {2, 1, 1, 0},     {2, 2, 0, 1},
                             {0, -0.0, 0, 1}, {1, next, -1, 0}, {-kInf, kInf, -1, 0},
                             {kNaN, 1, 0, 0}, {1, kNaN, 0, 0},  {kNaN, kNaN, 0, 0}};
  for (const auto &c : cases)
    EXPECT_TRUE(a.Compare(c[0], c[1]) == c[2] && a.Equal(c[0], c[1]) == c[3]) << c[0] << " vs " << c[1];
  // A NaN coordinate equals nothing; the random points below check equality otherwise.
  for (int k = 0; k < 3; ++k)
  {
    RKMMathPoint p(1, 2, 3);
    p[k] = kNaN;
    // The 2D check is skipped when the NaN is in z, which a 2D point does not carry.
    EXPECT_TRUE(!a.Equal(p, p) && (k == 2 || !a.Equal(RKMMathPoint2D(p.x, p.y), RKMMathPoint2D(p.x, p.y)))) << k;
  }
  // Lexicographic, x first or the height first; NaN keys count as equal, so the next key decides.
  EXPECT_EQ(RKMPolyCompareLeftRight(RKMMathPoint2D(kNaN, 1), RKMMathPoint2D(0, 2)), -1);
  EXPECT_EQ(RKMPolyCompareBelowAbove(RKMMathPoint2D(3, kNaN), RKMMathPoint2D(1, 0)), 1);
  EXPECT_EQ(RKMPolyCompareLeftRight(RKMMathPoint2D(kNaN, kNaN), RKMMathPoint2D(0, 2)), 0);
  EXPECT_EQ(RKMPolyCompareLeftRight(RKMMathPoint(1, kNaN, 0), RKMMathPoint(1, 5, 1)), -1);
  EXPECT_EQ(RKMPolyCompareBelowAbove(RKMMathPoint(1, 0, kNaN), RKMMathPoint(0, 0, 5)), 1);
  const std::uint64_t seed = 0x5eed0006;
  std::mt19937_64 rng(seed);
  // Coordinates from {−1, 0, 1} make ties on the leading keys common, so the later keys are
  // exercised.
  std::uniform_int_distribution<int> c(-1, 1);
  // std::tie compares tuples lexicographically, giving the expected sign for x, y, z order and for
  // the height-first orders.
  auto sign = [](auto l, auto r) { return l < r ? -1 : (r < l ? 1 : 0); };
  for (int i = 0; i < 2000; ++i)
  {
    const RKMMathPoint p(c(rng), c(rng), c(rng)), q(c(rng), c(rng), c(rng));
    const RKMMathPoint2D p2(p.x, p.y), q2(q.x, q.y);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " case " << i);
    ASSERT_EQ(RKMPolyCompareLeftRight(p, q), sign(std::tie(p.x, p.y, p.z), std::tie(q.x, q.y, q.z)));
    ASSERT_EQ(RKMPolyCompareBelowAbove(p, q), sign(std::tie(p.z, p.y, p.x), std::tie(q.z, q.y, q.x)));
    ASSERT_EQ(a.CompareLeftRight(p2, q2), sign(std::tie(p2.x, p2.y), std::tie(q2.x, q2.y)));
    ASSERT_EQ(a.CompareBelowAbove(p2, q2), sign(std::tie(p2.y, p2.x), std::tie(q2.y, q2.x)));
    ASSERT_TRUE(a.Equal(p, q) == (p == q) && a.Equal(p2, q2) == (p2 == q2));
  }
}

// Empty boxes fail with 0; other boxes get theirs checked through the Normalize tests.
TEST(RKMPolyMathGeoUtil, MaximumCoordinate)
{
  double m = 7.0, m2 = 7.0;
  // Empty boxes fail and reset the output to 0.
  EXPECT_TRUE(RKMPolyMathGeoUtil::GetMaximumCoordinate(RKMMathBox(), m) == E_FAIL && m == 0.0);
  EXPECT_TRUE(RKMPolyMathGeoUtil::GetMaximumCoordinate(RKMMathBox2D(), m2) == E_FAIL && m2 == 0.0);
  // A NaN limit still succeeds, with an infinite maximum.
  EXPECT_TRUE(RKMPolyMathGeoUtil::GetMaximumCoordinate(RKMMathBox(0, 1, kNaN, 1, 0, 1), m) == S_OK && m == kInf);
}

TEST(RKMPolyNormalizeUtils, NormalizeBoxSnapsLimitsOnlyInGriddedMode)
{
  const Arith a;
  RKMMathBox2D b2(-1.01, 1.02, 0.1, 131072.0);
  // Default grid, step 1/32: −1.01 → −1.0, 1.02 → 1.03125, 0.1 → 0.09375, and 131072 = P stays.
  EXPECT_TRUE(NU::Normalize(a, b2) == S_OK &&
              LimitsOf(b2) == (std::array<double, 4>{-1.0, 1.03125, 0.09375, 131072.0}));
  // A limit off the grid refuses the whole box and leaves it as it was; adaptive modes accept all.
  const Arith adaptive(Arith::Adaptive), adaptive2(Arith::Adaptive2);
  for (const double v : {200000.0, -131073.0, kInf, -kInf, kNaN, 1e300})
  {
    // Positive and NaN values go into a maximum slot and negative ones into a minimum slot, so the
    // box's other limits stay ordered.
    const bool high = v > 0 || std::isnan(v);
    RKMMathBox b(0.1, high ? v : 1.0, high ? 0.1 : v, 1.0, 0.1, 1.0);
    RKMMathBox2D b2(0.1, 1.0, high ? 0.1 : v, high ? v : 1.0);
    const auto before = LimitsOf(b);
    const auto before2 = LimitsOf(b2);
    EXPECT_TRUE(NU::Normalize(a, b) == E_FAIL && NU::Normalize(a, b2) == E_FAIL) << v;
    // Bitwise comparison, so NaN limits still count as kept.
    EXPECT_TRUE(SameBits(before, LimitsOf(b)) && SameBits(before2, LimitsOf(b2))) << v;
  }
  RKMMathBox empty;
  RKMMathBox2D empty2;
  EXPECT_TRUE(NU::Normalize(a, empty) == E_FAIL && NU::Normalize(a, empty2) == E_FAIL && empty.IsEmpty() &&
              empty2.IsEmpty());
  for (const Arith *other : {&adaptive, &adaptive2})
  {
    // Adaptive arithmetics accept even infinite limits and leave them as they are.
    RKMMathBox b(-1.01, 200000.0, 0.1, kInf, -kInf, 0.3);
    RKMMathBox2D b2(-1.01, 1.02, 0.1, 3e5);
    const auto before = LimitsOf(b);
    EXPECT_TRUE(NU::Normalize(*other, b) == S_OK && SameBits(before, LimitsOf(b)));
    EXPECT_TRUE(NU::Normalize(*other, b2) == S_OK && LimitsOf(b2) == (std::array<double, 4>{-1.01, 1.02, 0.1, 3e5}));
  }
}

// A new gridded arithmetic, or the given one reconfigured, with M the largest absolute limit; the box
// is snapped unless the arithmetic is adaptive; a box at the origin gets the finest grid.
TEST(RKMPolyNormalizeUtils, NormalizeBoundingBoxSetsTheGridUpOrRefuses)
{
  // b's largest absolute limit is 700.2, giving P = 1024; c's is 7.2, used with the adaptive
  // arithmetic below.
  RKMMathBox b(-1.01, 3.3, 0.1, 2.0, -700.2, 5.0), c(-1.01, 3.3, 0.1, 2.0, -7.2, 5.0), origin(0, 0, 0, 0, 0, 0);
  RKMMathBox2D b2(-1.01, 3.3, 0.1, 2.5), origin2(0, 0, 0, 0);
  RKMPolyExactArithmetic *a = nullptr, *a2 = nullptr, *tiny = nullptr, *tiny2 = nullptr;
  ASSERT_TRUE(NU::NormalizeBoundingBox(b, a) == S_OK && NU::NormalizeBoundingBox(b2, a2) == S_OK &&
              NU::NormalizeBoundingBox(origin, tiny) == S_OK && NU::NormalizeBoundingBox(origin2, tiny2) == S_OK);
  // The test takes ownership of each arithmetic the calls created.
  const std::unique_ptr<Arith> owned[] = {std::unique_ptr<Arith>(a), std::unique_ptr<Arith>(a2),
                                          std::unique_ptr<Arith>(tiny), std::unique_ptr<Arith>(tiny2)};
  ASSERT_TRUE(a && a2 && tiny && tiny2);
  const double original[] = {-1.01, 3.3, 0.1, 2.0, -700.2, 5.0};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(LimitsOf(b)[k], ReferenceSnap(static_cast<float>(original[k]), a->GetCoordinatePrecision())) << k;
  // b2's largest absolute limit, 3.3, gives P = 4.
  EXPECT_TRUE(a2->GetMaxCoord() == 3.3f && GridBound(*a2) == 4.0);
  EXPECT_EQ(LimitsOf(b2)[0], ReferenceSnap(static_cast<float>(-1.01), a2->GetCoordinatePrecision()));
  // An all-zero box gives M = 0 and the finest grid, P = 2^-126.
  EXPECT_TRUE(tiny->GetMaxCoord() == 0.0f && GridBound(*tiny) == 0x1p-126 && GridBound(*tiny2) == 0x1p-126);
  EXPECT_TRUE(LimitsOf(origin) == (std::array<double, 6>{}) && Snapped(*tiny, 0.0f) == 0.0f);

  Arith adaptive(Arith::Adaptive);
  RKMPolyExactArithmetic *given = &adaptive;
  const auto before = LimitsOf(c);
  // A given arithmetic is reconfigured in place: same pointer and mode, M = 7.2 and P = 8, and the
  // box is unchanged because the adaptive mode does not snap.
  EXPECT_TRUE(NU::NormalizeBoundingBox(c, given) == S_OK && given == &adaptive &&
              adaptive.GetMode() == Arith::Adaptive && adaptive.GetMaxCoord() == 7.2f && GridBound(adaptive) == 8.0 &&
              SameBits(before, LimitsOf(c)));

  // Empty or non-finite boxes fail, and leave the box and any given arithmetic as they were.
  RKMMathBox empty;
  RKMMathBox2D empty2;
  RKMPolyExactArithmetic *none = nullptr;
  EXPECT_TRUE(NU::NormalizeBoundingBox(empty, none) == E_FAIL && NU::NormalizeBoundingBox(empty2, none) == E_FAIL &&
              none == nullptr);
  for (const double bad : {kInf, kNaN, 1e300})
  {
    RKMMathBox d(0, 1, 0, bad, 0, 1);
    // The 2D box takes −bad as its minimum, so −∞, NaN and −1e300 are refused too.
    RKMMathBox2D d2(-bad, 0, 0, 1);
    const auto kept = LimitsOf(d);
    EXPECT_TRUE(NU::NormalizeBoundingBox(d, none) == E_FAIL && NU::NormalizeBoundingBox(d2, none) == E_FAIL &&
                none == nullptr)
        << bad;
    Arith existing;
    existing.SetMaxCoord(5.0f);
    RKMPolyExactArithmetic *mine = &existing;
    // The existing arithmetic keeps M = 5 and its grid P = 8 after the refusal.
    EXPECT_TRUE(NU::NormalizeBoundingBox(d, mine) == E_FAIL && mine == &existing && existing.GetMaxCoord() == 5.0f &&
                GridBound(existing) == 8.0 && SameBits(kept, LimitsOf(d)))
        << bad;
  }
  // Deleting a null pointer does nothing; if a failing call had set none, this releases it.
  delete none;
}

TEST(RKMPolyNormalizeUtils, NormalizePointsSnapsBoxAndPoints)
{
  const std::uint64_t seed = 0x5eed0008;
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> count(1, 12), scaleExp(-20, 40);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int iter = 0; iter < 300; ++iter)
  {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " case " << iter);
    const int n = count(rng);
    // Scales from 2^-20 to 2^40 move the grid across a wide range of bounds.
    const double scale = std::ldexp(1.0, scaleExp(rng));
    // Float-representable input, so that the only movement is the snap itself.
    auto coord = [&] { return static_cast<double>(static_cast<float>(u(rng) * scale)); };
    std::vector<RKMMathPoint> pts(n);
    double maxAbs = 0.0;
    RKMMathBox expected;
    for (auto &p : pts)
    {
      p = RKMMathPoint(coord(), coord(), coord());
      maxAbs = std::max({maxAbs, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
      expected.AddInside(p);
    }
    const std::vector<RKMMathPoint> orig = pts;
    // Preset limits that the call must replace entirely by the snapped bounds of the points.
    RKMMathBox box(-5, 5, -5, 5, -5, 5);
    RKMPolyExactArithmetic *a = nullptr;
    const HRESULT hr = NU::NormalizePoints(pts.data(), n, box, a);
    const std::unique_ptr<Arith> owned(a);
    // An all-zero set has no maximum to check against and is skipped.
    if (maxAbs == 0.0)
      continue;
    // M must be the largest absolute coordinate, converted to float.
    ASSERT_TRUE(hr == S_OK && a && a->GetMaxCoord() == static_cast<float>(maxAbs));
    const double eps = a->GetCoordinatePrecision();
    for (int k = 0; k < 6; ++k)
      ASSERT_EQ(LimitsOf(box)[k], ReferenceSnap(LimitsOf(expected)[k], eps)) << k;
    for (int i = 0; i < n; ++i)
    {
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(pts[i][k], ReferenceSnap(orig[i][k], eps)) << i << "," << k;
      // Snapping the box and the points alike keeps each snapped point inside the snapped box.
      ASSERT_TRUE(box.IsContaining(pts[i]));
    }
  }
}

// Null points fail as invalid; no points give an empty box and no arithmetic; a NaN coordinate
// fails before any point moves or any arithmetic changes; a given arithmetic is reused.
TEST(RKMPolyNormalizeUtils, NormalizePointsRejectsBadInputAndReusesAnArithmetic)
{
  RKMMathBox box(0, 1, 0, 1, 0, 1);
  RKMMathBox2D box2(0, 1, 0, 1);
  RKMPolyExactArithmetic *a = nullptr;
  // A null array with a positive count is refused as an invalid argument.
  EXPECT_EQ(NU::NormalizePoints(static_cast<RKMMathPoint *>(nullptr), 3, box, a), E_INVALIDARG);
  EXPECT_EQ(NU::NormalizePoints(static_cast<RKMMathPoint2D *>(nullptr), 1, box2, a), E_INVALIDARG);
  RKMMathPoint one(1, 2, 3);
  // A count of 0 fails, empties the box, leaves the point as it was and creates no arithmetic.
  EXPECT_EQ(NU::NormalizePoints(&one, 0, box, a), E_FAIL);
  EXPECT_EQ(NU::NormalizePoints(static_cast<RKMMathPoint2D *>(nullptr), 0, box2, a), E_FAIL);
  EXPECT_TRUE(box.IsEmpty() && box2.IsEmpty() && one == RKMMathPoint(1, 2, 3) && a == nullptr);
  RKMMathPoint withNaN[] = {{1.01, 2, 3}, {kNaN, 0.1, 0}};
  EXPECT_TRUE(FAILED(NU::NormalizePoints(withNaN, 2, box, a)) && a == nullptr);
  delete a;
  // The first point is still 1.01, off the grid, showing that the NaN was found before any point
  // was snapped.
  EXPECT_TRUE(withNaN[0] == RKMMathPoint(1.01, 2, 3) && withNaN[1].y == 0.1);
  RKMMathPoint2D withNaN2[] = {{1.01, 2}, {0.1, kNaN}};
  Arith existing;
  a = &existing;
  EXPECT_TRUE(FAILED(NU::NormalizePoints(withNaN2, 2, box2, a)));
  // The given arithmetic is still the default one, M = 100000, after the refusal.
  EXPECT_TRUE(a == &existing && existing.GetMaxCoord() == 100000.0f && withNaN2[0].x == 1.01 && withNaN2[1].x == 0.1);
  RKMMathPoint2D pts[] = {{1.01, -2.0}, {0.1, 3.7}, {-4.5, 0.0}};
  ASSERT_EQ(NU::NormalizePoints(pts, 3, box2, a), S_OK);
  const double eps = existing.GetCoordinatePrecision();
  // M = 4.5 gives P = 8 and ε = 8 · 2^-23 = 2^-20.
  EXPECT_TRUE(a == &existing && existing.GetMaxCoord() == 4.5f && eps == 0x1p-20);
  EXPECT_TRUE(pts[0].x == ReferenceSnap(1.01f, eps) && pts[1].x == ReferenceSnap(0.1f, eps) &&
              pts[1].y == ReferenceSnap(3.7f, eps));
  // The box is x from snapped −4.5 to snapped 1.01 and y from −2.0, already on the grid, to
  // snapped 3.7.
  EXPECT_EQ(LimitsOf(box2), (std::array<double, 4>{ReferenceSnap(-4.5f, eps), pts[0].x, -2.0, pts[1].y}));
}
