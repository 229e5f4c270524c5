/*
 * Builds random inputs for the bounding-volume tests from one seeded std::mt19937_64: rotations
 * from normalized Gaussian quaternions, transformations of four kinds built on them, volumes of
 * six kinds, and points drawn inside a volume with a bias toward its faces, edges and corners.
 * RandomVolume and SampleInside work as a pair: the volume's type ID selects the sampling formula,
 * and kShrink keeps every sample off the boundary. Placed and Same let a test move a volume and
 * then compare volumes field by field with exact equality. The oriented-box helpers rebuild, move,
 * sample and test boxes using only center, axes and Diagonal, which they treat as per-axis
 * half-extents.
 */
#pragma once

// Random geometry for the bounding-volume tests: rotations, the four families of maps, volumes, points
// strictly inside them, and brute-force oriented-box oracles that use the box's own data only.

#include "RKMMath3x3Matrix.h"
#include "RKMMathBox.h"
#include "RKMMathOBBBase.h"
#include "RKMMathTransformation.h"
#include "RKMPolyAABB.h"
#include "RKMPolyBVClone.h"
#include "RKMPolyBVOperations.h"
#include "RKMPolyBVProperties.h"
#include "RKMPolyBoundingCylinder.h"
#include "RKMPolyBoundingPlane.h"
#include "RKMPolyBoundingSphere.h"
#include "RKMPolyOBB.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

namespace bvtest
{
using Rng = std::mt19937_64;
using BVPtr = std::unique_ptr<RKMPolyBoundingVolume>;
using BVs = std::initializer_list<const RKMPolyBoundingVolume *>;
using P = RKMPolyBVProperties;

// Keeps sampled points off the boundary by far more than the rounding of any placement.
constexpr double kShrink = 1.0 - 1e-9;

// A new distribution is built on each call, so a draw depends only on the engine state; the result
// lies in [a, b).
inline double Uniform(Rng &g, double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); }

// Three independent Gaussians give a direction that is uniform over the sphere; near-zero draws
// are rejected so that Normalize never divides by a tiny norm.
inline RKMMathVector RandomUnit(Rng &g)
{
  std::normal_distribution<double> n;
  RKMMathVector v;
  do
    v = RKMMathVector(n(g), n(g), n(g));
  while (v.Norm() < 1e-3);
  v.Normalize();
  return v;
}

// Uniform in the axis-aligned cube of half-size r centred on the origin.
inline RKMMathPoint RandomPoint(Rng &g, double r)
{
  return RKMMathPoint(Uniform(g, -r, r), Uniform(g, -r, r), Uniform(g, -r, r));
}

// Uniform over rotations (unit quaternion).
inline RKMMath3x3Matrix RandomRotation(Rng &g)
{
  // Four normalized Gaussians give a unit quaternion uniform over rotations; the matrix below is
  // the standard quaternion-to-rotation formula, so w = 1, x = y = z = 0 gives the identity.
  std::normal_distribution<double> n;
  double w = n(g), x = n(g), y = n(g), z = n(g);
  const double l = std::sqrt(w * w + x * x + y * y + z * z);
  w /= l, x /= l, y /= l, z /= l;
  return RKMMath3x3Matrix(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 2 * (x * y + w * z),
                          1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 2 * (x * z - w * y), 2 * (y * z + w * x),
                          1 - 2 * (x * x + y * y));
}

// The order must match kTKindNames, which Name indexes by the enumerator's value.
enum class TKind
{
  Rigid,
  UniformScale,
  NonUniformScale,
  Shear
};
constexpr TKind kAllTKinds[] = {TKind::Rigid, TKind::UniformScale, TKind::NonUniformScale, TKind::Shear};

constexpr const char *kTKindNames[] = {"rigid", "uniform scale", "non-uniform scale", "shear"};
inline const char *Name(TKind k) { return kTKindNames[static_cast<int>(k)]; }

// The linear part is built first and the translation is drawn last, from the cube of half-size 5;
// Rigid keeps M equal to the rotation R.
inline RKMMathTransformation RandomTransformation(Rng &g, TKind k)
{
  const RKMMath3x3Matrix R = RandomRotation(g);
  RKMMath3x3Matrix M = R;
  if (k == TKind::UniformScale)
  {
    // Reflections included: a negative scale must still scale lengths by |s|.
    const double s = Uniform(g, 0.2, 5.0) * (Uniform(g, 0, 1) < 0.3 ? -1.0 : 1.0);
    // With probability 0.3 the factor is negative, so s lies in [-5, -0.2) or [0.2, 5).
    M = R * RKMMath3x3Matrix(s, 0, 0, 0, s, 0, 0, 0, s);
  }
  else if (k == TKind::NonUniformScale)
    M = R * RKMMath3x3Matrix(Uniform(g, 0.2, 4), 0, 0, 0, Uniform(g, 0.2, 4), 0, 0, 0, Uniform(g, 0.2, 4)) *
        RandomRotation(g);
  else if (k == TKind::Shear)
    M = R * RKMMath3x3Matrix(1, Uniform(g, -1.5, 1.5), Uniform(g, -1.5, 1.5), 0, 1, Uniform(g, -1.5, 1.5), 0, 0, 1);
  return RKMMathTransformation(M, RandomPoint(g, 5).AsVector());
}

// Kinds of random volume: the five types plus the infinite cylinder, which behaves apart.
enum VKind
{
  kAABB,
  kSphere,
  kOBB,
  kSlab,
  kCapsule,
  kInfiniteCylinder,
  kVKindCount
};

constexpr const char *kVKindNames[] = {"AABB", "sphere", "OBB", "slab", "capsule", "infinite cylinder"};
inline const char *Name(int k) { return kVKindNames[k]; }

// Slabs and infinite cylinders extend without limit in some direction, so a sampler bounds those
// directions with a lateral range.
inline bool Unbounded(int kind) { return kind == kSlab || kind == kInfiniteCylinder; }

// Every volume is placed around a centre c drawn from the cube of half-size 3.
inline BVPtr RandomVolume(Rng &g, int kind)
{
  const RKMMathPoint c = RandomPoint(g, 3);
  switch (kind)
  {
  case kAABB:
    // c becomes the minimum corner; extents of 0.1 to 3 per axis keep the box non-degenerate.
    return BVPtr(
        new RKMPolyAABB(RKMMathBox(c, c + RKMMathVector(Uniform(g, 0.1, 3), Uniform(g, 0.1, 3), Uniform(g, 0.1, 3)))));
  case kSphere:
    return BVPtr(new RKMPolyBoundingSphere(c, Uniform(g, 0.1, 2.5)));
  case kOBB:
  {
    const RKMMath3x3Matrix R = RandomRotation(g);
    const RKMMathVector axes[3] = {R.GetColumn(0), R.GetColumn(1), R.GetColumn(2)};
    return BVPtr(new RKMPolyOBB(axes, RKMMathVector(Uniform(g, 0.05, 2), Uniform(g, 0.05, 2), Uniform(g, 0.05, 2)), c));
  }
  case kSlab:
    // The normal passed here is a random direction with length between 0.5 and 3, not a unit
    // vector.
    return BVPtr(new RKMPolyBoundingPlane(RandomUnit(g) * Uniform(g, 0.5, 3), c, Uniform(g, 0.05, 1.5)));
  case kCapsule:
    return BVPtr(
        new RKMPolyBoundingCylinder(c, RandomUnit(g) * Uniform(g, 0.5, 3), Uniform(g, 0.1, 1.5), Uniform(g, 0.1, 2.5)));
  default:
    // Passes -1.0 where the capsule passes a positive length; SampleInside treats a limit that is
    // not positive as unbounded.
    return BVPtr(new RKMPolyBoundingCylinder(c, RandomUnit(g), Uniform(g, 0.1, 1.5), -1.0));
  }
}

// Per axis: half the time on a face (±1), otherwise anywhere between, so corners, edges and faces
// are all visited.
inline double BoundaryBiased(Rng &g)
{
  const double u = Uniform(g, 0, 1);
  return u < 0.25 ? -1.0 : (u < 0.5 ? 1.0 : Uniform(g, -1, 1));
}

// For a unit n, |n.x| < 0.6 keeps the x axis far from n; otherwise |n.y| ≤ 0.8, so the y axis is
// at least about 37 degrees off and the cross product stays well away from zero.
inline RKMMathVector Perpendicular(const RKMMathVector &n)
{
  RKMMathVector p = n ^ (std::fabs(n.x) < 0.6 ? RKMMathVector(1, 0, 0) : RKMMathVector(0, 1, 0));
  p.Normalize();
  return p;
}

// A point strictly inside bv; along the unbounded directions of slabs and infinite cylinders, within
// `lateral` of the volume's origin.
inline RKMMathPoint SampleInside(Rng &g, const RKMPolyBoundingVolume &bv, double lateral = 20.0)
{
  // Half the time the radius factor is exactly kShrink, putting the point on the shrunk surface;
  // otherwise the cube root of a uniform value makes points uniform by volume in a ball.
  const double radial = Uniform(g, 0, 1) < 0.5 ? kShrink : kShrink * std::cbrt(Uniform(g, 0, 1));
  switch (bv.GetTypeID())
  {
  case RKMPolyBoundingVolume::TypeAABB:
  {
    // Each coordinate is the centre plus the half-width times kShrink times the bias; for lo = 0
    // and hi = 2 this gives 1 ± kShrink on a face.
    const RKMPolyBoxf &b = static_cast<const RKMPolyAABB &>(bv).GetBoxf();
    const double lo[3] = {b.GetXMin(), b.GetYMin(), b.GetZMin()}, hi[3] = {b.GetXMax(), b.GetYMax(), b.GetZMax()};
    RKMMathPoint p;
    for (int i = 0; i < 3; ++i)
      p[i] = 0.5 * (lo[i] + hi[i]) + 0.5 * (hi[i] - lo[i]) * kShrink * BoundaryBiased(g);
    return p;
  }
  case RKMPolyBoundingVolume::TypeSphere:
  {
    const auto &s = static_cast<const RKMPolyBoundingSphere &>(bv);
    return s.GetCenter() + RandomUnit(g) * (s.GetRadius() * radial);
  }
  case RKMPolyBoundingVolume::TypeOBB:
  {
    const auto &o = static_cast<const RKMPolyOBB &>(bv);
    // Diagonal supplies the half-extents along U, V and W.
    const RKMMathVector h = o.Diagonal();
    return o.Center() + o.U() * (h.x * kShrink * BoundaryBiased(g)) + o.V() * (h.y * kShrink * BoundaryBiased(g)) +
           o.W() * (h.z * kShrink * BoundaryBiased(g));
  }
  case RKMPolyBoundingVolume::TypePlane:
  {
    const auto &s = static_cast<const RKMPolyBoundingPlane &>(bv);
    // GetThickness is scaled about the origin as a half-thickness along n; e1 and e2 span the
    // plane, and lateral bounds both unbounded directions.
    const RKMMathVector &n = s.GetNormal(), e1 = Perpendicular(n), e2 = n ^ e1;
    return s.GetOrigin() + n * (s.GetThickness() * kShrink * BoundaryBiased(g)) + e1 * Uniform(g, -lateral, lateral) +
           e2 * Uniform(g, -lateral, lateral);
  }
  default:
  {
    const auto &c = static_cast<const RKMPolyBoundingCylinder &>(bv);
    // A positive limit is used as the half-length along the axis; otherwise lateral bounds the
    // axis instead.
    const double L = c.GetLimit() > 0.0 ? c.GetLimit() : lateral;
    return c.GetCenter() + c.GetDirection() * (L * kShrink * BoundaryBiased(g)) +
           RandomUnit(g) * (c.GetRadius() * radial);
  }
  }
}

// A kind the library does not know: every question must get the neutral answer.
class UnknownBV : public RKMPolyBoundingVolume
{
public:
  // Returning E_NOTIMPL means no visitor ever sees this volume's contents.
  HRESULT Accept(RKMPolyBVConstVisitor &) const override { return E_NOTIMPL; }
  TypeID GetTypeID() const override { return static_cast<TypeID>(7); }
};

// The returned pointer owns the clone.
inline BVPtr Clone(const RKMPolyBoundingVolume &bv) { return BVPtr(RKMPolyBVClone::Clone(&bv)); }

// The volume placed by T, made anew (a clone for no placement).
inline BVPtr Placed(const RKMPolyBoundingVolume &bv, const RKMMathTransformation *T)
{
  RKMPolyBoundingVolume *raw = nullptr;
  // With no transformation the result is a clone; if CreateTransformedInstance does not return
  // S_OK, the result is null, so callers must check it.
  return !T ? Clone(bv) : RKMPolyBVOperations::CreateTransformedInstance(bv, *T, raw) == S_OK ? BVPtr(raw) : nullptr;
}

// Bit-for-bit the same volume: "unchanged" is meant literally.
inline bool Same(const RKMPolyBoundingVolume &a, const RKMPolyBoundingVolume &b)
{
  using BV = RKMPolyBoundingVolume;
  if (a.GetTypeID() != b.GetTypeID())
    return false;
  if (a.GetTypeID() == BV::TypeAABB)
    return static_cast<const RKMPolyAABB &>(a) == static_cast<const RKMPolyAABB &>(b);
  if (a.GetTypeID() == BV::TypeSphere)
  {
    const auto &x = static_cast<const RKMPolyBoundingSphere &>(a), &y = static_cast<const RKMPolyBoundingSphere &>(b);
    return x.GetCenter() == y.GetCenter() && x.GetRadius() == y.GetRadius();
  }
  if (a.GetTypeID() == BV::TypeOBB)
  {
    const auto &x = static_cast<const RKMPolyOBB &>(a), &y = static_cast<const RKMPolyOBB &>(b);
    // Two undefined boxes are equal regardless of their stored fields; one defined and one
    // undefined box are not.
    if (!x.IsDefined() || !y.IsDefined())
      return !x.IsDefined() && !y.IsDefined();
    return x.Center() == y.Center() && x.Diagonal() == y.Diagonal() && x.U() == y.U() && x.V() == y.V() &&
           x.W() == y.W();
  }
  if (a.GetTypeID() == BV::TypePlane)
  {
    const auto &x = static_cast<const RKMPolyBoundingPlane &>(a), &y = static_cast<const RKMPolyBoundingPlane &>(b);
    return x.GetNormal() == y.GetNormal() && x.GetOrigin() == y.GetOrigin() && x.GetThickness() == y.GetThickness() &&
           x.IsInfinitelyThick() == y.IsInfinitelyThick();
  }
  // Every type ID not handled above is read as a cylinder, so capsules and infinite cylinders are
  // compared by their limit as well.
  const auto &x = static_cast<const RKMPolyBoundingCylinder &>(a), &y = static_cast<const RKMPolyBoundingCylinder &>(b);
  return x.GetCenter() == y.GetCenter() && x.GetDirection() == y.GetDirection() && x.GetRadius() == y.GetRadius() &&
         x.GetLimit() == y.GetLimit();
}

// Oriented boxes, brute force from the box's own data.
inline RKMMathOBBBase RandomOBBBase(Rng &g, double spread = 5.0)
{
  // The columns of a rotation give orthonormal axes; half-extents lie in [0.05, 2) and the centre
  // lies within ±spread.
  const RKMMath3x3Matrix R = RandomRotation(g);
  const RKMMathVector axes[3] = {R.GetColumn(0), R.GetColumn(1), R.GetColumn(2)};
  return RKMMathOBBBase(axes, RKMMathVector(Uniform(g, 0.05, 2), Uniform(g, 0.05, 2), Uniform(g, 0.05, 2)),
                        RandomPoint(g, spread));
}

// Keeps the axes and half-extents and replaces only the centre.
inline RKMMathOBBBase Moved(const RKMMathOBBBase &b, const RKMMathPoint &center)
{
  const RKMMathVector axes[3] = {b.U(), b.V(), b.W()};
  return RKMMathOBBBase(axes, b.Diagonal(), center);
}

inline RKMMathPoint FromLocal(const RKMMathOBBBase &b, double u, double v, double w)
{
  return b.Center() + b.U() * u + b.V() * v + b.W() * w;
}

inline RKMMathPoint Local(const RKMMathOBBBase &b, const RKMMathPoint &p)
{
  const RKMMathVector d = p - b.Center();
  // Dot products with the axes invert FromLocal when the axes are orthonormal, as RandomOBBBase
  // makes them.
  return {d * b.U(), d * b.V(), d * b.W()};
}

inline bool Inside(const RKMMathOBBBase &b, const RKMMathPoint &p)
{
  const RKMMathPoint l = Local(b, p);
  // A closed test: points exactly on a face count as inside.
  return std::fabs(l.x) <= b.Diagonal().x && std::fabs(l.y) <= b.Diagonal().y && std::fabs(l.z) <= b.Diagonal().z;
}

inline std::vector<RKMMathPoint> Corners(const RKMMathOBBBase &b)
{
  std::vector<RKMMathPoint> c;
  const RKMMathVector h = b.Diagonal();
  // The bits of k choose the sign per axis; k = 5 (binary 101) gives the corner (+x, -y, +z).
  for (int k = 0; k < 8; ++k)
    c.push_back(FromLocal(b, (k & 1 ? 1 : -1) * h.x, (k & 2 ? 1 : -1) * h.y, (k & 4 ? 1 : -1) * h.z));
  return c;
}

// Corner, edge, face and interior points, shrunk off the boundary.
inline RKMMathPoint SampleBox(Rng &g, const RKMMathOBBBase &b)
{
  // The shrink is applied to the half-extents before biasing, so face samples sit just inside the
  // box.
  const RKMMathVector h = b.Diagonal() * kShrink;
  return FromLocal(b, h.x * BoundaryBiased(g), h.y * BoundaryBiased(g), h.z * BoundaryBiased(g));
}
} // namespace bvtest
