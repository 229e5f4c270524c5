// The placing visitors checked against the placement applied to evaluations of the original, and the
// bounding volumes against dense samples of their surfaces, plus the inflation rule and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RKMMathBox.h"
#include "RKMMathLine.h"
#include "RKMMathOBBBase.h"
#include "RKMMathTransformation.h"
#include "RKMPolyAABB.h"
#include "RKMPolyBoundingCylinder.h"
#include "RKMPolyBoundingPlane.h"
#include "RKMPolyBoundingSphere.h"
#include "RKMPolyMathConeSurface.h"
#include "RKMPolyMathCylinderSurface.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathSolidOfRevolutionSurface.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathSurfaceApplyTransformVisitor.h"
#include "RKMPolyMathSurfaceApplyTranslationVisitor.h"
#include "RKMPolyMathSurfaceBVComputeVisitor.h"
#include "RKMPolyMathTorusSurface.h"
#include "RKMPolyMathTriangleSurfaceWithSupport.h"
#include "RKMPolyOBB.h"

namespace
{
using V = RKMMathVector;
using P = RKMMathPoint;
using Surface = std::unique_ptr<RKMPolyMathQuadSurface>;
// A quiet NaN, used below as an inflation ratio that every compute call must refuse with
// E_INVALIDARG.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each call builds a fresh distribution over [lo, hi) on the shared generator, so the order of
// calls fixes every value a seed produces.
double Uniform(std::mt19937_64 &g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }
V RandomVector(std::mt19937_64 &g, double h) { return V(Uniform(g, -h, h), Uniform(g, -h, h), Uniform(g, -h, h)); }

/// A random rotation: its columns are a direct orthonormal frame.
RKMMath3x3Matrix RandomRotation(std::mt19937_64 &g)
{
  // A draw that Normalize refuses is drawn again, so u leaves the loop with unit length.
  V u;
  do
    u = RandomVector(g, 1);
  while (u.Normalize() != S_OK);
  // Crossing with u makes v orthogonal to u; its normalization status is not checked here.
  V v = u ^ RandomVector(g, 1);
  v.Normalize();
  // With u and v unit and orthogonal, u ^ v is unit and completes a right-handed frame, so the
  // matrix is a rotation with determinant +1.
  return RKMMath3x3Matrix::FromColumns(u, v, u ^ v);
}

// The translation's coordinates lie within ±10.
RKMMathTransformation RandomRigid(std::mt19937_64 &g) { return {RandomRotation(g), RandomVector(g, 10)}; }

/// Plane, cylinder, sphere, cone and torus on one random frame, orientations flipped at random.
std::vector<Surface> RandomSurfaces(std::mt19937_64 &g)
{
  // All five surfaces share this frame and the origin o.
  const RKMMath3x3Matrix frame = RandomRotation(g);
  const V u = frame.GetColumn(0), v = frame.GetColumn(1), w = frame.GetColumn(2);
  const P o(RandomVector(g, 5));
  // r serves as the cylinder and sphere radius, the torus minor radius and the cone's reference
  // radius; alpha stays below π/2.
  const double r = Uniform(g, 0.5, 3), alpha = Uniform(g, 0.1, 1.3);
  // One sign goes to the plane, sphere, cone and torus; the cylinder keeps its default
  // orientation.
  const int orientation = g() % 2 ? 1 : -1;
  auto *plane = new RKMPolyMathPlaneSurface();
  auto *cylinder = new RKMPolyMathCylinderSurface(o, w, r);
  auto *sphere = new RKMPolyMathSphereSurface(o, r);
  auto *cone = new RKMPolyMathConeSurface(o, w, alpha);
  // The major radius exceeds the minor radius r by at least 0.5.
  auto *torus = new RKMPolyMathTorusSurface(o, w, r + Uniform(g, 0.5, 4), r);
  std::vector<Surface> s;
  // The unique_ptrs take ownership first; the setters below then work through the raw pointers
  // they own.
  for (RKMPolyMathQuadSurface *q : std::vector<RKMPolyMathQuadSurface *>{plane, cylinder, sphere, cone, torus})
    s.emplace_back(q);
  plane->InitAxisSystem(o, u, v, w);
  cylinder->SetBaseAxis(u, v);
  sphere->SetBaseAxis(u, v, w);
  // The cone's base origin sits 1.5 along the axis from the apex o.
  cone->SetBaseAxis(o + w * 1.5, u, v);
  cone->SetRefRadius(r);
  torus->SetBaseAxis(u, v);
  // The comma operator runs both setters in order.
  plane->SetOrientation(orientation), sphere->SetOrientation(orientation);
  cone->SetOrientation(orientation), torus->SetOrientation(orientation);
  return s;
}

/// The copy, and a clone placed in place, evaluate as T applied to the original's evaluations.
template <class Visitor>
void CheckPlacing(Visitor visitor, const RKMMathTransformation &T, const RKMPolyMathQuadSurface &original,
                  std::mt19937_64 &g)
{
  // The surface type is traced so that a failure names the kind that broke.
  SCOPED_TRACE("type " + std::to_string(original.GetType()));
  RKMPolyMathSurface *raw = nullptr;
  // The copy comes back through raw and is wrapped at once, so it is freed even if a later ASSERT
  // returns.
  ASSERT_EQ(visitor.ApplyToACopy(original, raw), S_OK);
  const std::unique_ptr<RKMPolyMathSurface> copy(raw);
  ASSERT_NE(copy, nullptr);
  const RKMPolyMathQuadSurface *placed = copy->CastAsQuadSurface();
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->GetType(), original.GetType());
  // The clone, not the original, is placed in place, so the original still gives the reference
  // evaluations.
  const Surface itself(original.Clone());
  ASSERT_EQ(visitor.ApplyToItself(*itself), S_OK);
  for (int k = 0; k < 10; ++k)
  {
    // The same (u, v) is evaluated on the original, the copy and the in-place clone.
    const double u = Uniform(g, -4, 4), v = Uniform(g, -2, 2);
    P p[3];
    V n[3];
    original.Evaluate(u, v, p[0], n[0]);
    placed->Evaluate(u, v, p[1], n[1]);
    itself->Evaluate(u, v, p[2], n[2]);
    // The copy's point and normal must match T applied to the original's, within 1e-9 absolute.
    EXPECT_LE(p[1].DistanceTo(T * p[0]), 1e-9);
    EXPECT_LE((n[1] - T * n[0]).Norm(), 1e-9);
    // The copy and the in-place result are compared exactly, so both paths must round identically.
    EXPECT_EQ(p[2], p[1]);
    EXPECT_EQ(n[2], n[1]);
  }
}
} // namespace

TEST(RKMPolyMathSurfaceVisitors, PlacedCopiesAndSurfacesEvaluateAsThePlacedOriginal)
{
  // The seed is traced with the round so that a failure can be replayed.
  const unsigned seed = 7575u;
  std::mt19937_64 g(seed);
  for (int round = 0; round < 20; ++round)
  {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    const RKMMathTransformation rigid = RandomRigid(g);
    const V shift = RandomVector(g, 10);
    for (const Surface &original : RandomSurfaces(g))
    {
      CheckPlacing(RKMPolyMathSurfaceApplyTransformVisitor(rigid), rigid, *original, g);
      // The translation visitor is checked against a transformation that is the same shift alone.
      CheckPlacing(RKMPolyMathSurfaceApplyTranslationVisitor(shift), RKMMathTransformation(shift), *original, g);
    }
  }
}

TEST(RKMPolyMathSurfaceVisitors, TranslationMovesTheConesPointsAndOtherKindsAreNotPlaced)
{
  // Apex (1, 2, 3) on the z axis, half-angle 0.3; the base origin is set two units up, at (1, 2,
  // 5).
  RKMPolyMathConeSurface cone(P(1, 2, 3), V(0, 0, 1), 0.3);
  cone.SetBaseAxis(P(1, 2, 5), V(1, 0, 0), V(0, 1, 0));
  const V shift(-4, 0.5, 7);
  const RKMMathTransformation T(shift);
  ASSERT_EQ(RKMPolyMathSurfaceApplyTranslationVisitor(shift).ApplyToItself(cone), S_OK);
  // (1, 2, 3) + (−4, 0.5, 7) = (−3, 2.5, 10), and (1, 2, 5) + shift = (−3, 2.5, 12); these sums
  // are exact, so exact equality holds.
  EXPECT_EQ(cone.GetApex(), P(-3, 2.5, 10));
  EXPECT_EQ(cone.GetOrigin(), P(-3, 2.5, 12));
  // A translation must leave the frame and the half-angle untouched.
  EXPECT_TRUE(cone.GetU() == V(1, 0, 0) && cone.GetV() == V(0, 1, 0) && cone.GetW() == V(0, 0, 1));
  EXPECT_EQ(cone.GetHalfAngle(), 0.3);

  RKMPolyMathSolidOfRevolutionSurface revolution;
  const RKMPolyMathPlaneSurface support;
  RKMPolyMathTriangleSurfaceWithSupport triangle(&support, 0, 0, 1, 0, 0, 1);
  for (RKMPolyMathSurface *s : std::vector<RKMPolyMathSurface *>{&revolution, &triangle})
  {
    RKMPolyMathSurface *copy = nullptr, *other = nullptr;
    EXPECT_EQ(RKMPolyMathSurfaceApplyTransformVisitor(T).ApplyToACopy(*s, copy), E_NOTIMPL);
    EXPECT_EQ(RKMPolyMathSurfaceApplyTranslationVisitor(shift).ApplyToACopy(*s, other), E_NOTIMPL);
    // On E_NOTIMPL the out pointer stays null, leaving the caller nothing to free.
    EXPECT_TRUE(copy == nullptr && other == nullptr);
    EXPECT_EQ(RKMPolyMathSurfaceApplyTransformVisitor(T).ApplyToItself(*s), E_NOTIMPL);
    EXPECT_EQ(RKMPolyMathSurfaceApplyTranslationVisitor(shift).ApplyToItself(*s), E_NOTIMPL);
  }
}

TEST(RKMPolyMathSurfaceVisitors, VolumesHoldDenseSamplesOfTheirSurface)
{
  const unsigned seed = 7576u;
  std::mt19937_64 g(seed);
  const double pi = std::acos(-1.0);
  for (int round = 0; round < 20; ++round)
  {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    const RKMMathTransformation identity, rigid = RandomRigid(g);
    // Odd rounds pass a placement; even rounds pass null, which is checked as the identity.
    const RKMMathTransformation *T = round % 2 ? &rigid : nullptr;
    const RKMMathTransformation &placement = T ? rigid : identity;
    // The first ten rounds use no inflation, the rest a ratio in [0, 0.2); since the checks are
    // containment, a non-negative ratio must not break them.
    RKMPolyMathSurfaceBVComputeVisitor bv(round < 10 ? 0.0 : Uniform(g, 0.0, 0.2));
    const std::vector<Surface> surfaces = RandomSurfaces(g);
    const RKMPolyMathQuadSurface &plane = *surfaces[0], &cylinder = *surfaces[1], &sphere = *surfaces[2];

    RKMPolyBoundingSphere ball;
    RKMMathBox box;
    RKMPolyAABB aabb;
    RKMMathOBB obb;
    RKMPolyOBB polyObb;
    // The tube starts finite (limit 5), so IsInfinite below shows that ComputeCylinder changed it.
    RKMPolyBoundingCylinder tube(P(0, 0, 0), V(1, 0, 0), 1.0, 5.0);
    RKMPolyBoundingPlane slab;
    ASSERT_EQ(bv.ComputeSphere(sphere, T, ball), S_OK);
    ASSERT_EQ(bv.ComputeAABB(sphere, T, box), S_OK);
    ASSERT_EQ(bv.ComputeAABB(sphere, T, aabb), S_OK);
    ASSERT_EQ(bv.ComputeOBB(sphere, T, obb), S_OK);
    ASSERT_EQ(bv.ComputeOBB(sphere, T, polyObb), S_OK);
    ASSERT_EQ(bv.ComputeCylinder(cylinder, T, tube), S_OK);
    ASSERT_EQ(bv.ComputePlane(plane, T, slab), S_OK);
    EXPECT_TRUE(tube.IsInfinite());
    // This is the line through the tube's centre along its direction, used for the distance
    // checks.
    const RKMMathLine axis(tube.GetCenter(), tube.GetDirection());
    // A 41 × 41 grid of the sphere's whole domain, poles and seam included; random points elsewhere.
    const double r = sphere.CastAsSphere()->GetRadius();
    for (int k = 0; k < 41 * 41; ++k)
    {
      P p;
      // Column k % 41 sweeps u over [0, 2πr] and row k / 41 sweeps v over [−πr/2, πr/2], both ends
      // included; for example, k = 40 gives u = 2πr, the seam again.
      sphere.Evaluate(2 * pi * r * (k % 41) / 40, pi * r * ((k / 41) / 40.0 - 0.5), p);
      p = placement * p;
      EXPECT_LE(p.DistanceTo(ball.GetCenter()), ball.GetRadius() + 1e-9);
      // The double box is checked with a 1e-9 tolerance; the float box of the AABB is checked with
      // none.
      EXPECT_TRUE(box.IsContaining(p, 1e-9) && aabb.GetBoxf().IsContaining(p));
      EXPECT_TRUE(obb.IsContaining(p, 1e-9) && polyObb.GetBase().IsContaining(p, 1e-9));
      // One random (u, v) pair feeds both the cylinder and the plane.
      const double u = Uniform(g, -20, 20), v = Uniform(g, -20, 20);
      cylinder.Evaluate(u, v, p);
      EXPECT_LE(axis.DistanceTo(placement * p), tube.GetRadius() + 1e-9);
      plane.Evaluate(u, v, p);
      EXPECT_LE(slab.DistanceTo(placement * p), 1e-9);
    }
  }
}

TEST(RKMPolyMathSurfaceVisitors, InflationKindsAndBadRatios)
{
  const P c(1, -2, 3);
  const RKMPolyMathSphereSurface small(c, 0.25), large(c, 10.0);
  // An axis-aligned cube of half-size h centred on c.
  const auto cube = [&](double h) { return RKMMathBox(c - V(h, h, h), c + V(h, h, h)); };
  RKMMathBox box;
  ASSERT_EQ(RKMPolyMathSurfaceBVComputeVisitor(0.5).ComputeAABB(small, nullptr, box), S_OK);
  // Ratio 0.5 on radius 0.25 grows the half-size by 0.5·0.25·√3 ≈ 0.2165.
  EXPECT_EQ(box, cube(0.25 + 0.5 * 0.25 * std::sqrt(3.0)));
  ASSERT_EQ(RKMPolyMathSurfaceBVComputeVisitor(0.01).ComputeAABB(large, nullptr, box), S_OK);
  // Ratio 0.01 on radius 10 grows the half-size by exactly 0.01, to 10.01, so the two radii expect
  // different growth.
  EXPECT_EQ(box, cube(10.01));
  RKMPolyBoundingSphere ball;
  ASSERT_EQ(RKMPolyMathSurfaceBVComputeVisitor(-0.5).ComputeSphere(large, nullptr, ball), S_OK);
  // A negative ratio shrinks: −0.5 takes the sphere's radius from 10 to 9.5.
  EXPECT_EQ(ball.GetRadius(), 9.5);

  RKMPolyMathPlaneSurface plane;
  // W is given with length 3, while the slab's normal must come out as the unit (0, 0, 1).
  plane.InitAxisSystem(c, V(1, 0, 0), V(0, 1, 0), V(0, 0, 3));
  // The slab's starting thickness of 0.5 is kept by the default visitor.
  RKMPolyBoundingPlane slab(V(1, 0, 0), P(), 0.5);
  ASSERT_EQ(RKMPolyMathSurfaceBVComputeVisitor().ComputePlane(plane, nullptr, slab), S_OK);
  EXPECT_TRUE(slab.GetOrigin() == c && slab.GetNormal() == V(0, 0, 1));
  EXPECT_EQ(slab.GetThickness(), 0.5);
  ASSERT_EQ(RKMPolyMathSurfaceBVComputeVisitor(-3.0).ComputePlane(plane, nullptr, slab), S_OK);
  EXPECT_EQ(slab.GetThickness(), 1.0); // |0.5 − 3·0.5|

  // A kind that gives another volume, kinds that give none (also placed), non-finite ratios: every
  // output stays as it was.
  const RKMMathTransformation shift(V(1, 1, 1));
  const RKMPolyMathConeSurface cone(c, V(0, 0, 1), 0.3);
  const RKMPolyMathSolidOfRevolutionSurface revolution;
  const double inf = std::numeric_limits<double>::infinity();
  struct Row
  {
    const RKMPolyMathSurface *surface;
    const RKMMathTransformation *T;
    double d;
    HRESULT hr;
  };
  // Rows: a plane asked for non-plane volumes gives S_FALSE, a cone or a solid of revolution gives
  // E_NOTIMPL (placed or not), and NaN or −∞ ratios give E_INVALIDARG even for a sphere.
  for (const Row &e : {Row{&plane, nullptr, 0.0, S_FALSE}, Row{&cone, nullptr, 0.0, E_NOTIMPL},
                       Row{&cone, &shift, 0.0, E_NOTIMPL}, Row{&revolution, &shift, 0.0, E_NOTIMPL},
                       Row{&small, nullptr, kNaN, E_INVALIDARG}, Row{&small, &shift, -inf, E_INVALIDARG}})
  {
    const RKMPolyMathSurfaceBVComputeVisitor original(e.d);
    // Working on a copy checks that the copy constructor carries the ratio.
    RKMPolyMathSurfaceBVComputeVisitor bv(original);
    // All outputs start from sevens, so any write on a failing call shows.
    const RKMMathBox before(P(7, 7, 7), P(8, 8, 8));
    RKMPolyBoundingSphere s(P(7, 7, 7), 7.0);
    RKMMathBox b = before;
    RKMPolyAABB a(before);
    RKMPolyOBB o(before);
    RKMPolyBoundingCylinder t(P(7, 7, 7), V(0, 1, 0), 7.0, 2.0);
    RKMPolyBoundingPlane p(V(0, 1, 0), P(7, 7, 7), 0.7);
    EXPECT_EQ(bv.ComputeSphere(*e.surface, e.T, s), e.hr);
    EXPECT_EQ(bv.ComputeAABB(*e.surface, e.T, b), e.hr);
    EXPECT_EQ(bv.ComputeAABB(*e.surface, e.T, a), e.hr);
    EXPECT_EQ(bv.ComputeOBB(*e.surface, e.T, o), e.hr);
    EXPECT_EQ(bv.ComputeCylinder(*e.surface, e.T, t), e.hr);
    if (e.hr != S_FALSE) // a plane surface gives its slab
    {
      EXPECT_EQ(bv.ComputePlane(*e.surface, e.T, p), e.hr);
    }
    EXPECT_TRUE(s.GetCenter() == P(7, 7, 7) && s.GetRadius() == 7.0);
    // The OBB built from the box (7, 7, 7)–(8, 8, 8) keeps its centre at (7.5, 7.5, 7.5).
    EXPECT_TRUE(b == before && a == RKMPolyAABB(before) && o.Center() == P(7.5, 7.5, 7.5));
    EXPECT_TRUE(t.GetCenter() == P(7, 7, 7) && t.GetRadius() == 7.0 && t.GetLimit() == 2.0);
    EXPECT_TRUE(p.GetOrigin() == P(7, 7, 7) && p.GetThickness() == 0.7);
  }
}
