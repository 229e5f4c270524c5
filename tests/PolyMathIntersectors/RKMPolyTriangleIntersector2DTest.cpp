#include "RKMPolyTriangleIntersector2D.h"

#include "IntersectSweep.h"
#include "RKMMathPoint2D.h"
#include "RKMPolyExactArithmetic.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace oracle;
using P = RKMMathPoint2D;
using Inter = RKMPolyTriangleIntersector2D;

// Random pairs of triangles from a few grid points, all vertex and argument orders, against exact
// clipping: code, corners (a polygon's in cyclic order), orientations, and the three entry points
// agreeing: hexagons, nested and touching pairs, flat triangles and pairs apart all come up.
using TriangleSweep = SweepTest;
TEST_P(TriangleSweep, MatchesExactClipping)
{
  auto body = [](Inter &tri, Sweep<2> &run)
  {
    const auto b1 = run.src.Points<3>(), b2 = run.src.Points<3>();
    const QPoint q1[3] = {Q(b1[0]), Q(b1[1]), Q(b1[2])}, q2[3] = {Q(b2[0]), Q(b2[1]), Q(b2[2])};
    const PolygonAnswer ans = IntersectTriangles(q1, q2);
    auto query = [&](const P *t1, const P *t2, const View &v)
    {
      const int got = tri.Intersect(t1[0], t1[1], t1[2], t2[0], t2[1], t2[2]);
      const Pairs pts = Read(tri);
      const bool same = tri.HaveSameOrientation();
      if (tri.Intersect(t1, t2) != got || Read(tri) != pts)
        return "Intersect(t1, t2) gives " + Str(Read(tri)) + ", the six-point entry " + Str(pts);
      if (tri.IntersectInConvergence(t1, t2) != got || Read(tri) != pts)
        return "IntersectInConvergence gives " + Str(Read(tri)) + ", the six-point entry " + Str(pts);
      if (got != ans.result)
        return "result " + std::to_string(got) + ", expected " + std::to_string(ans.result);
      if (got >= 0 && same != v.SameOrientation(ans.orient))
        return std::string("HaveSameOrientation ") + (same ? "1" : "0");
      return Match(pts, v.Of(ans.features), got == 3 ? Order::Cyclic : Order::Any, v.Direction(ans.orient));
    };
    run.Check(ForEachView(b1.data(), b2.data(), kAllOrders, query));
  };
  Run<Inter, 2>(kScale, body);
}

RKM_SWEEPS(TriangleSweep, SweepCase{kGridded, kSmallGrid, 3, 60000, 11}, SweepCase{kAdaptive, kSmallGrid, 3, 60000, 12},
           SweepCase{kGridded, kSmallGrid, 4, 60000, 13}, SweepCase{kAdaptive, kSmallGrid, 4, 60000, 14},
           SweepCase{kGridded, kLattice, 3, 20000, 15}, SweepCase{kAdaptive, kLattice, 4, 20000, 16},
           SweepCase{kAdaptive, kSkewed, 3, 20000, 17}, SweepCase{kAdaptive, kExtreme, 4, 20000, 18});

// Copies and assignments hold the hexagon where a triangle meets its point reflection, then a nested
// triangle.
TEST(Triangle2D, KnownCases)
{
  const P star1[3] = {{0, 0}, {6, 0}, {3, 6}}, star2[3] = {{6, 4}, {0, 4}, {3, -2}};
  const P outer[3] = {{0, 0}, {10, 0}, {0, 10}}, inner[3] = {{1, 1}, {2, 1}, {1, 2}};
  RKMPolyExactArithmetic arith;
  CheckCopies([&](Inter &x) { return x.Intersect(star1, star2); }, [&](Inter &x) { return x.Intersect(outer, inner); },
              Inter(arith));
}

} // namespace
