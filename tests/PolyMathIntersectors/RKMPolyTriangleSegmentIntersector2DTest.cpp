#include "RKMPolyTriangleSegmentIntersector2D.h"

#include "IntersectSweep.h"
#include "RKMMathPoint2D.h"
#include "RKMPolyExactArithmetic.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace oracle;
using P = RKMMathPoint2D;
using Inter = RKMPolyTriangleSegmentIntersector2D;

// Random triangles and segments from a few grid points, every vertex order and both directions: the
// points are the ends of the exact overlap, from p towards q; single points and flat triangles (also
// with the segment on their line) are refused.
using TriangleSegmentSweep = SweepTest;
TEST_P(TriangleSegmentSweep, MatchesExactClipping)
{
  auto body = [](Inter &inter, Sweep<2> &run)
  {
    const auto t = run.src.Points<3>();
    const P bp = run.src.Next(), bq = run.src.Next();
    const QPoint qt[3] = {Q(t[0]), Q(t[1]), Q(t[2])}, qp = Q(bp), qq = Q(bq);
    const ClipAnswer ans = ClipSegment(qt, qp, qq);
    // A single point against a flat triangle may be refused either way.
    const bool either = ans.result == -5 && Orient(qt[0], qt[1], qt[2]) == 0;
    auto query = [&](const P *tv, const P &p, const P &q, const Pairs &want)
    {
      const int got = inter.Intersect(tv[0], tv[1], tv[2], p, q);
      if (got != ans.result && !(either && got == -6))
        return "result " + std::to_string(got) + ", expected " + std::to_string(ans.result);
      return Match(Read(inter), want, Order::Exact);
    };
    run.Check(ForEachSegmentView(t.data(), bp, bq, ans.features, query));
  };
  Run<Inter, 2>(kScale, body);
}
RKM_SWEEPS(TriangleSegmentSweep, SweepCase{kGridded, kSmallGrid, 3, 150000, 21},
           SweepCase{kAdaptive, kSmallGrid, 3, 150000, 22}, SweepCase{kGridded, kSmallGrid, 4, 150000, 23},
           SweepCase{kAdaptive, kSmallGrid, 4, 150000, 24}, SweepCase{kGridded, kLattice, 3, 50000, 25},
           SweepCase{kAdaptive, kLattice, 4, 50000, 26}, SweepCase{kAdaptive, kSkewed, 3, 50000, 27},
           SweepCase{kAdaptive, kExtreme, 4, 50000, 28});

// Copies and assignments hold a crossing from bar 0 to bar 1, then a segment inside the triangle.
TEST(TriangleSegment2D, Copies)
{
  const P a(0, 0), b(4, 0), c(0, 4), p(1, -1), q(1, 5);
  RKMPolyExactArithmetic arith;
  CheckCopies([&](Inter &x) { return x.Intersect(a, b, c, p, q); },
              [&](Inter &x) { return x.Intersect(a, b, c, P(1, 1), P(2, 1)); }, Inter(arith));
}

} // namespace
