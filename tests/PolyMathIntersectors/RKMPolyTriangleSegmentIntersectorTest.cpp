#include "RKMPolyTriangleSegmentIntersector.h"

#include "ExactSpaceOracle.h"
#include "IntersectSweep.h"
#include "RKMMathPoint.h"
#include "RKMPolyExactArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace oracle;
using P = RKMMathPoint;
using Inter = RKMPolyTriangleSegmentIntersector;

// Random triangles and segments from a few grid points, every vertex order and both directions:
// piercing, touching, ending on the plane, lying in it, missing; a refusal offers no points.
using TriangleSegmentSpaceSweep = SweepTest;
TEST_P(TriangleSegmentSpaceSweep, MatchesExactReference)
{
  auto body = [](Inter &inter, Sweep<3> &run)
  {
    const auto t = run.src.Points<3>();
    const P bp = run.src.Next(), bq = run.src.Next();
    const space::Q3 qt[3] = {space::Q(t[0]), space::Q(t[1]), space::Q(t[2])};
    const space::SegmentAnswer ans = space::IntersectSegment(qt, space::Q(bp), space::Q(bq));
    // A flat triangle and a single-point segment together may be refused either way.
    const bool either = ans.result == -6 && bp == bq;
    auto query = [&](const P *tv, const P &p, const P &q, const Pairs &want)
    {
      const int got = inter.Intersect(tv[0], tv[1], tv[2], p, q);
      if (got != ans.result && !(either && got == -5))
        return "result " + std::to_string(got) + ", expected " + std::to_string(ans.result);
      if (got >= 0 && inter.IsCoplanar() != (ans.coplanar ? 1 : 0))
        return "IsCoplanar " + std::to_string(inter.IsCoplanar());
      return Match(Read(inter), got > 0 ? want : Pairs(), Order::Exact);
    };
    run.Check(ForEachSegmentView(t.data(), bp, bq, ans.features, query));
  };
  Run<Inter, 3>(space::kScale, body);
}
RKM_SWEEPS(TriangleSegmentSpaceSweep, SweepCase{kGridded, kSmallGrid, 2, 40000, 401},
           SweepCase{kAdaptive, kSmallGrid, 2, 40000, 402}, SweepCase{kGridded, kSmallGrid, 3, 40000, 403},
           SweepCase{kAdaptive, kSmallGrid, 3, 40000, 404}, SweepCase{kGridded, kLattice, 2, 15000, 405},
           SweepCase{kAdaptive, kLattice, 3, 15000, 406}, SweepCase{kAdaptive, kSkewed, 3, 15000, 407},
           SweepCase{kAdaptive, kExtreme, 2, 15000, 408});

// What the sweeps cannot make: copies and assignments hold a segment in the plane from bar to bar,
// then one piercing the interior; a proper triangle in x = 0 whose normal, (-1, 0, 0), rounds to zero
// in doubles is not refused in the Adaptive mode; without an arithmetic every query is refused with no
// points, copies included, and assignment carries the arithmetic, or its absence, along.
TEST(TriangleSegmentSpace, KnownCases)
{
  const P a(0, 0, 0), b(4, 0, 0), c(0, 4, 0), abc[3] = {a, b, c}, p(1, -1, 0), q(1, 5, 0), down(1, 1, -1);
  RKMPolyExactArithmetic arith(kAdaptive);
  CheckCopies([&](Inter &x) { return x.Intersect(a, b, c, p, q); },
              [&](Inter &x) { return x.Intersect(a, b, c, down, P(1, 1, 1)); }, Inter(arith),
              [](const Inter &x) { return Str(Read(x)) + " coplanar " + std::to_string(x.IsCoplanar()); });
  Inter inter(arith), none(static_cast<const RKMPolyExactArithmetic *>(nullptr));
  auto check = [](Inter &x, const P *t, const P &p, const P &q, int result, const char *points, int coplanar)
  {
    const std::string what = Str3(t) + Str(p) + Str(q);
    EXPECT_EQ(x.Intersect(t[0], t[1], t[2], p, q), result) << what;
    EXPECT_TRUE(Str(Read(x)) == points && x.IsCoplanar() == coplanar) << what << ": " << Str(Read(x));
  };
  const double t = std::ldexp(1.0, 27);
  const P e(0, t + 1, t), sliver[3] = {a, e, P(0, t, t - 1)};
  check(inter, sliver, a, e, 2, "V0xV0 V1xV1", 1);
  check(inter, sliver, P(0, 2 * t + 2, 2 * t), a, 2, "V1xB0 V0xV1", 1);
  check(none, abc, down, P(1, 1, 1), -1, "", 0);
  check(none, abc, p, q, -1, "", 0);
  Inter copy(none);
  check(copy, abc, down, P(1, 1, 1), -1, "", 0);
  copy = inter;
  check(copy, abc, p, q, 2, "B0xB0 B1xB0", 1);
  copy = none;
  check(copy, abc, p, q, -1, "", 0);
}

} // namespace
