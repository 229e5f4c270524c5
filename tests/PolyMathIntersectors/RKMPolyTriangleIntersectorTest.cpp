#include "RKMPolyTriangleIntersector.h"

#include "ExactSpaceOracle.h"
#include "IntersectSweep.h"
#include "RKMMathBox.h"
#include "RKMMathPoint.h"
#include "RKMPolyExactArithmetic.h"
#include "RKMPolyNormalizeUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace oracle;
using P = RKMMathPoint;
using Inter = RKMPolyTriangleIntersector;
using space::Q3;

// A base pair in the given vertex orders and both argument orders against the exact reference: code,
// points (a coplanar polygon's cyclic), coplanarity, orientations, the pointer entry point agreeing. A
// flat triangle is refused, or apart when the first lies strictly on one side of the second's plane.
std::string CheckPair(Inter &tri, const P b1[3], const P b2[3], const std::vector<int> &orders, bool fivePoint)
{
  const Q3 q1[3] = {space::Q(b1[0]), space::Q(b1[1]), space::Q(b1[2])};
  const Q3 q2[3] = {space::Q(b2[0]), space::Q(b2[1]), space::Q(b2[2])};
  const space::SpaceAnswer ans = space::IntersectTriangles(q1, q2);
  // By argument order: whether a degenerate pair may be apart.
  bool apartOk[2] = {false, false};
  for (int swap = 0; swap < 2 && ans.result == -6; ++swap)
  {
    const Q3 *first = swap ? q2 : q1, *second = swap ? q1 : q2;
    int side[3] = {};
    for (int k = 0; k < 3; ++k)
      side[k] = space::Orient(second[0], second[1], second[2], first[k]);
    apartOk[swap] = !space::Degenerate(second) && side[0] != 0 && side[0] == side[1] && side[1] == side[2];
  }
  auto query = [&](const P *t1, const P *t2, const View &v)
  {
    const int got = fivePoint ? tri.Intersect(t1[0], t1[1], t1[2], t2[1], t2[2])
                              : tri.Intersect(t1[0], t1[1], t1[2], t2[0], t2[1], t2[2]);
    const Pairs pts = Read(tri);
    const bool coplanar = tri.AreTrianglesCoplanar(), same = tri.HaveSameOrientation();
    if (tri.Intersect(t1, t2) != got || !Match(Read(tri), pts, fivePoint ? Order::Any : Order::Exact).empty())
      return "Intersect(t1, t2) gives " + Str(Read(tri)) + (fivePoint ? ", five-point " : ", six-point ") + Str(pts);
    if (got != ans.result && !(apartOk[v.swap] && got == 0))
      return "result " + std::to_string(got) + ", expected " + std::to_string(ans.result);
    if (got > 0 && coplanar != ans.coplanar)
      return std::string("AreTrianglesCoplanar ") + (coplanar ? "1" : "0");
    if (got > 0 && ans.coplanar && same != v.SameOrientation(ans.orient))
      return std::string("HaveSameOrientation ") + (same ? "1" : "0");
    return Match(pts, got > 0 ? v.Of(ans.features) : Pairs(), ans.coplanar && got == 3 ? Order::Cyclic : Order::Any,
                 v.Direction(ans.orient));
  };
  return ForEachView(b1, b2, orders, query);
}

// Random pairs on a few grid points: shared vertices and edges, vertices on edges and faces, edges in
// the other plane, coplanar overlaps and flat triangles come up often; five-point pairs share vertex 0.
using TriangleSpaceSweep = SweepTest;
TEST_P(TriangleSpaceSweep, MatchesExactReference)
{
  RKMPolyExactArithmetic arith(GetParam().mode);
  Inter tri(arith);
  for (const bool fivePoint : {false, true})
    for (Sweep<3> run(GetParam(), space::kScale); run.Next();)
    {
      auto t1 = run.src.Points<3>(), t2 = run.src.Points<3>();
      if (fivePoint)
        t2[0] = t1[0];
      run.Check(CheckPair(tri, t1.data(), t2.data(), fivePoint ? kApexFirst : kAllOrders, fivePoint));
    }
}
RKM_SWEEPS(TriangleSpaceSweep, SweepCase{kGridded, kSmallGrid, 2, 8000, 301},
           SweepCase{kAdaptive, kSmallGrid, 2, 8000, 302}, SweepCase{kGridded, kSmallGrid, 3, 8000, 303},
           SweepCase{kAdaptive, kSmallGrid, 3, 8000, 304}, SweepCase{kGridded, kLattice, 2, 3000, 305},
           SweepCase{kAdaptive, kLattice, 3, 3000, 306}, SweepCase{kAdaptive, kSkewed, 3, 3000, 307},
           SweepCase{kAdaptive, kExtreme, 2, 3000, 308});

// What the sweeps cannot make or pin down: a vertex touching the other's plane from below; a flat first
// triangle strictly on one side of the other's plane is apart, the other way round or on a fresh
// intersector refused; copies. Adaptive is exact where doubles fail: normals out of range, and one that
// rounds to zero ((2^27 + 1)(2^27 - 1) rounds to 2^54). No arithmetic refuses all, copies and assignments
// carry it.
TEST(TriangleSpace, KnownCases)
{
  // Points in any order; coplanar and same -1 when not looked at; five-point: t1[0] shared, t2[0] unused.
  auto check = [](Inter &tri, const P *t1, const P *t2, int result, const char *points, int coplanar = -1,
                  int same = -1, bool fivePoint = false)
  {
    const std::string what = "t1 " + Str3(t1) + " t2 " + Str3(t2) + (fivePoint ? " five-point" : "");
    EXPECT_EQ(fivePoint ? tri.Intersect(t1[0], t1[1], t1[2], t2[1], t2[2]) : tri.Intersect(t1, t2), result) << what;
    Pairs got = Read(tri);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(Str(got), points) << what;
    EXPECT_TRUE(coplanar < 0 || tri.AreTrianglesCoplanar() == coplanar) << what;
    EXPECT_TRUE(same < 0 || tri.HaveSameOrientation() == same) << what;
  };
  const P base[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, flatUp[3] = {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}};
  const P flatIn[3] = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, upright[3] = {{1, 1, -1}, {2, 1, 1}, {0, 1, 1}};
  const P a[3] = {{4, 0, 0}, {0, 4, 0}, {0, 0, 4}}, b[3] = {{2, 2, 0}, {0, 2, 2}, {2, 0, 2}};
  const P corner[3] = {{0, 0, 0}, {-1, 0, -2}, {0, -1, -2}};
  for (Mode m : kModes)
  {
    SCOPED_TRACE(ModeName(m));
    RKMPolyExactArithmetic arith(m);
    Inter tri(arith), fresh(arith);
    check(fresh, flatIn, base, -6, "");
    check(tri, a, b, 3, "B0xV0 B1xV1 B2xV2", 1, 1);
    check(tri, base, corner, 1, "V0xV0", 0);
    check(tri, flatUp, base, 0, "");
    check(tri, base, flatUp, -6, "");
    CheckCopies([&](Inter &x) { return x.Intersect(a, b); }, [&](Inter &x) { return x.Intersect(base, upright); },
                Inter(arith),
                [](const Inter &x)
                {
                  return Str(Read(x)) + " coplanar " + std::to_string(x.AreTrianglesCoplanar()) + " same " +
                         std::to_string(x.HaveSameOrientation());
                });
  }
  RKMPolyExactArithmetic arith(kAdaptive);
  Inter tri(arith);
  const double s = std::ldexp(1.0, -540), h = std::ldexp(1.0, 520), t = std::ldexp(1.0, 27);
  const P tiny1[3] = {{0, 0, 0}, {4 * s, 0, 0}, {0, 4 * s, 0}}, tiny2[3] = {{s, s, 0}, {5 * s, s, 0}, {s, 5 * s, 0}};
  const P huge1[3] = {{0, 0, 0}, {4 * h, 0, h}, {h, 0, 4 * h}};
  const P huge2[3] = {{h, 0, h}, {5 * h, 0, 2 * h}, {2 * h, 0, 5 * h}};
  const P sliver[3] = {{0, 0, 0}, {0, t + 1, t}, {0, t, t - 1}}, nextTo[3] = {{0, 0, 0}, {0, t + 1, t}, {0, 0, t}};
  ASSERT_EQ(arith.Orientation3D(sliver[0], sliver[1], sliver[2], P(1, 0, 0)), -1);
  check(tri, tiny1, tiny2, 3, "B1xB0 B1xB2 T0xV0", 1);
  check(tri, huge1, huge2, 3, "B1xB0 B1xB2 T0xV0", 1);
  check(tri, sliver, sliver, 3, "V0xV0 V1xV1 V2xV2", 1);
  check(tri, nextTo, sliver, 2, "V0xV0 V1xV1", 1);
  check(tri, sliver, nextTo, 2, "V0xV0 V1xV1", 1);
  const P inside[3] = {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}}, overlap[3] = {{1, 1, 0}, {7, 1, 0}, {1, 7, 0}};
  Inter none(static_cast<const RKMPolyExactArithmetic *>(nullptr));
  check(none, base, overlap, -1, "", 0, 0);
  check(none, base, overlap, -1, "", 0, 0, true);
  EXPECT_EQ(none.Intersect(base[0], base[1], base[2], overlap[0], overlap[1], overlap[2]), -1);
  EXPECT_EQ(none.GetPosition(base[0], base[1], base[2], P(1, 1, -1)), 0);
  Inter copy(none);
  check(copy, base, inside, -1, "");
  copy = tri;
  check(copy, base, inside, 3, "T0xV0 T0xV1 T0xV2", 1);
  copy = none;
  check(copy, base, inside, -1, "");
}

// Closed meshes with coordinates rounded to doubles: a fat and a thin torus, each against itself
// (neighbours share edges and vertices exactly) and against a copy turned by a few degrees and shifted
// by a fraction, so that faces cross at arbitrary angles.
struct Mesh
{
  std::vector<P> points;
  std::vector<std::array<int, 3>> faces;
};

Mesh Torus(int around, int across, double R, double r)
{
  Mesh m;
  const double pi = std::acos(-1.0);
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j)
    {
      const double u = 2 * pi * i / around, v = 2 * pi * j / across;
      m.points.push_back({(R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u), r * std::sin(v)});
      const int a = i * across + j, b = ((i + 1) % around) * across + j;
      const int c = ((i + 1) % around) * across + (j + 1) % across, d = i * across + (j + 1) % across;
      m.faces.insert(m.faces.end(), {{a, b, c}, {a, c, d}});
    }
  return m;
}

// Turned by angle (radians) about the axis (1, 2, 3), then shifted; every coordinate rounds.
Mesh Moved(const Mesh &m, double angle, P shift)
{
  const double l = std::sqrt(14.0), x = 1 / l, y = 2 / l, z = 3 / l, c = std::cos(angle), s = std::sin(angle);
  const double t = 1 - c;
  const double r[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                          {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                          {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
  Mesh out = m;
  for (P &p : out.points)
  {
    const P q = p;
    for (int k = 0; k < 3; ++k)
      p[k] = r[k][0] * q.x + r[k][1] * q.y + r[k][2] * q.z + shift[k];
  }
  return out;
}

// Every face of one mesh against every face of the other: pairs whose boxes meet go through the full
// check (fewer vertex orders where each query costs more), the others must simply be apart.
void CheckMeshes(Inter &tri, const Mesh &a, const Mesh &b, bool same, int &reported, const char *what)
{
  for (size_t i = 0; i < a.faces.size(); ++i)
    for (size_t j = same ? i : 0; j < b.faces.size(); ++j)
    {
      const P t1[3] = {a.points[a.faces[i][0]], a.points[a.faces[i][1]], a.points[a.faces[i][2]]};
      const P t2[3] = {b.points[b.faces[j][0]], b.points[b.faces[j][1]], b.points[b.faces[j][2]]};
      bool boxesMeet = true;
      for (int k = 0; k < 3; ++k)
        boxesMeet = boxesMeet && std::max({t1[0][k], t1[1][k], t1[2][k]}) >= std::min({t2[0][k], t2[1][k], t2[2][k]}) &&
                    std::max({t2[0][k], t2[1][k], t2[2][k]}) >= std::min({t1[0][k], t1[1][k], t1[2][k]});
      std::string why;
      if (boxesMeet)
        why = CheckPair(tri, t1, t2, space::kScale > 1 ? kApexFirst : kAllOrders, false);
      else if (const int r = tri.Intersect(t1, t2))
        why = "t1 " + Str3(t1) + " t2 " + Str3(t2) + ": boxes apart, got " + std::to_string(r);
      if (!why.empty() && reported++ < 5)
        ADD_FAILURE() << what << " faces " << i << ", " << j << ": " << why;
    }
}

TEST(TriangleMeshes, CrossingFacesMatchExactReference)
{
  for (const Mode mode : kModes)
    for (const bool thin : {false, true})
    {
      SCOPED_TRACE(std::string(ModeName(mode)) + (thin ? " thin torus" : " fat torus"));
      // Fewer faces where each query costs more.
      const bool small = space::kScale > 1;
      Mesh a = thin ? Torus(small ? 8 : 16, small ? 6 : 8, 1.0, 0.4) : Torus(small ? 8 : 20, small ? 6 : 8, 1.0, 0.9);
      Mesh b = Moved(a, 3.0 * std::acos(-1.0) / 180.0, P(0.13, 0.071, -0.052));
      RKMPolyExactArithmetic arith(mode);
      if (mode == kGridded)
      {
        // The Gridded mode is exact on grid coordinates only: snap both meshes onto their common grid.
        std::vector<P> all = a.points;
        all.insert(all.end(), b.points.begin(), b.points.end());
        RKMMathBox box;
        RKMPolyExactArithmetic *ap = &arith;
        ASSERT_EQ(RKMPolyNormalizeUtils::NormalizePoints(all.data(), static_cast<int>(all.size()), box, ap), S_OK);
        ASSERT_EQ(ap, &arith);
        std::copy(all.begin(), all.begin() + a.points.size(), a.points.begin());
        std::copy(all.begin() + a.points.size(), all.end(), b.points.begin());
      }
      Inter tri(arith);
      int reported = 0;
      CheckMeshes(tri, a, a, true, reported, "mesh with itself");
      CheckMeshes(tri, b, b, true, reported, "moved copy with itself");
      CheckMeshes(tri, a, b, false, reported, "mesh with moved copy");
      EXPECT_EQ(reported, 0);
    }
}

} // namespace
