#include "RKMPolyGeodesicSegmentIntersector.h"

#include "ExactSpaceOracle.h"
#include "IntersectSweep.h"
#include "RKMMathPoint.h"
#include "RKMPolyExactArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>

namespace
{
using namespace oracle;
using P = RKMMathPoint;
using Geo = RKMPolyGeodesicSegmentIntersector;
using space::Q3;

// Random apexes and segment pairs on a few grid points in their eight forms (SegmentForm); a segment
// through O decides before the other one, so those codes follow the query order.
using GeodesicSweep = SweepTest;
TEST_P(GeodesicSweep, MatchesExactReference)
{
  for (Sweep<3> run(GetParam(), space::kScale); run.Next();)
  {
    const P o = run.src.Next();
    const auto pt = run.src.Points<4>();
    const Q3 qo = space::Q(o), q[4] = {space::Q(pt[0]), space::Q(pt[1]), space::Q(pt[2]), space::Q(pt[3])};
    const int code[2] = {space::ThroughApex(qo, q[0], q[1]), space::ThroughApex(qo, q[2], q[3])};
    const space::ApexAnswer base = space::IntersectFromApex(qo, q[0], q[1], q[2], q[3]);
    Geo inter(run.arith, o);
    std::string why;
    for (int form = 0; form < 8 && why.empty(); ++form)
    {
      const std::array<int, 4> i = SegmentForm(form);
      const bool swap = form & 1, flip[2] = {(form & 2) != 0, (form & 4) != 0};
      space::ApexAnswer e = base;
      if (code[swap] || code[!swap])
        e.result = code[swap] ? code[swap] : code[!swap];
      if (swap)
        std::swap(e.f[0], e.f[1]);
      for (int k = 0; k < 2; ++k)
        if (flip[k] && e.f[k].type == 1)
          e.f[k].index = 1 - e.f[k].index;
      const int got = inter.Intersect(pt[i[0]], pt[i[1]], pt[i[2]], pt[i[3]]);
      if (got != e.result)
        why = "got " + std::to_string(got) + ", expected " + std::to_string(e.result);
      else if (got >= 0 && inter.AreSegmentsColinear() != e.coplanar)
        why = "AreSegmentsColinear " + std::to_string(inter.AreSegmentsColinear());
      else if (got == 1 && EndFeatures(inter) != Str(e.f[0]) + "x" + Str(e.f[1]))
        why = "features " + EndFeatures(inter) + ", expected " + Str(e.f[0]) + "x" + Str(e.f[1]);
      if (!why.empty())
        why = "O " + Str(o) + " ab " + Str(pt[i[0]]) + Str(pt[i[1]]) + " cd " + Str(pt[i[2]]) + Str(pt[i[3]]) + ": " +
              why;
    }
    run.Check(why);
  }
}
RKM_SWEEPS(GeodesicSweep, SweepCase{kGridded, kSmallGrid, 2, 30000, 501},
           SweepCase{kAdaptive, kSmallGrid, 2, 30000, 502}, SweepCase{kGridded, kSmallGrid, 3, 30000, 503},
           SweepCase{kAdaptive, kSmallGrid, 3, 30000, 504}, SweepCase{kGridded, kLattice, 2, 10000, 505},
           SweepCase{kAdaptive, kSkewed, 2, 10000, 507}, SweepCase{kAdaptive, kExtreme, 2, 10000, 508});

// Points of the sector's plane on, inside, outside and behind the rays, both ways round; flat sectors
// contain nothing.
using GeodesicSectorSweep = SweepTest;
TEST_P(GeodesicSectorSweep, MatchesExactReference)
{
  for (Sweep<3> run(GetParam(), space::kScale); run.Next();)
  {
    const P o = run.src.Next(), a = run.src.Next(), b = run.src.Next();
    const Q3 qo = space::Q(o), qa = space::Q(a), qb = space::Q(b);
    const bool flat = space::Collinear(qo, qa, qb);
    Geo inter(run.arith, o);
    // Integer combinations keep p exactly in the plane and often on a ray or its extension.
    std::uniform_int_distribution<int> w(-2, 2);
    for (int j = 0; j < 6; ++j)
    {
      const double u = w(run.src.Rng()), v = w(run.src.Rng());
      const P p(o.x + u * (a.x - o.x) + v * (b.x - o.x), o.y + u * (a.y - o.y) + v * (b.y - o.y),
                o.z + u * (a.z - o.z) + v * (b.z - o.z));
      const Q3 qp = space::Q(p);
      // Rounding may leave the plane (skewed data), and O itself has no direction.
      if (qp == qo || (!flat && space::Orient(qo, qa, qb, qp) != 0))
        continue;
      const bool want = !flat && space::InSector(qo, qa, qb, qp);
      if (inter.IsPointWithinSector(a, b, p) != want || inter.IsPointWithinSector(b, a, p) != want)
      {
        run.Check("O " + Str(o) + " a " + Str(a) + " b " + Str(b) + " p " + Str(p) + ": expected " +
                  std::to_string(want));
        break;
      }
    }
  }
}
RKM_SWEEPS(GeodesicSectorSweep, SweepCase{kGridded, kSmallGrid, 2, 20000, 511},
           SweepCase{kAdaptive, kSmallGrid, 3, 20000, 512}, SweepCase{kGridded, kLattice, 2, 10000, 513},
           SweepCase{kAdaptive, kSkewed, 2, 10000, 514});

// What the sweeps cannot make: slots other than 0 and 1 read as undefined; copies and assignments hold
// a shared ray in the plane, then a crossing. The Adaptive mode is exact where doubles fail: a coplanar
// fan with tiny coordinates, and a fan in x = 0 whose first sector's normal, (-1, 0, 0), rounds to zero.
TEST(Geodesic, KnownCases)
{
  const P o(0, 0, 0), a(4, 0, 0), b(0, 4, 0);
  RKMPolyExactArithmetic arith(kAdaptive);
  Geo inter(arith, o);
  EXPECT_EQ(inter.Intersect(a, b, P(1, 1, -2), P(1, 1, 2)), 1);
  EXPECT_TRUE(inter.GetEntityType(2) == -1 && inter.GetVertexIndex(-1) == -1);
  CheckCopies([&](Geo &x) { return x.Intersect(a, b, P(4, 0, 0), P(0, -4, 0)); },
              [&](Geo &x) { return x.Intersect(a, b, P(1, 1, -2), P(1, 1, 2)); }, Geo(arith, o),
              [](const Geo &x) { return EndFeatures(x) + " colinear " + std::to_string(x.AreSegmentsColinear()); });
  const double s = std::ldexp(1.0, -540), t = std::ldexp(1.0, 27);
  const P sa(0, t + 1, t), sb(0, t, t - 1);
  EXPECT_EQ(inter.Intersect(P(4 * s, 0, 0), P(0, 4 * s, 0), P(s, 3 * s, 0), P(3 * s, s, 0)), 2);
  EXPECT_EQ(inter.IsPointWithinSector(P(4 * s, 0, 0), P(0, 4 * s, 0), P(s, s, 0)), 1);
  EXPECT_TRUE(inter.Intersect(sa, sb, sa, sb) == 2 && inter.AreSegmentsColinear() == 1);
  EXPECT_EQ(inter.IsPointWithinSector(sa, sb, P(0, 2 * t + 1, 2 * t - 1)), 1);
}

} // namespace
