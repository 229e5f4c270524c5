#include "ExactRefCases.h"

#include "RKMMathPoint2D.h"
#include "RKMPolyExactArithmetic.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <limits>

using namespace exactref;

namespace
{
using Arith = RKMPolyExactArithmetic;
using Mode = RKMPolyExactArithmetic::Mode;

int LibrarySign(const Arith &arith, Predicate p, const Case &c)
{
  if (p == Predicate::Orientation2D)
    return arith.Orientation2D(c[0].data(), c[1].data(), c[2].data());
  if (p == Predicate::Orientation3D)
    return arith.Orientation3D(c[0].data(), c[1].data(), c[2].data(), c[3].data());
  return arith.InCircle({c[0][0], c[0][1]}, {c[1][0], c[1][1]}, {c[2][0], c[2][1]}, {c[3][0], c[3][1]});
}

std::string Context(Predicate p, const char *generator, const std::string &domain, std::uint64_t seed)
{
  return std::string(Name(p)) + ", " + generator + ", " + domain + ", seed " + std::to_string(seed);
}

// Two points swapped, a different pair each case, which flips the orientations; InCircle, normalised by
// the turn of a, b, c, ignores their order unless they are collinear, so only they are swapped.
Case Swapped(Predicate p, Case c, long n)
{
  const int count = p == Predicate::InCircle ? 3 : PointCount(p), i = static_cast<int>(n % count);
  std::swap(c[i], c[(i + 1 + n / count % (count - 1)) % count]);
  return c;
}

// The default grid first; around 1e-30 ε² falls near the last bit of a coordinate difference; the
// last three maxima are refused or barely taken, and their grids must work too.
const float kGrids[] = {100000.0f, 1.0f,      0.75f,     3e6f,      1e-3f,  0x1p100f,
                        0x1p127f,  0x1p-126f, 0x1p-107f, 0x1p-104f, 1e-30f, std::numeric_limits<float>::quiet_NaN(),
                        -3.0f,     0x1p-130f};

using RKMPolyExactSigns = testing::TestWithParam<Predicate>;

// The two-product of a and b, x + y, with Dekker's split contracted into fused multiply-adds: big is then
// exactly 2^27·a, hi comes out as a itself, and the products of the halves stop being exact.
mpq_class FusedTwoProduct(double a, double b)
{
  auto split = [](double v, double &hi, double &lo)
  {
    const double big = std::fma(0x1p27 + 1.0, v, -v);
    hi = std::fma(0x1p27 + 1.0, v, -big);
    lo = v - hi;
  };
  const double x = a * b;
  double ahi, alo, bhi, blo;
  split(a, ahi, alo);
  split(b, bhi, blo);
  const double err3 = ((x - ahi * bhi) - alo * bhi) - ahi * blo;
  return mpq_class(x) + mpq_class(alo * blo - err3);
}
} // namespace

// Every grid, every kind of grid case: the gridded and adaptive modes give the integer sign, also for
// degenerate cases with two points swapped.
TEST_P(RKMPolyExactSigns, ExactOnGrid)
{
  const Predicate p = GetParam();
  constexpr int kGridCount = std::size(kGrids), kKinds = std::size(kGridGenerators);
  const long perBatch = Count(3'000'000) / (kGridCount * kKinds) + 1;
  for (int gi = 0; gi < kGridCount; ++gi)
  {
    Arith gridded, adaptive(Arith::Adaptive);
    if (gi > 0)
      gridded.SetMaxCoord(kGrids[gi]);
    const double unit = 2.0 * gridded.GetCoordinatePrecision();
    for (const GridGenerator g : kGridGenerators)
    {
      const std::uint64_t seed =
          std::array{0x2D00, 0x3D00, 0x1C00}[static_cast<int>(p)] + 16 * gi + static_cast<int>(g);
      Tally tally{Context(p, Name(g), "grid of M = " + Hex(kGrids[gi]), seed)};
      Rng rng(seed);
      for (long n = 0; n < perBatch; ++n)
      {
        GridPoints k;
        const Case c = GenerateGrid(rng, p, g, gridded, unit, k);
        const int expected = Reference(p, Convert<__int128>(k));
        tally.Check(p, expected, LibrarySign(gridded, p, c), c, "Gridded");
        tally.Check(p, expected, LibrarySign(adaptive, p, c), c, "Adaptive");
        if (g != GridGenerator::Degenerate)
          continue;
        const Case q = Swapped(p, c, n);
        const bool collinear = Reference(Predicate::Orientation2D, Convert<__int128>(k)) == 0;
        const int flipped = p != Predicate::InCircle || collinear ? -expected : expected;
        tally.Check(p, flipped, LibrarySign(n % 2 ? adaptive : gridded, p, q), q,
                    n % 2 ? "Adaptive, two points swapped" : "Gridded, two points swapped");
      }
    }
  }
}

// Both adaptive modes against the exact sign on unit, wide, far and extreme doubles (products of
// differences overflow or underflow), ordinary rounded degenerate cases also with two points swapped;
// unknown modes, on every 16th case, answer 0 but keep InCircle exact.
TEST_P(RKMPolyExactSigns, AdaptiveExact)
{
  const Predicate p = GetParam();
  const Arith adaptive(Arith::Adaptive), adaptive2(Arith::Adaptive2);
  const Arith unknown[] = {Arith(static_cast<Mode>(3)), Arith(static_cast<Mode>(-1)), Arith(static_cast<Mode>(12345))};
  for (const Spread s : {Spread::Unit, Spread::Wide, Spread::Far, Spread::Huge, Spread::Tiny, Spread::Mixed})
    for (const DoubleGenerator g : kDoubleGenerators)
    {
      const bool extreme = s >= Spread::Huge;
      const int kind = 16 * static_cast<int>(g) + static_cast<int>(s);
      const long cases = Count(extreme ? 300'000 : 2'000'000) / 9 + 1;
      const std::uint64_t seed = extreme ? 0xE000 + 256 * static_cast<int>(p) + kind
                                         : std::array{0xA2D00, 0xA3D00, 0xA1C00}[static_cast<int>(p)] + kind;
      Tally tally{Context(p, Name(g), Name(s), seed)};
      Rng rng(seed);
      for (long n = 0; n < cases; ++n)
      {
        Case c;
        GenerateDoubles(rng, p, g, s, c);
        const int expected = ExactSign(p, c);
        tally.Check(p, expected, LibrarySign(adaptive, p, c), c, "Adaptive");
        tally.Check(p, expected, LibrarySign(adaptive2, p, c), c, "Adaptive2");
        if (g == DoubleGenerator::Rounded && s <= Spread::Far)
        {
          const Case q = Swapped(p, c, n);
          const int flipped =
              p != Predicate::InCircle || ExactSign(Predicate::Orientation2D, c) == 0 ? -expected : expected;
          tally.Check(p, flipped, LibrarySign(n % 2 ? adaptive2 : adaptive, p, q), q,
                      n % 2 ? "Adaptive2, two points swapped" : "Adaptive, two points swapped");
        }
        if (n % 16 == 0)
          tally.Check(p, p == Predicate::InCircle ? expected : 0, LibrarySign(unknown[n / 16 % 3], p, c), c,
                      "unknown mode");
      }
    }
}

INSTANTIATE_TEST_SUITE_P(All, RKMPolyExactSigns, testing::ValuesIn(kPredicates),
                         [](const testing::TestParamInfo<Predicate> &info) { return Name(info.param); });

// Fails if fused multiply-adds get into the kernel's split on hardware that has them: a fused split
// gives these inputs a wrong sign, and the library must still give the exact one.
TEST(RKMPolyExactOrientation, ContractionCanary)
{
  const std::uint64_t seed = 0xCA7A;
  Rng rng(seed);
  const Arith adaptive(Arith::Adaptive), adaptive2(Arith::Adaptive2);
  Tally tally{"contraction canary, seed " + std::to_string(seed)};
  // a = (ax, ay), b = (bx, by), c at the origin: exact differences, products that nearly cancel.
  const long wanted = Count(5'000);
  long found = 0;
  for (long tries = 0; found < wanted && tries < 1000 * wanted; ++tries)
  {
    const double ax = rng.Sign() * (1.0 + rng.Unit()) * rng.Pow2(-30, 30);
    const double ay = rng.Sign() * (1.0 + rng.Unit()) * rng.Pow2(-30, 30);
    const double by = rng.Sign() * (1.0 + rng.Unit()) * rng.Pow2(-30, 30);
    const double bx = Nudge(ax * by / ay, static_cast<int>(rng.Int(-2, 2)));
    // Only cases the kernel's first, plain filter leaves open reach the two-products.
    const double left = ax * by, right = ay * bx;
    if (!(std::fabs(left - right) < (3.0 + 16.0 * 0x1p-53) * 0x1p-53 * (std::fabs(left) + std::fabs(right))))
      continue;
    const int exact = sgn(mpq_class(ax) * mpq_class(by) - mpq_class(ay) * mpq_class(bx));
    if (sgn(FusedTwoProduct(ax, by) - FusedTwoProduct(ay, bx)) == exact)
      continue;
    ++found;
    // The same two products make the only non-zero minor of the tetrahedron.
    const Case flat = {{{ax, ay, 0}, {bx, by, 0}, {0, 0, 0}, {0, 0, 0}}};
    const Case solid = {{{ax, ay, 0}, {bx, by, 0}, {0, 0, 1}, {0, 0, 0}}};
    for (const Arith *arith : {&adaptive, &adaptive2})
      for (const auto &[p, c] : {std::pair{Predicate::Orientation2D, flat}, std::pair{Predicate::Orientation3D, solid}})
        tally.Check(p, ExactSign(p, c), LibrarySign(*arith, p, c), c, arith == &adaptive ? "Adaptive" : "Adaptive2");
  }
  ASSERT_EQ(found, wanted) << "seed " << seed;
}
