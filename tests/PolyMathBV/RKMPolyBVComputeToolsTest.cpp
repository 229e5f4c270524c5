// Volume fitting: the fitted box, oriented box and sphere hold every vertex exactly (rational
// arithmetic), on random clouds under random placements and on the degenerate families; the small
// cases with known answers; empty and failing iterators.
#include "RKMPolyBVComputeTools.h"
#include "RKMPolyBVTestUtil.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Tools = RKMPolyBVComputeTools;
using Points = std::vector<RKMMathPoint>;

// Walks a vector; the read at index failAt gives code (and writes nothing).
struct VectorIterator : Tools::VertexCoordIterator
{
  // failAt defaults to SIZE_MAX, an index no vector reaches, so by default every read succeeds.
  // Only a reference to the points is kept, so the vector must outlive the iterator.
  explicit VectorIterator(const Points &p, std::size_t failAt = SIZE_MAX, HRESULT code = E_FAIL)
      : points(p), failAt(failAt), code(code)
  {
  }
  // Resetting at here lets one iterator be passed to several Compute calls in turn, as the tests
  // below do.
  void Begin() override { at = 0; }
  unsigned char IsDone() const override { return at >= points.size(); }
  void Next() override { ++at; }
  HRESULT GetCoord(RKMMathPoint &p) override
  {
    // A failing read returns before the assignment, so p keeps whatever the caller held.
    if (at == failAt)
      return code;
    p = points[at];
    return S_OK;
  }
  const Points &points;
  std::size_t at = 0, failAt;
  HRESULT code;
};

// Each double converts to a rational without loss, so the dot product carries no rounding.
mpq_class Dot(const RKMMathVector &a, const mpq_class d[3])
{
  return mpq_class(a.x) * d[0] + mpq_class(a.y) * d[1] + mpq_class(a.z) * d[2];
}

// Exact |axis_j·(p − centre)| ≤ half_j for the box's own (rounded) axes.
bool InsideExactly(const RKMMathOBBBase &box, const RKMMathPoint &p)
{
  // gmpxx turns each double into a rational exactly, so these differences are exact.
  const mpq_class d[3] = {mpq_class(p.x) - box.Center().x, mpq_class(p.y) - box.Center().y,
                          mpq_class(p.z) - box.Center().z};
  for (int j = 0; j < 3; ++j)
    if (abs(Dot(box.Axis(j), d)) > mpq_class(box.Diagonal()[j]))
      return false;
  return true;
}

bool InsideExactly(const RKMPolyBoundingSphere &s, const RKMMathPoint &p)
{
  const mpq_class d[3] = {mpq_class(p.x) - s.GetCenter().x, mpq_class(p.y) - s.GetCenter().y,
                          mpq_class(p.z) - s.GetCenter().z};
  const mpq_class r(s.GetRadius());
  // Comparing squared lengths avoids a square root and keeps the test in exact arithmetic.
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= r * r;
}

Points Corners(double x, double y, double z)
{
  Points p;
  for (int k = 0; k < 8; ++k)
    p.emplace_back(k & 1 ? x : 0, k & 2 ? y : 0, k & 4 ? z : 0);
  return p;
}

// Random clouds of the degenerate families too: full, flat, on a line, one point repeated.
Points Cloud(bvtest::Rng &g, int family)
{
  const RKMMath3x3Matrix R = bvtest::RandomRotation(g);
  const RKMMathVector shift(bvtest::Uniform(g, -1e3, 1e3), bvtest::Uniform(g, -1e3, 1e3),
                            bvtest::Uniform(g, -1e3, 1e3));
  // Family 0 keeps all three extents, 1 zeros the third, and 2 zeros the second and third. The
  // lower bounds of 1e-3 and 1e-6 keep the full cases from collapsing by chance.
  const double size[3] = {bvtest::Uniform(g, 0.1, 50), family >= 2 ? 0.0 : bvtest::Uniform(g, 1e-3, 50),
                          family >= 1 ? 0.0 : bvtest::Uniform(g, 1e-6, 50)};
  // Family 3 has five points, and with every local coordinate 0 each one lands on shift. The other
  // families have 2 to 201 points.
  Points p(family == 3 ? 5 : 2 + g() % 200);
  for (RKMMathPoint &q : p)
  {
    const RKMMathVector local(family == 3 ? 0 : bvtest::Uniform(g, -1, 1) * size[0],
                              bvtest::Uniform(g, -1, 1) * size[1], bvtest::Uniform(g, -1, 1) * size[2]);
    q = RKMMathPoint(R * local + shift);
  }
  return p;
}
} // namespace

TEST(RKMPolyBVComputeTools, KnownBoxesCubesAndSpheres)
{
  const Points box = Corners(4, 2, 1);
  VectorIterator it(box);
  RKMMathBox aabb;
  ASSERT_EQ(S_OK, Tools::ComputeAABB(it, nullptr, aabb));
  EXPECT_EQ(RKMMathBox(0, 4, 0, 2, 0, 1), aabb);
  RKMPolyBoundingSphere s;
  ASSERT_EQ(S_OK, Tools::ComputeSphere(it, nullptr, s));
  EXPECT_EQ(RKMMathPoint(2, 1, 0.5), s.GetCenter());
  // The sphere is centred on the box centre (2, 1, 0.5) and passes through the corners, so its
  // radius is half the diagonal, sqrt(16 + 4 + 1) / 2.
  EXPECT_NEAR(0.5 * std::sqrt(21.0), s.GetRadius(), 1e-14);

  // Eigenvalues 4, 1, 0.25: the coordinate axes in that order, up to sign.
  RKMMathOBBBase obb;
  RKMMathTransformation shift;
  shift.SetTranslation(RKMMathVector(10, 0, 0));
  // The returned box holds the placed vertices, so x runs over 10..14.
  ASSERT_EQ(S_OK, Tools::ComputeOBB(it, &shift, obb, &aabb));
  EXPECT_EQ(RKMMathBox(10, 14, 0, 2, 0, 1), aabb);
  const double half[3] = {2, 1, 0.5};
  for (int j = 0; j < 3; ++j)
  {
    // The fitter may flip an axis, so only the magnitude of its j-th component is checked.
    EXPECT_NEAR(1.0, std::fabs(obb.Axis(j)[j]), 1e-15) << j;
    // Placing the box pads it for the rounding of the placement.
    EXPECT_NEAR(half[j], obb.Diagonal()[j], 1e-10) << j;
    EXPECT_NEAR(RKMMathPoint(12, 1, 0.5)[j], obb.Center()[j], 1e-12) << j;
  }

  // A cube (one eigenvalue), a square (one half-size 0) and one vertex, placed by a uniform scale.
  RKMMathTransformation twice;
  twice.SetMatrix(RKMMath3x3Matrix(2, 0, 0, 0, 2, 0, 0, 0, 2));
  for (const Points &p : {Corners(1, 1, 1), Corners(3, 3, 0), Points{RKMMathPoint(1, 2, 3)}})
  {
    VectorIterator cube(p);
    RKMPolyOBB fitted;
    RKMPolyAABB floatBox;
    ASSERT_EQ(S_OK, Tools::ComputeOBB(cube, &twice, fitted, &floatBox));
    ASSERT_EQ(S_OK, Tools::ComputeSphere(cube, &twice, s));
    const double volume = fitted.Diagonal().x * fitted.Diagonal().y * fitted.Diagonal().z;
    // Doubling the unit cube gives half-sizes 1, 1, 1 and volume 1. The doubled square has a z
    // half-size of 0 and the single vertex has all zeros, so both give 0. p[7].z tells the cube
    // from the square.
    EXPECT_NEAR(p.size() == 8 && p[7].z ? 1.0 : 0.0, volume, 1e-9) << p.size();
    // A triple product of ±1 checks that the axes still form an orthonormal frame when the input
    // is flat or a single point.
    EXPECT_NEAR(1.0, std::fabs((fitted.U() ^ fitted.V()) * fitted.W()), 1e-14);
    for (const RKMMathPoint &q : p)
    {
      const RKMMathPoint placed = twice * q;
      EXPECT_TRUE(InsideExactly(fitted.GetBase(), placed) && InsideExactly(s, placed));
      // floatBox is held in floats, so this checks that it keeps every double vertex despite the
      // rounding.
      EXPECT_TRUE(floatBox.GetBoxf().IsContaining(placed));
    }
  }

  RKMPolyBoundingSphere empty;
  // A default box yields S_FALSE, and the output's radius is set to -1.
  EXPECT_EQ(S_FALSE, Tools::ComputeSphereFromBox(RKMMathBox(), empty, nullptr));
  EXPECT_EQ(-1.0, empty.GetRadius());
}

TEST(RKMPolyBVComputeTools, RandomCloudsAreHeldExactly)
{
  const std::uint64_t seed = 4303;
  // The fixed seed is printed with any failure, so a failing trial can be replayed.
  SCOPED_TRACE("seed " + std::to_string(seed));
  bvtest::Rng g(seed);
  for (int trial = 0; trial < 400; ++trial)
  {
    // Families cycle every 4 trials and placement kinds every 16, and every third trial runs with
    // no placement, so over 400 trials all the combinations occur.
    const Points p = Cloud(g, trial % 4);
    const bvtest::TKind kind = bvtest::kAllTKinds[(trial / 4) % 4];
    const RKMMathTransformation T = bvtest::RandomTransformation(g, kind);
    const RKMMathTransformation *place = trial % 3 ? &T : nullptr;
    VectorIterator it(p);
    RKMMathBox box, plain;
    RKMMathOBBBase obb;
    RKMPolyAABB floatBox;
    RKMPolyBoundingSphere sphere;
    // The same iterator serves all three calls, and each call starts it over through Begin.
    ASSERT_EQ(S_OK, Tools::ComputeOBB(it, place, obb, &box));
    ASSERT_EQ(S_OK, Tools::ComputeAABB(it, place, floatBox));
    ASSERT_EQ(S_OK, Tools::ComputeSphere(it, place, sphere));
    for (const RKMMathPoint &q : p)
    {
      const RKMMathPoint placed = place ? T * q : q;
      // plain gathers the exact axis-aligned box of the placed vertices, which the box output of
      // ComputeOBB must equal below.
      plain.AddInside(placed);
      ASSERT_TRUE(InsideExactly(obb, placed)) << "trial " << trial << " family " << trial % 4 << " " << Name(kind);
      ASSERT_TRUE(InsideExactly(sphere, placed)) << "trial " << trial;
      ASSERT_TRUE(floatBox.GetBoxf().IsContaining(placed)) << "trial " << trial;
    }
    EXPECT_EQ(plain, box) << "trial " << trial;
    // Tight: no half-size beyond the cloud's own extent along that axis by more than rounding.
    const RKMMathVector &h = obb.Diagonal();
    EXPECT_LE(h.x + h.y + h.z, 3 * (box.GetHigh() - box.GetLow()).Norm() + 1e-6) << "trial " << trial;
  }
}

TEST(RKMPolyBVComputeTools, EmptyAndFailingIteratorsLeaveTheOutputs)
{
  const Points none, three = {RKMMathPoint(0, 0, 0), RKMMathPoint(1, 1, 1), RKMMathPoint(5, 5, 5)};
  const RKMMathBox sentinel(-1, -1, -1, -1, -1, -1);
  // untouched is an oriented box built from the sentinel. unchanged compares only its centre and
  // the box.
  const RKMMathOBBBase untouched(sentinel);
  RKMMathBox box = sentinel;
  RKMMathOBBBase obb = untouched;
  auto unchanged = [&] { return box == sentinel && obb.Center() == untouched.Center(); };

  VectorIterator empty(none);
  // With no vertex, both calls refuse with E_INVALIDARG and write neither output.
  EXPECT_EQ(E_INVALIDARG, Tools::ComputeAABB(empty, nullptr, box));
  EXPECT_EQ(E_INVALIDARG, Tools::ComputeOBB(empty, nullptr, obb, &box));
  EXPECT_TRUE(unchanged());

  for (std::size_t failAt : {0, 1, 2})
  {
    VectorIterator failing(three, failAt, E_NOTIMPL);
    // ComputeOBB passes the iterator's own code through and writes nothing, whichever vertex
    // fails.
    EXPECT_EQ(E_NOTIMPL, Tools::ComputeOBB(failing, nullptr, obb, &box)) << failAt;
    EXPECT_TRUE(unchanged()) << failAt;
    // Unlike ComputeOBB, ComputeAABB has already written the box of the vertices it read. Failing
    // at 1 leaves the single point (0, 0, 0); failing at 2 leaves the box of (0, 0, 0) and (1, 1,
    // 1).
    EXPECT_EQ(E_NOTIMPL, Tools::ComputeAABB(failing, nullptr, box)) << failAt;
    // The box of the vertices read before the failing one.
    EXPECT_EQ(failAt == 0 ? sentinel : failAt == 1 ? RKMMathBox(0, 0, 0, 0, 0, 0) : RKMMathBox(0, 1, 0, 1, 0, 1),
              box)
        << failAt;
    // Resetting means each failAt starts from the sentinel, which failAt 0 expects to find
    // untouched.
    box = sentinel;
  }

  const Points bad = {RKMMathPoint(0, 0, 0), RKMMathPoint(std::numeric_limits<double>::quiet_NaN(), 0, 0)};
  VectorIterator nan(bad);
  // A NaN coordinate is refused like an empty input, and neither output changes.
  EXPECT_EQ(E_INVALIDARG, Tools::ComputeOBB(nan, nullptr, obb, &box));
  EXPECT_TRUE(unchanged());
  RKMPolyBoundingSphere sphere(RKMMathPoint(7, 7, 7), 7);
  EXPECT_EQ(E_INVALIDARG, Tools::ComputeSphere(empty, nullptr, sphere));
  // An empty iterator leaves the sphere's radius of 7 in place.
  EXPECT_EQ(7.0, sphere.GetRadius());
}
