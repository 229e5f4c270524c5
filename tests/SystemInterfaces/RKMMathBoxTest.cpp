/*
 * Checks the 3D and 2D axis-aligned boxes against a per-axis interval model and against
 * hand-picked edge cases. A seeded random loop builds pairs of small integer boxes, works out the
 * expected overlap, containment, squared distance and hull by hand, and asserts the box methods
 * agree. The other tests cover empty boxes, corners given in any order, shrinking past emptiness,
 * and NaN coordinates that widen an axis to an unbounded range. Empty boxes are expected to fail
 * GetLimits without touching its outputs, report RKMdoubleMax as a distance and zero volume, and
 * never meet or contain anything.
 */
#include "RKMMathBox.h"
#include "RKMMathBox2D.h"
#include "RKMMathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Unbounded on every axis, so any non-empty box meets it even with zero tolerance.
const RKMMathBox kAll(-kInf, kInf, -kInf, kInf, -kInf, kInf);

// Model: closed per-axis intervals, empty when one is inverted; integer limits make faces touch often.
struct Intervals
{
  double lo[3], hi[3];
  bool Empty() const { return lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2]; }
  RKMMathBox Box() const { return RKMMathBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]); }
  // Each axis draws lo in [-3, 3] and k in [-1, 11]; k = -1 gives hi = lo - 1, an inverted and so
  // empty axis, otherwise hi = lo + k/3, a width of 0 to 3 (k = 5 gives 1). With a 1-in-13 chance
  // per axis, about a fifth of the boxes are empty.
  explicit Intervals(std::mt19937 &rng)
  {
    std::uniform_int_distribution<int> u(-3, 3), w(-1, 11);
    for (int i = 0; i < 3; ++i)
    {
      const int k = w(rng);
      lo[i] = u(rng);
      hi[i] = lo[i] + (k < 0 ? -1 : k / 3);
    }
  }
};
} // namespace

TEST(RKMMathBox, RandomBoxesAgreeWithIntervalOracle)
{
  std::mt19937 rng(777);
  std::uniform_int_distribution<int> half(-10, 10);
  int hits = 0, empties = 0;
  for (int n = 0; n < 3000; ++n)
  {
    SCOPED_TRACE("seed 777, n=" + std::to_string(n));
    const Intervals a(rng), b(rng);
    const RKMMathBox ba = a.Box(), bb = b.Box();
    // Half-integer coordinates in [-5, 5] often land exactly on faces or midway between them.
    const RKMMathPoint p(half(rng) / 2.0, half(rng) / 2.0, half(rng) / 2.0);
    // The tolerance cycles through 0, 0.5, 1 and 1.5.
    const double tol = (n % 4) * 0.5;
    const RKMMathBox2D a2(a.lo[0], a.hi[0], a.lo[1], a.hi[1]);
    RKMMathBox2D b2; // x and y of b, from its corners in any order
    // Adding the corners as points sorts each axis, so b2 is never empty even where b's x or y is
    // inverted; the 2D overlap oracle therefore takes min and max of b's limits.
    b2.AddInside(RKMMathPoint2D(b.lo[0], b.lo[1]));
    b2.AddInside(RKMMathPoint2D(b.hi[0], b.hi[1]));
    // An empty box meets nothing and contains nothing, whatever the tolerance.
    bool meets = !a.Empty() && !b.Empty(), inside = !a.Empty();
    // a2 has only x and y, so an inverted z in a does not make it empty.
    bool meets2 = a.lo[0] <= a.hi[0] && a.lo[1] <= a.hi[1], inside2 = meets2;
    double gap2 = 0.0, d2 = 0.0, hull[6];
    for (int i = 0; i < 3; ++i)
    {
      // Positive gap is the space between the intervals, negative is their overlap: [0, 1] and [3,
      // 4] give 3 - 1 = 2.
      const double gap = std::max(a.lo[i], b.lo[i]) - std::min(a.hi[i], b.hi[i]);
      // std::clamp needs lo <= hi, hence the max for an inverted axis; that case is never checked
      // because an empty a expects RKMdoubleMax.
      const double d = p[i] - std::clamp(p[i], a.lo[i], std::max(a.lo[i], a.hi[i]));
      meets = meets && gap <= tol;
      // Overlapping axes add nothing; integer limits keep the sum exact, so the distance asserts
      // can use ==.
      gap2 += gap > 0 ? gap * gap : 0.0;
      d2 += d * d;
      const bool within = p[i] >= a.lo[i] - tol && p[i] <= a.hi[i] + tol;
      inside = inside && within;
      // The 2D flags ignore z.
      inside2 = inside2 && (i == 2 || within);
      meets2 = meets2 &&
               (i == 2 ||
                std::max(a.lo[i], std::min(b.lo[i], b.hi[i])) - std::min(a.hi[i], std::max(b.lo[i], b.hi[i])) <= tol);
      hull[2 * i] = std::min(a.lo[i], b.lo[i]), hull[2 * i + 1] = std::max(a.hi[i], b.hi[i]);
    }
    ASSERT_TRUE((ba.IsEmpty() != 0) == a.Empty() && (ba.IsIntersecting(bb, tol) != 0) == meets &&
                (bb.IsIntersecting(ba, tol) != 0) == meets && (ba.IsContaining(p, tol) != 0) == inside)
        << "tol=" << tol;
    ASSERT_TRUE((a2.IsIntersecting(b2, tol) != 0) == meets2 && (b2.IsIntersecting(a2, tol) != 0) == meets2 &&
                (a2.IsContaining(RKMMathPoint2D(p[0], p[1]), tol) != 0) == inside2)
        << "2D, tol=" << tol;
    ASSERT_EQ(ba.SquareDistanceTo(bb), a.Empty() || b.Empty() ? RKMdoubleMax : gap2);
    ASSERT_TRUE(ba.SquareDistanceTo(p) == (a.Empty() ? RKMdoubleMax : d2) &&
                ba.DistanceTo(p) == (a.Empty() ? RKMdoubleMax : std::sqrt(d2)));
    RKMMathBox u = ba;
    u.AddInside(bb);
    // The union is only checked for a non-empty a; adding an empty b must leave ba unchanged.
    ASSERT_TRUE(a.Empty() || u == (b.Empty() ? ba : RKMMathBox(hull[0], hull[1], hull[2], hull[3], hull[4], hull[5])));
    hits += meets;
    empties += a.Empty();
  }
  // Guard the generator: both answers and empty boxes must really occur.
  EXPECT_TRUE(hits > 200 && empties > 300) << hits << " hits, " << empties << " empty";
}

TEST(RKMMathBox, EmptyBoxFailsCleanly)
{
  const RKMMathBox unit(0, 1, 0, 1, 0, 1);
  // Default, inverted in x, and with z's upper limit just below its lower limit of 0.
  for (const RKMMathBox &e : {RKMMathBox(), RKMMathBox(1, 0, 0, 1, 0, 1), RKMMathBox(0, 1, 0, 1, 0, -1e-300)})
  {
    double v[6] = {42, 42, 42, 42, 42, 42};
    EXPECT_TRUE(e.GetLimits(v[0], v[1], v[2], v[3], v[4], v[5]) == E_FAIL &&
                std::all_of(v, v + 6, [](double x) { return x == 42; }))
        << "outputs touched";
    EXPECT_TRUE(e.SquareDistanceTo(RKMMathPoint()) == RKMdoubleMax && e.DistanceTo(RKMMathPoint()) == RKMdoubleMax &&
                unit.SquareDistanceTo(e) == RKMdoubleMax && e.Volume() == 0.0);
    EXPECT_FALSE(e.IsIntersecting(kAll, 1e300) || kAll.IsIntersecting(e, 1e300) ||
                 e.IsContaining(RKMMathPoint(), 1e300));
    // Every empty box compares equal to the default one, while a degenerate point box is not
    // empty.
    EXPECT_TRUE(e == RKMMathBox() && e != RKMMathBox(0, 0, 0, 0, 0, 0));
    RKMMathBox f = e;
    f.Inflate(RKMdoubleMax); // would turn the default empty box into [0, 0]^3 if applied
    EXPECT_TRUE(f.IsEmpty());
  }
  RKMMathBox b(RKMMathPoint(2, -1, 4), RKMMathPoint(0, 3, 1));
  EXPECT_TRUE(b == RKMMathBox(0, 2, -1, 3, 1, 4) && b.Volume() == 24.0) << "corners in any order";
  // The x extent is 2, so shrinking by 0.99 leaves [0.99, 1.01]; another 0.02 inverts it to [1.01,
  // 0.99].
  b.Inflate(-0.99);
  EXPECT_FALSE(b.IsEmpty());
  b.Inflate(-0.02);
  EXPECT_TRUE(b.IsEmpty()) << "shrinking by more than half the x extent empties the box";
  // An emptied box still stores its inverted limits; growing it must not keep them on any axis.
  RKMMathBox c(0, 1, 5, 4, 0, 1);
  RKMMathBox2D d(0, 1, 5, 4);
  b.AddInside(RKMMathPoint(10, 10, 10));
  c.AddInside(RKMMathBox(10, 11, 10, 11, 10, 11));
  d.AddInside(RKMMathPoint2D(10, 10));
  // d was inverted in y, so after the add it must not still reach back to y = 5.
  EXPECT_TRUE(b == RKMMathBox(10, 10, 10, 10, 10, 10) && c == RKMMathBox(10, 11, 10, 11, 10, 11) &&
              !d.IsContaining(RKMMathPoint2D(0, 5)));
}

TEST(RKMMathBox, NaNLeavesAxisUnboundedSoNothingIsLost)
{
  RKMMathBox b(0, 1, 0, 1, 0, 1), e, f(b), line;
  // The NaN x makes x unbounded instead of being skipped, while z grows to 5.
  b.AddInside(RKMMathPoint(kNaN, 0.5, 5));
  double v[6];
  EXPECT_TRUE(b.GetLimits(v[0], v[1], v[2], v[3], v[4], v[5]) == S_OK &&
              RKMMathBox(v[0], v[1], v[2], v[3], v[4], v[5]) == RKMMathBox(-kInf, kInf, 0, 1, 0, 5));
  EXPECT_TRUE(b.IsContaining(RKMMathPoint(-1e300, 0.5, 3)) && b.IsIntersecting(RKMMathBox(1e300, 1e301, 0, 0, 5, 6)));
  e.AddInside(RKMMathPoint(kNaN, kNaN, kNaN));
  f.Inflate(kNaN);
  // In the constructor, a NaN lower limit becomes -inf and a NaN upper limit becomes +inf.
  EXPECT_TRUE(e == kAll && f == kAll && RKMMathBox(kNaN, 1, 0, kNaN, 0, 1) == RKMMathBox(-kInf, 1, 0, kInf, 0, 1));
  EXPECT_TRUE(RKMMathBox(0, 1, 0, 1, 0, 1).IsIntersecting(RKMMathBox(0.5, 2, 0.5, 2, 0.5, 2), kNaN))
      << "a NaN tolerance must not hide an overlap";
  line.AddInside(RKMMathPoint(kNaN, 1, 2));
  EXPECT_EQ(line.Volume(), 0.0) << "the unbounded x extent times the zero y extent would give inf * 0";
}

TEST(RKMMathBox2D, EmptyAndNaN)
{
  RKMMathBox2D e;
  double v[4] = {7, 7, 7, 7};
  EXPECT_TRUE(e.GetLimits(v[0], v[1], v[2], v[3]) == E_FAIL && std::all_of(v, v + 4, [](double x) { return x == 7; }))
      << "outputs touched";
  EXPECT_FALSE(e.IsContaining(RKMMathPoint2D(), 1e300) ||
               e.IsIntersecting(RKMMathBox2D(-kInf, kInf, -kInf, kInf), 1e300));
  // Inverted in x, so it is empty.
  e.AddInside(RKMMathBox2D(3, 2, 0, 1));
  EXPECT_TRUE(e.IsEmpty()) << "adding an empty box changes nothing";
  // The NaN x makes x unbounded, while y collapses to the single value 2.
  e.AddInside(RKMMathPoint2D(kNaN, 2));
  ASSERT_EQ(e.GetLimits(v[0], v[1], v[2], v[3]), S_OK);
  EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{-kInf, kInf, 2, 2}));
}
