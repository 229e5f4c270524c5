#pragma once

#include "RKMPolyMathSurfaceConstVisitor.h"

class RKMMathBox;
class RKMMathOBB;
class RKMMathOBBBase;
class RKMMathTransformation;
class RKMPolyAABB;
class RKMPolyBoundingCylinder;
class RKMPolyBoundingPlane;
class RKMPolyBoundingSphere;
class RKMPolyOBB;

/// Bounding volumes of surfaces: a sphere surface gives a sphere, an axis-aligned or an oriented box,
/// a plane surface a slab, a cylinder surface an infinite cylinder. Every Compute… takes an optional
/// placement T (null: the surface where it stands; else the surface moved by T, which is meant to be
/// rigid) and answers
///  - S_OK with the volume written, grown by the inflation ratio d (see the constructor);
///  - S_FALSE, the volume untouched, when the surface is of a handled kind that does not give this
///    volume;
///  - E_NOTIMPL, the volume untouched, for the other kinds (cone, torus, triangle surfaces…);
///  - E_INVALIDARG, the volume untouched, when d is NaN or infinite;
///  - E_OUTOFMEMORY when the placed copy under T cannot be allocated.
class RKM_EXPORT RKMPolyMathSurfaceBVComputeVisitor : public RKMPolyMathSurfaceConstVisitor
{
public:
  /// No inflation.
  RKMPolyMathSurfaceBVComputeVisitor() = default;
  /// A volume of size s (box half-diagonal, oriented box half-extent length, sphere or cylinder
  /// radius, slab thickness) grows by d·s when s < 1 and by d otherwise, so that d acts as a ratio for
  /// small volumes and as an absolute margin for large ones. A negative d shrinks.
  explicit RKMPolyMathSurfaceBVComputeVisitor(double d) : m_d(d) {}
  RKMPolyMathSurfaceBVComputeVisitor(const RKMPolyMathSurfaceBVComputeVisitor &) = default;
  RKMPolyMathSurfaceBVComputeVisitor &operator=(const RKMPolyMathSurfaceBVComputeVisitor &) = default;
  ~RKMPolyMathSurfaceBVComputeVisitor() override;

  /// A sphere surface's box: its centre ± radius on each axis (empty for a negative radius).
  HRESULT ComputeAABB(const RKMPolyMathSurface &surface, const RKMMathTransformation *T, RKMMathBox &box);
  /// The same box rounded outward to single precision.
  HRESULT ComputeAABB(const RKMPolyMathSurface &surface, const RKMMathTransformation *T, RKMPolyAABB &box);
  /// A sphere surface's box on the world axes, as an oriented box.
  HRESULT ComputeOBB(const RKMPolyMathSurface &surface, const RKMMathTransformation *T, RKMMathOBB &box);
  HRESULT ComputeOBB(const RKMPolyMathSurface &surface, const RKMMathTransformation *T, RKMPolyOBB &box);
  /// A sphere surface's centre and radius.
  HRESULT ComputeSphere(const RKMPolyMathSurface &surface, const RKMMathTransformation *T,
                        RKMPolyBoundingSphere &sphere);
  /// The infinite cylinder of a cylinder surface's origin, axis and radius, whatever limit the caller's
  /// cylinder had: the surface has no end.
  HRESULT ComputeCylinder(const RKMPolyMathSurface &surface, const RKMMathTransformation *T,
                          RKMPolyBoundingCylinder &cylinder);
  /// A plane surface's origin and unit normal W; the thickness is the one the slab had (grown by d).
  HRESULT ComputePlane(const RKMPolyMathSurface &surface, const RKMMathTransformation *T, RKMPolyBoundingPlane &plane);

  /// Writes the volume of the one output being computed; S_FALSE when it is not one this kind gives.
  HRESULT VisitConcrete(const RKMPolyMathSphereSurface &surface) override;
  HRESULT VisitConcrete(const RKMPolyMathPlaneSurface &surface) override;
  HRESULT VisitConcrete(const RKMPolyMathCylinderSurface &surface) override;
  using RKMPolyMathSurfaceConstVisitor::VisitConcrete;

protected:
  /// Both public oriented box forms.
  HRESULT ComputeOBB(const RKMPolyMathSurface &surface, const RKMMathTransformation *T, RKMMathOBBBase &box);

private:
  /// The surface's Accept, or under T that of a placed copy, deleted afterwards.
  HRESULT VisitPlaced(const RKMPolyMathSurface &surface, const RKMMathTransformation *T);
  /// How far a volume of size s grows.
  double Growth(double size) const;

  double m_d = 0.0;
  /// The one output being computed, all null between computations.
  RKMPolyBoundingSphere *m_sphere = nullptr;
  RKMPolyBoundingPlane *m_plane = nullptr;
  RKMPolyBoundingCylinder *m_cylinder = nullptr;
  RKMMathBox *m_box = nullptr;
  RKMMathOBBBase *m_obb = nullptr;
};
