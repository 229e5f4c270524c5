// Single-volume queries: the known cases as one table, points sampled in placed volumes of every kind
// (planes through them are met, they are held, the range and the line distance cover them), and the
// ray–box test against an exact rational reference.
#include "DistanceOracle.h"
#include "RKMPolyBVPlaneIntersector.h"
#include "RKMPolyBVPointIntersector.h"
#include "RKMPolyBVRange.h"
#include "RKMPolyBVTestUtil.h"
#include "RKMPolyBVToLineDistanceMax.h"
#include "RKMPolyBVZRayIntersector.h"
#include "RKMPolyRayAABBIntersector.h"

#include "RKMMathConstants.h"
#include "RKMMathDirection.h"
#include "RKMMathLine.h"
#include "RKMMathPlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
// These fixtures are a unit cube, a unit sphere at the origin, a slab with normal z through the
// origin, and a cylinder pointing down -z with limit -1. The bounding-volume tests treat a limit
// of -1 as infinite.
const RKMPolyAABB kUnitCube(RKMMathBox(0, 1, 0, 1, 0, 1));
const RKMPolyBoundingSphere kUnitSphere(RKMMathPoint(0, 0, 0), 1);
const RKMPolyBoundingPlane kSlab(RKMMathVector(0, 0, 1), RKMMathPoint(0, 0, 0), 0.1);
const RKMPolyBoundingCylinder kDownward(RKMMathPoint(0, 0, 0), RKMMathVector(0, 0, -1), 1, -1);

RKMMathPlane Plane(const RKMMathPoint &o, const RKMMathVector &n)
{
  const RKMMathVector u = bvtest::Perpendicular(n);
  // The plane through o is spanned by u and n ^ u. The cross product is orthogonal to n, so if u
  // is orthogonal to n as well, the plane's normal lies along n.
  return RKMMathPlane(o, u, n ^ u);
}

RKMMathTransformation Affine(double s, const RKMMathVector &t)
{
  // Uniform scale by s with translation t, so Affine(1, t) is a pure shift.
  return RKMMathTransformation(RKMMath3x3Matrix(s, 0, 0, 0, s, 0, 0, 0, s), t);
}

bool Ray(const RKMMathPoint &o, const RKMMathVector &d, double tolerance, double *parameter = nullptr)
{
  RKMPolyRayAABBIntersector::Result r;
  const HRESULT hr = RKMPolyRayAABBIntersector(tolerance, 1).Run(o, RKMMathDirection(d), RKMMathBox(0, 1, 0, 1, 0, 1), r);
  if (parameter)
    *parameter = r.parameter;
  // A hit needs both S_OK and a set intersects flag. The parameter above is copied out even on a
  // miss.
  return hr == S_OK && r.intersects;
}

double Range(const RKMPolyBoundingVolume &bv, bool max, const RKMMathTransformation *T = nullptr)
{
  const RKMPolyBVRange range(bv, T);
  // One pair of limits bounds every coordinate at once. For example, a sphere at (1, 2, 3) with
  // radius 1 gives min(1, 2, 3) - 1 = 0 and max + 1 = 4.
  return max ? range.MaxLimit() : range.MinLimit();
}
} // namespace

TEST(RKMPolyBVQueries, KnownCases)
{
  const RKMMathTransformation twice = Affine(2, RKMMathVector()), shifted = Affine(1, RKMMathVector(10, 0, 0));
  // raised spans z 1..2, so its lowest face lies 1 from z = 0. The plane is missed within
  // tolerance 0.5 and met at tolerance exactly 1.
  const RKMPolyAABB raised(RKMMathBox(-1, 1, -1, 1, 1, 2));
  // A radius of 2 and a limit of 1 along x reach x = ±(1 + 2) = ±3, which the capsule's range row
  // checks to within 1e-14 above.
  const RKMPolyBoundingCylinder capsule(RKMMathPoint(0, 0, 0), RKMMathVector(1, 0, 0), 2, 1);
  const RKMMathPlane z0 = Plane({0, 0, 0}, {0, 0, 1}), z5 = Plane({0, 0, 5}, {0, 0, 1}),
                     x0 = Plane({0, 0, 0}, {1, 0, 0}), z15 = Plane({0, 0, 1.5}, {0, 0, 1});
  // Both are captured by reference, and any row that reads d or t writes it first inside the same
  // lambda.
  double d = -1, t = -1;
  // Rows worth tracing: scaling the unit sphere by 2 gives radius 2, past z = 1.5. (1.5, 0, 0)
  // lies 0.5 beyond the face x = 1, so tolerance 0.4 misses and 0.5 meets. The shifted cube spans
  // x 10..11. The sphere at (0, 2, 0) with radius 1 has farthest distance 3 from the x axis,
  // squared 9. The ray from x = -5 reaches the face x = 0 at parameter 5.
  const struct
  {
    const char *what;
    bool expected;
    std::function<bool()> answer;
  } table[] = {
      {"box above z = 0, tolerance 0.5", false, [&] { return RKMPolyBVPlaneIntersector(raised, z0, 0.5, nullptr).Intersect(); }},
      {"box above z = 0, tolerance 1", true, [&] { return RKMPolyBVPlaneIntersector(raised, z0, 1, nullptr).Intersect(); }},
      {"slab against x = 0", true, [&] { return RKMPolyBVPlaneIntersector(kSlab, x0, 0, nullptr).Intersect(); }},
      {"slab against z = 5", false, [&] { return RKMPolyBVPlaneIntersector(kSlab, z5, 0, nullptr).Intersect(); }},
      {"infinite cylinder against z = 5", true, [&] { return RKMPolyBVPlaneIntersector(kDownward, z5, 0, nullptr).Intersect(); }},
      {"sphere scaled by 2 against z = 1.5", true, [&] { return RKMPolyBVPlaneIntersector(kUnitSphere, z15, 0, &twice).Intersect(); }},
      {"(1.5, 0, 0) in the cube, tolerance 0.4", false, [&] { return RKMPolyBVPointIntersector(kUnitCube, {1.5, 0, 0}, 0.4, nullptr).Intersect(); }},
      {"(1.5, 0, 0) in the cube, tolerance 0.5", true, [&] { return RKMPolyBVPointIntersector(kUnitCube, {1.5, 0, 0}, 0.5, nullptr).Intersect(); }},
      {"(10.5, .5, .5) in the moved cube", true, [&] { return RKMPolyBVPointIntersector(kUnitCube, {10.5, .5, .5}, 0, &shifted).Intersect(); }},
      {"(.5, .5, .5) in the moved cube", false, [&] { return RKMPolyBVPointIntersector(kUnitCube, {.5, .5, .5}, 0, &shifted).Intersect(); }},
      {"any point in an oriented box", true, [&] { return RKMPolyBVPointIntersector(RKMPolyOBB(RKMMathBox(0, 1, 0, 1, 0, 1)), {9, 9, 9}, 0, nullptr).Intersect(); }},
      {"a point in a cylinder", false, [&] { return RKMPolyBVPointIntersector(kDownward, {0, 0, 0}, 0, nullptr).Intersect(); }},
      {"z-ray down from above the cube", true, [&] { return RKMPolyBVZRayIntersector(kUnitCube, {.5, .5, 3}, -1, 0).Intersect(); }},
      {"z-ray up from above the cube", false, [&] { return RKMPolyBVZRayIntersector(kUnitCube, {.5, .5, 3}, 1, 0).Intersect(); }},
      {"z-ray of sense 0", false, [&] { return RKMPolyBVZRayIntersector(kUnitCube, {.5, .5, .5}, 0, 0).Intersect(); }},
      {"sphere (1, 2, 3) r 1 ranges over [0, 4]", true, [&] { const RKMPolyBoundingSphere s({1, 2, 3}, 1); return std::fabs(Range(s, false)) < 1e-13 && std::fabs(Range(s, true) - 4) < 1e-13; }},
      {"slab ranges everywhere", true, [&] { return Range(kSlab, false) == -RKMMathInfinite && Range(kSlab, true) == RKMMathInfinite; }},
      {"capsule of radius 2 reaches ±3", true, [&] { return Range(capsule, false) <= -3 && Range(capsule, true) >= 3 && Range(capsule, true) < 3 + 1e-14; }},
      {"sphere at 2 from the line: 9", true, [&] { return RKMPolyBVToLineDistanceMax().GetMaxSquareDistance(RKMPolyBoundingSphere({0, 2, 0}, 1), RKMMathLine({0, 0, 0}, {1, 0, 0}), d) == S_OK && std::fabs(d - 9) < 1e-13; }},
      {"slab to a line fails, output kept", true, [&] { d = 7; return RKMPolyBVToLineDistanceMax().GetMaxSquareDistance(kSlab, RKMMathLine(), d) == E_FAIL && d == 7; }},
      {"ray along x enters the cube at 5", true, [&] { return Ray({-5, .5, .5}, {1, 0, 0}, 1e-6, &t) && t == 5; }},
      {"ray from inside: parameter 0", true, [&] { return Ray({.5, .5, .5}, {1, 0, 0}, 1e-6, &t) && t == 0; }},
      {"ray along y beside the cube", false, [&] { return Ray({-5, .5, .5}, {0, 1, 0}, 1e-6); }},
      {"ray along x above the cube, tolerance 0", false, [&] { return Ray({-5, 5, .5}, {1, 0, 0}, 0); }},
      {"ray from NaN", false, [&] { return Ray({NAN, .5, .5}, {1, 0, 0}, 0); }},
  };
  for (const auto &row : table)
    EXPECT_EQ(row.expected, row.answer()) << row.what;
  RKMPolyRayAABBIntersector::Result untouched;
  untouched.parameter = 3;
  // A default direction and a default box give E_FAIL, and the result's parameter keeps the 3 set
  // above.
  EXPECT_EQ(E_FAIL, RKMPolyRayAABBIntersector(0, 1).Run({0, 0, 0}, RKMMathDirection(), RKMMathBox(), untouched));
  EXPECT_EQ(3.0, untouched.parameter);
}

TEST(RKMPolyBVQueries, SampledPointsOfPlacedVolumesAreCovered)
{
  const std::uint64_t seed = 4505;
  SCOPED_TRACE("seed " + std::to_string(seed));
  bvtest::Rng g(seed);
  for (int trial = 0; trial < 600; ++trial)
  {
    // Volume kinds cycle every trial. Within each 12 trials, the first 6 use a rigid map and the
    // rest a uniform scale.
    const int kind = trial % bvtest::kVKindCount;
    const bvtest::TKind tkind = trial % 12 < 6 ? bvtest::TKind::Rigid : bvtest::TKind::UniformScale;
    const bvtest::BVPtr bv = bvtest::RandomVolume(g, kind);
    const RKMMathTransformation T = bvtest::RandomTransformation(g, tkind);
    const RKMMathLine line(bvtest::RandomPoint(g, 4), bvtest::RandomUnit(g));
    // The range is of the placed volume, so it is checked against the placed samples p.
    const RKMPolyBVRange range(*bv, &T);
    double maxSquare = -1;
    const bool bounded = SUCCEEDED(RKMPolyBVToLineDistanceMax().GetMaxSquareDistance(*bv, line, maxSquare));
    // Only the box, oriented box and sphere kinds give a farthest squared distance; every other
    // kind must fail.
    EXPECT_EQ(bounded, kind == bvtest::kAABB || kind == bvtest::kOBB || kind == bvtest::kSphere);
    for (int k = 0; k < 30; ++k)
    {
      // local lies inside the unplaced volume, and p is its image under T.
      const RKMMathPoint local = bvtest::SampleInside(g, *bv), p = T * local;
      const std::string where = std::string(bvtest::Name(kind)) + ", " + bvtest::Name(tkind) + ", trial " +
                                std::to_string(trial);
      // Any plane through a point of the placed volume must meet it, whatever its random normal.
      ASSERT_TRUE(RKMPolyBVPlaneIntersector(*bv, Plane(p, bvtest::RandomUnit(g)), 0, &T).Intersect()) << where;
      // Capsules and infinite cylinders are not given the point test, in line with the table row
      // where a point on a cylinder's axis gets false.
      if (kind != bvtest::kCapsule && kind != bvtest::kInfiniteCylinder)
      {
        ASSERT_TRUE(RKMPolyBVPointIntersector(*bv, p, 0, &T).Intersect()) << where;
      }
      for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(range.MinLimit() <= p[i] && p[i] <= range.MaxLimit()) << where;
      if (bounded)
      {
        // maxSquare was computed for the unplaced volume, so the line distance is taken to the
        // local sample, not to p.
        ASSERT_LE(line.SquareDistanceTo(local), maxSquare) << where;
      }
    }
  }
}

TEST(RKMPolyBVQueries, RayAgainstBoxMatchesExactReference)
{
  const std::uint64_t seed = 4506;
  SCOPED_TRACE("seed " + std::to_string(seed));
  bvtest::Rng g(seed);
  // With tolerance 0, each answer can be compared directly with the exact oracle.
  const RKMPolyRayAABBIntersector exact(0, 1);
  int hits = 0, misses = 0;
  for (int trial = 0; trial < 20000; ++trial)
  {
    // b adds non-negative offsets of up to 2 to a, so lo never exceeds hi on any axis.
    const RKMMathPoint a = bvtest::RandomPoint(g, 2), b = a + RKMMathVector(bvtest::Uniform(g, 0, 2),
                                                                          bvtest::Uniform(g, 0, 2),
                                                                          bvtest::Uniform(g, 0, 2));
    const double lo[3] = {a.x, a.y, a.z}, hi[3] = {b.x, b.y, b.z};
    // Rays aimed near the box; a third of them along an axis, the other components exactly 0.
    RKMMathPoint o = bvtest::RandomPoint(g, 4), target;
    for (int i = 0; i < 3; ++i)
      target[i] = bvtest::Uniform(g, lo[i] - 0.5, hi[i] + 0.5);
    RKMMathVector d = target - o;
    // Every third trial moves the origin along one axis away from the target and aims exactly
    // along that axis, so the other two direction components are exact zeros.
    if (trial % 3 == 0)
    {
      const int axis = static_cast<int>(g() % 3);
      o = target;
      o[axis] = bvtest::Uniform(g, -4, 4);
      d = RKMMathVector(0, 0, 0);
      d[axis] = g() % 2 ? 1 : -1;
    }
    const RKMMathDirection dir(d);
    double entry = 0;
    // The oracle gives the exact answer and, on a hit, the entry parameter.
    const bool expected = RKMDistanceOracle::RayMeetsBox(o, dir, lo, hi, entry);
    // Rays that pass within rounding of an edge or a face plane may go either way.
    const RKMMathPoint close = o + dir * entry;
    bool nearBoundary = false;
    // A trial is skipped when the origin lies within 1e-12 of a face plane, or when a hit grazes
    // within 1e-9 of a face plane on an axis the ray does not move along. For example, a ray along
    // x with y just 1e-10 past hi[1] could round either way.
    for (int i = 0; i < 3; ++i)
      nearBoundary = nearBoundary || std::fabs(o[i] - lo[i]) < 1e-12 || std::fabs(o[i] - hi[i]) < 1e-12 ||
                     (expected && (std::fabs(close[i] - lo[i]) < 1e-9 || std::fabs(close[i] - hi[i]) < 1e-9) &&
                      dir[i] == 0);
    RKMPolyRayAABBIntersector::Result r;
    // The run happens before the skip, so even boundary trials go through the intersector.
    const HRESULT hr = exact.Run(o, dir, RKMMathBox(a, b), r);
    if (nearBoundary)
      continue;
    // A hit must return S_OK and a miss S_FALSE, not merely set the flag.
    ASSERT_EQ(expected ? S_OK : S_FALSE, hr) << "trial " << trial;
    ASSERT_EQ(expected, r.intersects != 0) << "trial " << trial;
    if (expected)
    {
      // The tolerance is relative to the entry, for example 1e-14 × 11 = 1.1e-13 at entry 10.
      EXPECT_NEAR(entry, r.parameter, 1e-14 * (1 + entry)) << "trial " << trial;
    }
    (expected ? hits : misses)++;
  }
  // Hits and misses must each exceed 2000 of the 20000 trials, not counting skipped ones, so that
  // the sampling exercises both outcomes.
  EXPECT_GT(hits, 2000);
  EXPECT_GT(misses, 2000);
}
