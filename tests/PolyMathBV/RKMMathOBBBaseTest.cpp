#include "RKMPolyBVTestUtil.h"

#include "RKMMathConstants.h"
#include "RKMMathLine.h"
#include "RKMMathPlane.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace bvtest;
using OBB = RKMMathOBBBase;

TEST(RKMMathOBBBase, UndefinedBoxesHoldNothing)
{
  const OBB undefined, fromEmpty{RKMMathBox()}, unit{RKMMathBox(-1, 1, -1, 1, -1, 1)};
  OBB shrunk = unit;
  shrunk.Inflate(-1.5);
  ASSERT_TRUE(unit.IsDefined());
  const RKMMathPoint o(0, 0, 0);
  for (const OBB &u : {undefined, fromEmpty, shrunk})
  {
    EXPECT_FALSE(u.IsDefined() || u.IsContaining(o, 1e10) || u.IsIntersecting(unit) || unit.IsIntersecting(u));
    EXPECT_TRUE(u.SquareDistanceTo(o) == RKMdoubleMax && u.SquareDistanceTo(unit) == RKMdoubleMax &&
                unit.SquareDistanceTo(u) == RKMdoubleMax);
    EXPECT_TRUE(u.MaxSquareDistanceTo(o) == -1.0 && u.MaxSquareDistanceTo(unit) == -1.0 &&
                unit.MaxSquareDistanceTo(u) == -1.0);
    RKMMathBox box(0, 1, 0, 1, 0, 1), box2(box);
    u.GetBox(box);
    RKMMathTransformation T(RKMMathVector(1, 2, 3));
    EXPECT_TRUE(u.ConvertToBoxAndTransformation(box2, T) == E_FAIL && box.IsEmpty() && box2.IsEmpty() &&
                T.IsIdentity() && !(RKMMathTransformation(RKMMathVector(1, 0, 0)) * u).IsDefined());
    OBB copy = unit;
    EXPECT_TRUE(copy.Absorb(u) == S_FALSE && copy.Diagonal() == unit.Diagonal());
  }
}

// One box at a time against its local frame: containment (a box built from a world box far from the
// origin keeps its corners; just beyond a face, by far more than rounding, is out unless the tolerance
// reaches it), point distances, the enclosing world box (near and far from the origin) and the frames.
// (Boxes under every kind of map are placed by the same product in the bounding-volume placement test.)
TEST(RKMMathOBBBase, SingleBoxQueriesMatchTheLocalFrame)
{
  Rng g(12);
  SCOPED_TRACE("seed 12");
  for (int n = 0; n < 2000; ++n)
  {
    const RKMMathPoint lo = RandomPoint(g, 1e3),
                       hi = lo + RKMMathVector(Uniform(g, 0, 5), Uniform(g, 0, 5), Uniform(g, 0, 5));
    const OBB fromBox{RKMMathBox(lo, hi)}, b = RandomOBBBase(g), far = RandomOBBBase(g, 1e6);
    for (int k = 0; k < 8; ++k)
      EXPECT_TRUE(Inside(fromBox, RKMMathPoint(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z))) << n;
    const int axis = n % 3;
    const RKMMathPoint beyond = b.Center() + b.Axis(axis) * (b.Diagonal()[axis] * (1 + 1e-6));
    EXPECT_TRUE(b.IsContaining(SampleBox(g, b)) && !b.IsContaining(beyond) &&
                b.IsContaining(beyond, b.Diagonal()[axis] * 2e-6))
        << n;
    const RKMMathPoint p = n % 4 == 0 ? SampleBox(g, b) : RandomPoint(g, 8), l = Local(b, p);
    const RKMMathVector h = b.Diagonal();
    const double d2 = p.SquareDistanceTo(
        FromLocal(b, std::clamp(l.x, -h.x, h.x), std::clamp(l.y, -h.y, h.y), std::clamp(l.z, -h.z, h.z)));
    double m2 = 0;
    for (const RKMMathPoint &c : Corners(b))
      m2 = std::max(m2, c.SquareDistanceTo(p));
    const double lib = b.SquareDistanceTo(p), libMax = b.MaxSquareDistanceTo(p);
    EXPECT_TRUE(lib <= d2 && lib >= d2 * (1 - 1e-9) - 1e-12) << n << ": " << lib << " for " << d2;
    EXPECT_TRUE(libMax >= m2 && libMax <= m2 * (1 + 1e-9)) << n << ": " << libMax << " for " << m2;
    for (const OBB *x : {&b, &far})
    {
      RKMMathBox box;
      x->GetBox(box);
      double blo[3] = {RKMdoubleMax, RKMdoubleMax, RKMdoubleMax},
             bhi[3] = {-RKMdoubleMax, -RKMdoubleMax, -RKMdoubleMax};
      for (const RKMMathPoint &c : Corners(*x))
      {
        EXPECT_TRUE(box.IsContaining(c)) << n;
        for (int i = 0; i < 3; ++i)
          blo[i] = std::min(blo[i], c[i]), bhi[i] = std::max(bhi[i], c[i]);
      }
      for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(box.GetLow()[i] >= blo[i] - 1e-9 * (1 + std::fabs(blo[i])) &&
                    box.GetHigh()[i] <= bhi[i] + 1e-9 * (1 + std::fabs(bhi[i])))
            << n;
    }
    RKMMathBox box;
    RKMMathTransformation T;
    ASSERT_EQ(b.ConvertToBoxAndTransformation(box, T), S_OK);
    EXPECT_EQ(box, RKMMathBox(-h.x, h.x, -h.y, h.y, -h.z, h.z));
    double s = 0;
    EXPECT_TRUE(T.IsSimilitude(s) && std::fabs(s - 1.0) <= 1e-12) << s;
    for (const RKMMathPoint &c : Corners(b))
      EXPECT_LT((T * Local(b, c)).DistanceTo(c), 1e-12);
    // Mapped by that rigid frame, the local box is the box again, its size kept.
    const OBB image = T * OBB(box);
    EXPECT_TRUE(image.Center().DistanceTo(b.Center()) < 1e-12 && (image.Diagonal() - h).Norm() < 1e-9) << n;
    EXPECT_LT(std::max({b.UVWtoXYZ(b.XYZtoUVW(p)).DistanceTo(p), b.XYZtoUVW(b.UVWtoXYZ(p)).DistanceTo(p),
                        b.UVWtoXYZ(p).DistanceTo(FromLocal(b, p.x, p.y, p.z))}),
              1e-12);
  }
}

// The offset from the centre of the corner farthest along n.
RKMMathVector SupportOffset(const RKMMathVector axes[3], const RKMMathVector &h, const RKMMathVector &n)
{
  RKMMathVector o;
  for (int i = 0; i < 3; ++i)
    o += axes[i] * (n * axes[i] >= 0 ? h[i] : -h[i]);
  return o;
}

// Boxes built to share a point are never disjoint. Half the pairs only touch (extreme corners along
// some n placed on the same point: a gap of exactly zero on some axis); parallel and nearly parallel
// axes, where the cross-product axes degenerate, are mixed in.
TEST(RKMMathOBBBase, BoxesSharingAPointIntersect)
{
  Rng g(13);
  SCOPED_TRACE("seed 13");
  for (int n = 0; n < 4000; ++n)
  {
    const OBB a = RandomOBBBase(g);
    RKMMathVector axes[3];
    const bool aligned = n % 2 == 1, touching = n % 4 >= 2;
    const RKMMath3x3Matrix R = aligned ? RKMMath3x3Matrix() : RandomRotation(g);
    // The same axes as a, or turned by a tiny angle about a random axis.
    const double angle = !aligned || n % 8 < 4 ? 0.0 : std::pow(10.0, Uniform(g, -14, -5));
    const RKMMathVector k = aligned ? RandomUnit(g) : RKMMathVector();
    for (int i = 0; i < 3; ++i)
      axes[i] = !aligned ? R.GetColumn(i)
                         : a.Axis(i) * std::cos(angle) + (k ^ a.Axis(i)) * std::sin(angle) +
                               k * ((k * a.Axis(i)) * (1 - std::cos(angle)));
    const RKMMathVector h(Uniform(g, 0.05, 2), Uniform(g, 0.05, 2), Uniform(g, 0.05, 2)),
        aAxes[3] = {a.U(), a.V(), a.W()};
    const RKMMathVector dir = !touching ? RKMMathVector()
                              : aligned ? a.Axis(n % 3) * (n % 5 < 2 ? -1.0 : 1.0)
                                        : RandomUnit(g);
    const RKMMathPoint p = touching ? a.Center() + SupportOffset(aAxes, a.Diagonal(), dir)
                                    : FromLocal(a, a.Diagonal().x * BoundaryBiased(g),
                                                a.Diagonal().y * BoundaryBiased(g), a.Diagonal().z * BoundaryBiased(g));
    const RKMMathVector q = touching ? SupportOffset(axes, h, -dir)
                                     : axes[0] * (h.x * BoundaryBiased(g)) + axes[1] * (h.y * BoundaryBiased(g)) +
                                           axes[2] * (h.z * BoundaryBiased(g));
    const OBB b(axes, h, p - q);
    EXPECT_TRUE(a.IsIntersecting(b) && b.IsIntersecting(a)) << "pair " << n;
    EXPECT_EQ(a.SquareDistanceTo(b), 0.0) << "pair " << n;
  }
}

// Random pairs, three in four close (overlapping or a little apart: a sampled point of a inside b proves
// overlap), the rest pulled apart beyond their bounding spheres (some of the fifteen axes separates them,
// and the maximum distance is tight against the corners); sampled pairs of points bound both distances.
// Before it is pulled apart, the second box is absorbed: the merged box keeps the target's axes and
// holds both; a box already held changes nothing.
TEST(RKMMathOBBBase, RandomPairsAgainstSamplingAndAbsorb)
{
  Rng g(14);
  SCOPED_TRACE("seed 14");
  int overlapping = 0, apart = 0;
  for (int n = 0; n < 2000; ++n)
  {
    const bool separated = n % 4 == 3;
    const OBB a = RandomOBBBase(g, separated ? 5.0 : 2.0), b0 = RandomOBBBase(g, separated ? 5.0 : 2.0);
    const double reach = a.Diagonal().Norm() + b0.Diagonal().Norm();
    const OBB b = separated ? Moved(b0, a.Center() + RandomUnit(g) * (reach + Uniform(g, 1e-3, 2))) : b0;
    const double lower = a.SquareDistanceTo(b), upper = a.MaxSquareDistanceTo(b);
    apart += !separated && lower > 0.0;
    if (separated)
    {
      EXPECT_TRUE(!a.IsIntersecting(b) && lower > 0.0 && std::fabs(lower - b.SquareDistanceTo(a)) <= 1e-9 * (1 + lower))
          << "pair " << n;
      double trueMax = 0;
      for (const RKMMathPoint &ca : Corners(a))
        for (const RKMMathPoint &cb : Corners(b))
          trueMax = std::max(trueMax, ca.SquareDistanceTo(cb));
      EXPECT_TRUE(upper >= trueMax && upper <= trueMax * (1 + 1e-9)) << "pair " << n;
    }
    // Every sampled pair of points bounds the distances from the side the library must not cross.
    bool shared = false;
    int outside = 0;
    for (int s = 0; s < (separated ? 100 : 200); ++s)
    {
      const RKMMathPoint pa = SampleBox(g, a), pb = SampleBox(g, b);
      shared = shared || Inside(b, pa);
      outside += lower > pa.SquareDistanceTo(pb) || upper < pa.SquareDistanceTo(pb);
    }
    EXPECT_EQ(outside, 0) << "pair " << n << ": sampled distances outside [" << lower << ", " << upper << "]";
    overlapping += !separated && shared;
    EXPECT_TRUE(separated || !shared || (a.IsIntersecting(b) && b.IsIntersecting(a))) << "pair " << n;
    if (!separated)
      continue;
    OBB merged = a, again, target = a, undefined;
    EXPECT_TRUE(merged.Absorb(b0) == S_OK && merged.U() == a.U() && merged.V() == a.V() && merged.W() == a.W());
    for (const OBB *box : {&a, &b0})
      for (const RKMMathPoint &c : Corners(*box))
        EXPECT_TRUE(Inside(merged, c)) << "pair " << n;
    again = merged;
    EXPECT_TRUE(again.Absorb(b0) == S_FALSE && again.Diagonal() == merged.Diagonal());
    // Inside a, with other axes.
    const double m = std::min({a.Diagonal().x, a.Diagonal().y, a.Diagonal().z}) / 2;
    const RKMMath3x3Matrix R = RandomRotation(g);
    const RKMMathVector axes[3] = {R.GetColumn(0), R.GetColumn(1), R.GetColumn(2)};
    EXPECT_TRUE(target.Absorb(OBB(axes, RKMMathVector(m, m, m) * 0.5, a.Center())) == S_FALSE &&
                target.Diagonal() == a.Diagonal() && target.Center() == a.Center());
    EXPECT_TRUE(undefined.Absorb(b0) == S_OK && undefined.Center() == b0.Center() &&
                undefined.Diagonal() == b0.Diagonal());
  }
  EXPECT_TRUE(overlapping > 300 && apart > 300) << overlapping << " overlapping, " << apart << " apart";
  // Sharing their axes, the boxes are separated along a face axis and the bound is the exact gap.
  const OBB a = Moved(RandomOBBBase(g), RKMMathPoint(1, 1, 1));
  const RKMMathVector axes[3] = {a.U(), a.V(), a.W()};
  const OBB wide(axes, RKMMathVector(1, 2, 3), a.Center()),
      b(axes, RKMMathVector(0.5, 1, 1), a.Center() + a.U() * 3.5 + a.V() * 0.5);
  EXPECT_NEAR(wide.SquareDistanceTo(b), 4.0, 1e-9);
}

TEST(RKMMathPlaneLine, NormalDistanceAndProjection)
{
  // Origin, directions, expected normal and a point at the given distance. Parallel directions span
  // no plane: no normal, and the distance falls back to the origin.
  const double h = std::sqrt(0.5);
  const struct
  {
    RKMMathPlane plane;
    RKMMathVector normal;
    RKMMathPoint p;
    double distance;
  } planes[] = {{RKMMathPlane(), {0, 0, 1}, {3, -4, -2.5}, 2.5},
                {RKMMathPlane({1, 1, 1}, {0, 3, 0}, {0, 0, 0.5}), {1, 0, 0}, {-2, 7, 9}, 3.0},
                {RKMMathPlane({0, 0, 0}, {1, 1, 0}, {0, 0, 1}), {h, -h, 0}, {1, 0, 5}, h},
                {RKMMathPlane({1, 0, 0}, {1, 2, 3}, {2, 4, 6}), {0, 0, 0}, {4, 4, 0}, 5.0}};
  for (const auto &c : planes)
    EXPECT_TRUE((c.plane.GetNormal() - c.normal).Norm() < 1e-15 &&
                std::fabs(c.plane.DistanceTo(c.p) - c.distance) <= 1e-15)
        << &c - planes;
  const RKMMathLine line(RKMMathPoint(1, 2, 3), RKMMathVector(0, 0, 7)), null(RKMMathPoint(1, 1, 1), RKMMathVector());
  const RKMMathPoint q(4, 6, -1);
  EXPECT_TRUE(line.Project(q) == RKMMathPoint(1, 2, -1) && line.SquareDistanceTo(q) == 25.0 &&
              line.DistanceTo(q) == 5.0);
  EXPECT_TRUE(null.Project(RKMMathPoint(5, 5, 5)) == RKMMathPoint(1, 1, 1) &&
              std::fabs(null.SquareDistanceTo(RKMMathPoint(1, 1, 3)) - 4.0) <= 1e-15);
  Rng g(21);
  for (int n = 0; n < 100; ++n)
  {
    const RKMMathLine l(RandomPoint(g, 5), RandomUnit(g) * Uniform(g, 0.1, 10));
    const RKMMathPoint q = RandomPoint(g, 5), f = l.Project(q);
    EXPECT_TRUE(std::fabs((q - f) * l.GetDirection()) <= 1e-10 &&
                std::fabs(l.SquareDistanceTo(q) - q.SquareDistanceTo(f)) <= 1e-12 &&
                l.DistanceTo(q) <= q.DistanceTo(l.GetOrigin()) + 1e-12)
        << "seed 21, line " << n;
  }
}
} // namespace
