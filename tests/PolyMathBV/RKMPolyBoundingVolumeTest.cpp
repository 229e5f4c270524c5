#include "RKMPolyBVTestUtil.h"

#include "RKMPolyBVConstVisitor.h"

#include "RKMMathConstants.h"
#include "RKMMathDirection.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
using namespace bvtest;
using Dir = RKMMathDirection;
using Ops = RKMPolyBVOperations;
using T3 = RKMMathTransformation;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct KindRecorder : RKMPolyBVConstVisitor
{
  int seen = -1;
  HRESULT VisitConcrete(const RKMPolyBoundingCylinder &) override { return 100 + (seen = 4); }
  HRESULT VisitConcrete(const RKMPolyBoundingPlane &) override { return 100 + (seen = 3); }
  HRESULT VisitConcrete(const RKMPolyOBB &) override { return 100 + (seen = 2); }
  HRESULT VisitConcrete(const RKMPolyAABB &) override { return 100 + (seen = 0); }
  HRESULT VisitConcrete(const RKMPolyBoundingSphere &) override { return 100 + (seen = 1); }
};

// The brute-force answer: samples the ray every 0.01 up to 25.
bool MarchHits(const RKMPolyBoundingVolume &bv, const RKMMathPoint &o, const RKMMathVector &d)
{
  for (double t = 0; t <= 25.0; t += 0.01)
    if (P::IsPointInsideBV(bv, o + d * t))
      return true;
  return false;
}

// Sizes and centres of a table of volumes. Empty volumes never rank as having a (negative) size, which
// would sort them first in the hierarchy builders; they contain nothing, not even their centre, and no
// ray reaches them.
TEST(RKMPolyBVProperties, SizesOfFullAndEmptyVolumes)
{
  const RKMMathVector turned[3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  const RKMPolyAABB box(RKMMathBox(0, 1, 0, 2, 0, 4));
  const RKMPolyBoundingSphere unit({1, 2, 3}, 1.0), two({}, 2.0);
  const RKMPolyOBB obb(turned, RKMMathVector(0.5, 1, 2), RKMMathPoint(-1, 0, 1));
  const RKMPolyBoundingPlane slab({0, 0, 1}, {0, 0, 7}, 0.01);
  const RKMPolyBoundingCylinder capsule({1, 1, 1}, {0, 1, 0}, 2.0, 3.0), infinite({}, {0, 1, 0}, 2.0, -1.0);
  // Radius and volume with their tolerances (0: to the ulp), centre.
  const struct
  {
    const RKMPolyBoundingVolume &bv;
    double radius, rEps, volume, vEps;
    RKMMathPoint center;
  } cases[] = {{box, 3.48, 1e-5, 8.0, 1e-5, {0.5, 1, 2}},  {unit, 1.0, 0, RKMPI * 1.3333, 0, {1, 2, 3}},
               {two, 2.0, 0, RKMPI * 1.3333 * 8, 0, {}},   {obb, 0.87 * 4, 1e-9, 8.0, 0, {-1, 0, 1}},
               {slab, 1e40, 0, 1e58, 1e44, {0, 0, 7}},     {capsule, 5.0, 0, 4.0 * RKMPI * 3.0, 0, {1, 1, 1}},
               {infinite, RKMMathInfinite, 0, 1e30, 0, {}}};
  auto near = [](double v, double expected, double eps)
  { return v == expected || std::fabs(v - expected) <= eps + 4e-16 * std::fabs(expected); };
  for (const auto &c : cases)
  {
    EXPECT_FALSE(P::IsEmpty(&c.bv)) << &c - cases;
    EXPECT_TRUE(near(P::GetRadius(&c.bv), c.radius, c.rEps)) << &c - cases << ": " << P::GetRadius(&c.bv);
    EXPECT_TRUE(near(P::GetVolume(&c.bv), c.volume, c.vEps)) << &c - cases << ": " << P::GetVolume(&c.bv);
    EXPECT_LT(P::GetCenter(&c.bv).DistanceTo(c.center), 1e-6) << &c - cases;
  }
  const RKMPolyAABB emptyBox;
  const RKMPolyBoundingSphere zero({}, 0.0), negative({1, 1, 1}, -2.0), nanSphere({}, kNaN);
  const RKMPolyOBB undefinedOBB,
      badOBB(turned, RKMMathVector(1, -1, 1), RKMMathPoint()); // any axis, not the first only
  const RKMPolyBoundingPlane flat({0, 0, 1}, {}, 0.0), nanSlab({0, 0, 1}, {}, kNaN);
  const RKMPolyBoundingCylinder negCapsule({}, {1, 0, 0}, -1.0, 2.0), negInfinite({}, {1, 0, 0}, -1.0, -1.0);
  const UnknownBV unknown;
  for (const RKMPolyBoundingVolume *bv : BVs{&emptyBox, &zero, &negative, &nanSphere, &undefinedOBB, &badOBB, &flat,
                                             &nanSlab, &negCapsule, &negInfinite, &unknown, nullptr})
    EXPECT_TRUE(P::IsEmpty(bv) && P::GetRadius(bv) == 0.0 && P::GetVolume(bv) == 0.0) << (bv ? bv->GetTypeID() : -1);
  for (const RKMPolyBoundingVolume *bv : BVs{nullptr, &unknown, &emptyBox})
    EXPECT_EQ(P::GetCenter(bv), RKMMathPoint(0, 0, 0));
  for (const RKMPolyBoundingVolume *bv : BVs{&negative, &negCapsule, &negInfinite, &emptyBox, &undefinedOBB, &badOBB})
    EXPECT_FALSE(P::IsPointInsideBV(*bv, P::GetCenter(bv)) || P::IsPointInsideBV(*bv, RKMMathPoint()) ||
                 P::IsRayIntersectingBV(*bv, RKMMathPoint(-5, 1, 1), Dir(1, 0, 0)) ||
                 P::IsRayIntersectingBV(*bv, P::GetCenter(bv), Dir(0, 1, 0)))
        << bv->GetTypeID();
  EXPECT_FALSE(P::IsPointInsideBV(unknown, RKMMathPoint()) || P::IsRayIntersectingBV(unknown, RKMMathPoint(), Dir()));
}

// Per kind: type, visitor and a clone (every field, bit for bit) agree; rays agree with a march; only
// positive amounts grow a volume, and then by at least the amount in every direction. Then the edge
// cases of cloning and inflating.
TEST(RKMPolyBoundingVolume, EachKindDispatchesClonesRaysAndInflates)
{
  Rng g(32);
  const int expectedType[kVKindCount] = {0, 1, 2, 3, 4, 4};
  for (int k = 0; k < kVKindCount && !HasFatalFailure(); ++k)
  {
    SCOPED_TRACE(std::string(Name(k)) + ", seed 32");
    const BVPtr first = RandomVolume(g, k), copy = Clone(*first);
    KindRecorder r;
    EXPECT_TRUE(first->GetTypeID() == expectedType[k] && r.Visit(*first) == 100 + expectedType[k] &&
                r.seen == expectedType[k]);
    EXPECT_TRUE(copy && copy.get() != first.get() && Same(*copy, *first));
    int hits = 0;
    for (int n = 0; n < 200 && !HasFatalFailure(); ++n)
    {
      SCOPED_TRACE("volume " + std::to_string(n));
      const BVPtr bv = RandomVolume(g, k);
      const RKMMathPoint o = RandomPoint(g, 8);
      // Half the rays aim at the volume, so both answers are exercised.
      const RKMMathVector toward = SampleInside(g, *bv, 5.0) - o;
      const Dir d(n % 2 ? toward + RandomUnit(g) * (0.05 * toward.Norm()) : RandomUnit(g));
      const bool hit = P::IsRayIntersectingBV(*bv, o, d);
      hits += hit;
      EXPECT_TRUE(hit || !MarchHits(*bv, o, d)) << "the ray enters the volume but is reported missing it";
      // Bounded volumes: a reported hit is within a hair of the volume, where the grown one holds a
      // stretch of the ray longer than the march step.
      const BVPtr near = Clone(*bv);
      Ops::Inflate(*near, 0.05);
      EXPECT_TRUE(!hit || Unbounded(k) || MarchHits(*near, o, d)) << "the ray reported hitting from afar";
      for (double none : {0.0, -0.5, kNaN})
      {
        const BVPtr same = Clone(*bv);
        EXPECT_EQ(Ops::Inflate(*same, none), S_OK);
        EXPECT_TRUE(P::GetVolume(same.get()) == P::GetVolume(bv.get()) &&
                    P::GetRadius(same.get()) == P::GetRadius(bv.get()))
            << none;
      }
      const double amount = Uniform(g, 0.01, 1);
      const BVPtr grown = Clone(*bv);
      ASSERT_EQ(Ops::Inflate(*grown, amount), S_OK);
      for (int s = 0; s < 40 && n < 40; ++s)
      {
        const RKMMathPoint p = SampleInside(g, *bv);
        ASSERT_TRUE(P::IsPointInsideBV(*grown, p));
        ASSERT_TRUE(P::IsPointInsideBV(*grown, p + RandomUnit(g) * (amount * (1 - 1e-6)))) << "sample " << s;
      }
    }
    EXPECT_TRUE(hits > 20 && hits < 180) << hits;
  }
  // An unknown kind and null are not cloned; an inverted box is copied as the canonical empty box.
  const UnknownBV unknown;
  EXPECT_TRUE(RKMPolyBVClone::Clone(nullptr) == nullptr && RKMPolyBVClone::Clone(&unknown) == nullptr);
  const BVPtr emptyCopy = Clone(RKMPolyAABB(RKMPolyBoxf(5.f, 4.f, 0.f, 1.f, 0.f, 1.f)));
  ASSERT_NE(emptyCopy, nullptr);
  const RKMPolyBoxf &b = static_cast<const RKMPolyAABB &>(*emptyCopy).GetBoxf();
  EXPECT_TRUE(b.GetXMin() == 1.f && b.GetYMin() == 1.f && b.GetZMin() == 1.f && b.GetXMax() == -1.f &&
              b.GetYMax() == -1.f && b.GetZMax() == -1.f);
  // A capsule keeps its limit; a cylinder of limit 0 stays infinite; inflating nothing gives nothing.
  RKMPolyBoundingCylinder capsule({}, {0, 1, 0}, 1.0, 2.0), infinite;
  infinite.Set(RKMMathPoint(), RKMMathVector(0, 1, 0), 1.0, 0.0);
  RKMPolyBoundingSphere negative({}, -1.0);
  RKMPolyOBB undefined;
  RKMPolyAABB emptyBox;
  for (RKMPolyBoundingVolume *bv :
       std::initializer_list<RKMPolyBoundingVolume *>{&capsule, &infinite, &negative, &undefined, &emptyBox})
    Ops::Inflate(*bv, bv == &capsule || bv == &infinite ? 0.5 : 5.0);
  EXPECT_TRUE(capsule.GetRadius() == 1.5 && capsule.GetLimit() == 2.0 && infinite.GetRadius() == 1.5 &&
              infinite.IsInfinite());
  EXPECT_FALSE(P::IsPointInsideBV(negative, RKMMathPoint()) || undefined.IsDefined() || !emptyBox.GetBoxf().IsEmpty());
}

// Containment is closed; a cylinder of limit 0 is infinite here, so a ray from inside hits it; an
// infinitely thick slab is all space, yet the ray test reads its thickness: pointing away misses. At an
// angle of 5e-6, a ray crosses the axis of a long cylinder 4e5 away, where it is inside. A capsule's axis
// line met behind the origin is no hit.
TEST(RKMPolyBVProperties, ContainmentAndRayEdgeCases)
{
  const RKMPolyBoundingCylinder capsule({}, {1, 0, 0}, 1.0, 1.0), zeroLimit({}, {1, 0, 0}, 1.0, 0.0),
      infinite({}, {0, 0, 1}, 1.0, -1.0), alongX({}, {1, 0, 0}, 1.0, -1.0);
  const RKMPolyBoundingSphere sphere({1, 0, 0}, 2.0), unit({}, 1.0);
  const RKMPolyBoundingPlane slab({0, 0, 1}, {}, 1.0);
  RKMPolyBoundingPlane allSpace(slab);
  allSpace.SetInfinitelyThick(1);
  const RKMPolyAABB box(RKMMathBox(0, 1, 0, 1, 0, 1)), bigBox(RKMMathBox(-1, 2, -1, 2, -1, 2));
  const struct
  {
    const RKMPolyBoundingVolume &bv;
    RKMMathPoint p;
    bool inside;
  } points[] = {{capsule, {1.5, 0, 0}, true},     {capsule, {2, 0, 0}, true},      {capsule, {-0.5, 0, 1}, true},
                {capsule, {2.5, 0, 0}, false},    {capsule, {1.8, 0.8, 0}, false}, {capsule, {0, 1.01, 0}, false},
                {zeroLimit, {100, 0.5, 0}, true}, {infinite, {0, 1, -1e6}, true},  {infinite, {0, 1.001, 0}, false},
                {sphere, {3, 0, 0}, true},        {sphere, {3.001, 0, 0}, false},  {sphere, {-1.001, 0, 0}, false},
                {slab, {1e6, -1e6, -1}, true},    {slab, {0, 0, 1.001}, false},    {allSpace, {0, 0, 1e9}, true},
                {box, {1, 1, 0}, true},           {box, {1.001, 0.5, 0.5}, false}};
  for (const auto &c : points)
    EXPECT_EQ(P::IsPointInsideBV(c.bv, c.p), c.inside) << "case " << &c - points;
  const struct
  {
    const RKMPolyBoundingVolume &bv;
    RKMMathPoint o;
    Dir d;
    bool hit;
  } rays[] = {{unit, {1, 0, 0}, {1, 0, 0}, true},          {unit, {1.001, 0, 0}, {1, 0, 0}, false},
              {unit, {-3, 1, 0}, {1, 0, 0}, true},         {bigBox, {0, 0, 0}, {0, 0, 0}, true},
              {slab, {0, 0, 5}, {1, 0, -1e-3}, true},      {slab, {0, 0, 5}, {1, 0, 0}, false},
              {slab, {0, 0, 0.5}, {0, 0, 1}, true},        {allSpace, {0, 0, 5}, {0, 0, 1}, false},
              {capsule, {5, 0, 0}, {-1, 0, 0}, true},      {capsule, {2.5, 0, 0}, {1, 0, 0}, false},
              {capsule, {2.5, 0, -3}, {-0.5, 0, 3}, true}, {capsule, {3, 0, -3}, {0, 0, 1}, false},
              {capsule, {0.5, 0, 3}, {0, 0, 1}, false},    {capsule, {0.5, -3, 3}, {0, -1, 1}, false},
              {zeroLimit, {5, 0, 0}, {0, 1, 0}, true},     {alongX, {0, 2, 0}, {1, -5e-6, 0}, true}};
  for (const auto &c : rays)
    EXPECT_EQ(P::IsRayIntersectingBV(c.bv, c.o, c.d), c.hit) << "case " << &c - rays;
  Rng g(33);
  for (int n = 0; n < 200; ++n)
    EXPECT_TRUE(P::IsRayIntersectingBV(bigBox, RKMMathPoint(0.5, 0.5, 0.5) + RandomUnit(g), Dir(RandomUnit(g))))
        << "from inside, seed 33, ray " << n;
}

// Zero becomes x; huge, tiny and subnormal vectors keep their direction; a vector whose squared length
// rounds to exactly 1 is kept bit for bit. Set keeps the old limit unless given a positive one.
TEST(RKMPolyBoundingCylinder, DirectionRule)
{
  auto normalized = [](RKMMathVector v)
  {
    RKMPolyBoundingCylinder::NormalizeDirection(v);
    return v;
  };
  const RKMMathVector unitish(0.6, 0.8, 0);
  // (Huge and tiny vectors: the random sweep below.)
  for (const auto &[v, expected] :
       {std::pair<RKMMathVector, RKMMathVector>{{0, 0, 0}, {1, 0, 0}}, {{0, -3e-320, 0}, {0, -1, 0}}})
    EXPECT_LT((normalized(v) - expected).Norm(), 1e-15) << v.x << " " << v.y << " " << v.z;
  EXPECT_TRUE(std::isnan(normalized(RKMMathVector(kNaN, 1, 0)).x));
  EXPECT_TRUE(unitish.SquareNorm() != 1.0 || normalized(unitish) == unitish);
  Rng g(34);
  for (int n = 0; n < 200; ++n)
  {
    const RKMMathVector u = RandomUnit(g), v = normalized(u * std::pow(10.0, Uniform(g, -250, 250)));
    EXPECT_TRUE(std::fabs(v.Norm() - 1.0) <= 1e-15 && (v - u).Norm() < 1e-14) << "seed 34, vector " << n;
  }
  RKMPolyBoundingCylinder c({}, {0, 3, 0}, 1.0, 2.0);
  EXPECT_TRUE(RKMPolyBoundingCylinder({}, {}, 1, 1).GetDirection() == RKMMathVector(1, 0, 0) &&
              c.GetDirection() == RKMMathVector(0, 1, 0));
  c.Set({1, 1, 1}, {0, 0, -5}, 0.5, 0.0);
  EXPECT_TRUE(c.GetLimit() == 2.0 && c.GetDirection() == RKMMathVector(0, 0, -1));
  c.Set({}, {1, 0, 0}, 0.5, -3.0);
  const double kept = c.GetLimit();
  c.Set({}, {1, 0, 0}, 0.5, 4.0);
  EXPECT_TRUE(kept == 2.0 && c.GetLimit() == 4.0);
  EXPECT_TRUE(RKMPolyBoundingCylinder({}, {1, 0, 0}, 1, -1).IsInfinite() && RKMPolyBoundingCylinder().IsInfinite());
}

TEST(RKMPolyBoundingPlane, ThicknessEquationAndDistance)
{
  RKMPolyBoundingPlane slab({0, 0, 4}, {}, -1.0);
  EXPECT_TRUE(slab.GetNormal() == RKMMathVector(0, 0, 1) && slab.GetThickness() == 1.0);
  EXPECT_TRUE(slab.DistanceTo({5, 5, 3}) == 2.0 && slab.SquareDistanceTo({5, 5, 3}) == 4.0 &&
              slab.DistanceTo({5, 5, -3}) == 2.0 && slab.DistanceTo({9, -9, 0.5}) == 0.0);
  slab.SetThickness(-2.5);
  const double set = slab.GetThickness();
  slab.Inflate(0.5);
  const double grown = slab.GetThickness();
  slab.Inflate(-10);
  EXPECT_TRUE(set == 2.5 && grown == 3.0 && slab.GetThickness() == 0.0);
  slab.SetInfinitelyThick(1);
  EXPECT_EQ(slab.DistanceTo({0, 0, 1e9}), 0.0);
  double a, b, c, d;
  RKMPolyBoundingPlane({0, 0, 1}, {0, 0, 2}, 1.0).GetEquation(a, b, c, d);
  EXPECT_TRUE(a == 0.0 && b == 0.0 && c == 1.0 && d == -2.0);
  const RKMPolyBoundingPlane byDefault;
  EXPECT_TRUE(byDefault.GetNormal() == RKMMathVector(0, 0, 1) && byDefault.GetThickness() == 0.01 &&
              !byDefault.IsInfinitelyThick());
}

// NaN anywhere must not crash nor produce a size that ranks, or a negative one; the float box leaves a
// NaN side open instead of losing geometry.
TEST(RKMPolyBoundingVolume, NaNInputGivesNeutralAnswers)
{
  const RKMMathPoint nanPoint(kNaN, 0, 0);
  const RKMMathVector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  BVPtr volumes[] = {BVPtr(new RKMPolyAABB(RKMMathBox(kNaN, 1, 0, 1, 0, 1))),
                     BVPtr(new RKMPolyBoundingSphere(nanPoint, 1.0)),
                     BVPtr(new RKMPolyOBB(axes, RKMMathVector(1, 1, 1), nanPoint)),
                     BVPtr(new RKMPolyBoundingPlane(RKMMathVector(kNaN, 0, 1), nanPoint, 1.0)),
                     BVPtr(new RKMPolyBoundingCylinder(nanPoint, RKMMathVector(kNaN, 1, 0), 1.0, 1.0)),
                     BVPtr(new RKMPolyBoundingCylinder(RKMMathPoint(), RKMMathVector(1, 0, 0), 1.0, kNaN))};
  EXPECT_TRUE(P::IsPointInsideBV(*volumes[0], RKMMathPoint(-1e30, 0.5, 0.5)));
  const RKMMathTransformation shift(RKMMathVector(1, 2, 3));
  for (BVPtr &bv : volumes)
  {
    EXPECT_FALSE(P::GetRadius(bv.get()) < 0.0 || P::GetVolume(bv.get()) < 0.0) << bv->GetTypeID();
    P::IsEmpty(bv.get());
    P::GetCenter(bv.get());
    P::IsPointInsideBV(*bv, RKMMathPoint());
    P::IsPointInsideBV(*bv, RKMMathPoint(kNaN, kNaN, kNaN));
    P::IsRayIntersectingBV(*bv, RKMMathPoint(), Dir(0, 1, 0));
    P::IsRayIntersectingBV(*bv, RKMMathPoint(kNaN, 0, 0), Dir(0, 1, 0));
    RKMMathBox box;
    Ops::GetEnclosingBox(*bv, box, &shift);
    EXPECT_NE(Placed(*bv, &shift), nullptr) << bv->GetTypeID();
    Ops::Inflate(*bv, kNaN);
    Ops::Transform(*bv, RKMMathTransformation(RKMMath3x3Matrix(kNaN, 0, 0, 0, 1, 0, 0, 0, 1), {}));
    Clone(*bv);
  }
}

// The four kinds of maps, and a flattening one (a flattened slab is all space). Every point of the
// source, mapped by T, lies in the placed volume (made anew and in place) and in the box enclosing the
// placement, which exists for bounded volumes only: a miss here is a missed clash.
TEST(RKMPolyBVOperations, PlacementEnclosesTheImage)
{
  const T3 flatten(RKMMath3x3Matrix(1, 2, 0, 0, 1, 0, 1, 3, 0), RKMMathVector(1, -1, 2));
  for (int tk = 0; tk < 5; ++tk)
    for (int k = 0; k < kVKindCount; ++k)
    {
      const unsigned seed = 100 + 10 * static_cast<unsigned>(tk) + static_cast<unsigned>(k);
      Rng g(seed);
      for (int n = 0; n < (tk < 4 ? 60 : 20); ++n)
      {
        SCOPED_TRACE(testing::Message() << Name(k) << " under " << (tk < 4 ? Name(kAllTKinds[tk]) : "flattening")
                                        << ", seed " << seed << ", volume " << n);
        const BVPtr bv = RandomVolume(g, k);
        const T3 T = tk < 4 ? RandomTransformation(g, kAllTKinds[tk]) : flatten;
        const BVPtr placed = Placed(*bv, &T), inPlace = Clone(*bv);
        ASSERT_TRUE(placed && Ops::Transform(*inPlace, T) == S_OK);
        RKMMathBox box, plain;
        const HRESULT hr = Ops::GetEnclosingBox(*bv, box, &T), plainHr = Ops::GetEnclosingBox(*bv, plain);
        EXPECT_TRUE(hr == plainHr && hr == (Unbounded(k) ? E_FAIL : S_OK)) << hr;
        for (int s = 0; s < (tk < 4 ? 40 : 30); ++s)
        {
          const RKMMathPoint p = SampleInside(g, *bv), q = T * p;
          ASSERT_TRUE(P::IsPointInsideBV(*bv, p)) << "the sampler left the source";
          ASSERT_TRUE(P::IsPointInsideBV(*placed, q) && P::IsPointInsideBV(*inPlace, q)) << "sample " << s;
          ASSERT_TRUE(hr != S_OK || (box.IsContaining(q) && plain.IsContaining(p))) << "sample " << s;
        }
      }
    }
  EXPECT_TRUE((flatten * RKMPolyBoundingPlane({0, 0, 1}, {}, 0.5)).IsInfinitelyThick());
}

TEST(RKMPolyBVOperations, SimilitudesScaleExactlyAndNearOnesStillEnclose)
{
  RKMPolyBoundingSphere unit({1, 0, 0}, 1.0);
  EXPECT_TRUE(Ops::Transform(unit, T3(RKMMath3x3Matrix(2, 0, 0, 0, 2, 0, 0, 0, 2), RKMMathVector())) == S_OK &&
              std::fabs(unit.GetRadius() - 2.0) <= 1e-15 && unit.GetCenter() == RKMMathPoint(2, 0, 0));
  Rng g(151);
  for (int n = 0; n < 100; ++n)
  {
    SCOPED_TRACE("seed 151, case " + std::to_string(n));
    const double scale = Uniform(g, 0.2, 5) * (n % 2 ? -1 : 1), s = std::fabs(scale), eps = 1e-12 * s;
    const T3 T(RandomRotation(g) * RKMMath3x3Matrix(scale, 0, 0, 0, scale, 0, 0, 0, scale),
               RandomPoint(g, 3).AsVector());
    const RKMPolyBoundingCylinder capsule(RandomPoint(g, 3), RandomUnit(g), Uniform(g, 0.1, 2), Uniform(g, 0.1, 2));
    const BVPtr placed = Placed(capsule, &T);
    const auto &c = static_cast<const RKMPolyBoundingCylinder &>(*placed);
    const RKMPolyBoundingPlane slab(RandomUnit(g), RandomPoint(g, 3), Uniform(g, 0.1, 2));
    EXPECT_TRUE(std::fabs(c.GetRadius() - capsule.GetRadius() * s) <= eps &&
                std::fabs(c.GetLimit() - capsule.GetLimit() * s) <= eps &&
                std::fabs(std::fabs(c.GetDirection() * (T * capsule.GetDirection())) - s) <= eps &&
                std::fabs((T * slab).GetThickness() - slab.GetThickness() * s) <= eps);
  }
  // A box stays a box under the identity only; a limit of 0 reads as infinite, and the placed
  // cylinder says so in the usual way.
  const RKMPolyAABB box(RKMMathBox(0, 1, -2, 3, 4, 5));
  const T3 identity, shift(RKMMathVector(0, 0, 1e-3));
  const BVPtr same = Placed(box, &identity), moved = Placed(box, &shift),
              zero = Placed(RKMPolyBoundingCylinder({}, {1, 0, 0}, 1.0, 0.0), &shift);
  EXPECT_TRUE(Same(*same, box) && moved->GetTypeID() == RKMPolyBoundingVolume::TypeOBB &&
              static_cast<const RKMPolyBoundingCylinder &>(*zero).IsInfinite());
  // IsSimilitude accepts a relative distortion up to 1e-9. Such a map is no similitude: placing by the
  // similitude rule loses part of the image, visibly so for an unbounded slab.
  const RKMMath3x3Matrix M(1, 9e-10, 0, 0, 1, 0, 0, 0, 1);
  double s = 0;
  ASSERT_TRUE(M.IsSimilitude(s));
  const T3 T(M, RKMMathVector());
  const RKMPolyBoundingPlane slab({1, 0, 0}, {}, 0.01);
  const RKMPolyBoundingSphere ball({}, 1.0);
  const RKMPolyBoundingCylinder capsule({}, {0, 0, 1}, 1.0, 1.0);
  const RKMMathPoint inSlab(0.01 * (1 - 1e-6), 1e3, 0),
      onBall(std::sqrt(0.5) * (1 - 1e-12), std::sqrt(0.5) * (1 - 1e-12), 0);
  ASSERT_TRUE(P::IsPointInsideBV(slab, inSlab) && P::IsPointInsideBV(ball, onBall));
  RKMPolyBoundingSphere placedBall(ball);
  Ops::Transform(placedBall, T);
  EXPECT_TRUE(P::IsPointInsideBV(T * slab, T * inSlab) && P::IsPointInsideBV(placedBall, T * onBall) &&
              P::IsPointInsideBV(*Placed(capsule, &T), T * onBall));
}

TEST(RKMPolyBVOperations, EnclosingBoxEdgeCases)
{
  // A capsule's box is tight to a few ulps, and the same without a placement.
  const RKMPolyBoundingCylinder capsule({}, {1, 0, 0}, 1.0, 2.0);
  RKMMathBox box, viaNull;
  ASSERT_EQ(Ops::GetEnclosingBox(capsule, box), S_OK);
  const double expectedLow[3] = {-3, -1, -1}, expectedHigh[3] = {3, 1, 1},
               ulps = 24 * std::numeric_limits<double>::epsilon();
  for (int i = 0; i < 3; ++i)
  {
    const double lo = box.GetLow()[i], hi = box.GetHigh()[i];
    EXPECT_TRUE(lo <= expectedLow[i] && lo >= expectedLow[i] - ulps && hi >= expectedHigh[i] &&
                hi <= expectedHigh[i] + ulps)
        << i;
  }
  EXPECT_TRUE(Ops::GetEnclosingBox(capsule, viaNull, nullptr) == S_OK && viaNull == box);
  // Unbounded volumes (a limit of 0 reads as infinite) have no box and leave the output alone; an
  // unknown kind is refused by every operation but Inflate.
  const RKMMathBox sentinel(7, 8, 7, 8, 7, 8);
  const RKMPolyBoundingPlane slab;
  const RKMPolyBoundingCylinder infinite({}, {1, 0, 0}, 1.0, -1.0), zero({}, {1, 0, 0}, 1.0, 0.0);
  UnknownBV unknown;
  const T3 shift(RKMMathVector(1, 0, 0));
  for (const RKMPolyBoundingVolume *bv : BVs{&slab, &infinite, &zero, &unknown})
  {
    RKMMathBox b = sentinel;
    const HRESULT expected = bv == &unknown ? E_NOTIMPL : E_FAIL;
    EXPECT_TRUE(Ops::GetEnclosingBox(*bv, b) == expected && Ops::GetEnclosingBox(*bv, b, &shift) == expected &&
                Ops::GetEnclosingBox(*bv, b, nullptr) == expected && b == sentinel)
        << bv->GetTypeID();
  }
  RKMPolyBoundingVolume *untouched = &unknown;
  EXPECT_TRUE(Ops::CreateTransformedInstance(unknown, T3(), untouched) == E_NOTIMPL && untouched == &unknown &&
              Ops::Transform(unknown, T3()) == E_NOTIMPL && Ops::Inflate(unknown, 1.0) == S_OK);
  const RKMPolyAABB aabb(RKMMathBox(0, 1, 0, 2, 0, 4));
  EXPECT_TRUE(Ops::GetEnclosingBox(aabb, box) == S_OK && box == aabb.GetBoxf().GetMathBox());
  const RKMPolyBoundingSphere sphere({0.1, 0.2, 0.3}, 0.7);
  EXPECT_TRUE(Ops::GetEnclosingBox(sphere, box) == S_OK && box.IsContaining({0.8, 0.2, 0.3}) &&
              box.IsContaining({0.1, -0.5, 1.0}) && box.Volume() < 1.4 * 1.4 * 1.4 * (1 + 1e-12));
}
} // namespace
