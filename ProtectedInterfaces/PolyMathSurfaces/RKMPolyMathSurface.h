#pragma once

#include "RKMPolyMathObject.h"
#include "RKMSysTypes.h"

class RKMPolyMathPlaneSurface;
class RKMPolyMathCylinderSurface;
class RKMPolyMathSphereSurface;
class RKMPolyMathTorusSurface;
class RKMPolyMathConeSurface;
class RKMPolyMathCubicBSplineSurface;
class RKMPolyMathSolidOfRevolutionSurface;
class RKMPolyMathBoxSurface;
class RKMPolyMathCapsuleSurface;
class RKMPolyMathSurfaceVisitor;
class RKMPolyMathSurfaceConstVisitor;

/// A parametric surface; its kind answers a visitor through Accept.
class RKM_EXPORT RKMPolyMathSurface : public RKMPolyMathObject
{
public:
  RKMPolyMathSurface *CastAsSurface() override { return this; }
  const RKMPolyMathSurface *CastAsSurface() const override { return this; }

  /// Each cast gives this surface as that kind, or null. Box and capsule surfaces are named for
  /// callers but not made by this library: their casts are always null.
  virtual RKMPolyMathPlaneSurface *CastAsPlane();
  virtual const RKMPolyMathPlaneSurface *CastAsPlane() const;
  virtual RKMPolyMathCylinderSurface *CastAsCylinder();
  virtual const RKMPolyMathCylinderSurface *CastAsCylinder() const;
  virtual RKMPolyMathSphereSurface *CastAsSphere();
  virtual const RKMPolyMathSphereSurface *CastAsSphere() const;
  virtual RKMPolyMathTorusSurface *CastAsTorus();
  virtual const RKMPolyMathTorusSurface *CastAsTorus() const;
  virtual RKMPolyMathConeSurface *CastAsCone();
  virtual const RKMPolyMathConeSurface *CastAsCone() const;
  virtual RKMPolyMathCubicBSplineSurface *CastAsCubicBSpline();
  virtual const RKMPolyMathCubicBSplineSurface *CastAsCubicBSpline() const;
  virtual RKMPolyMathSolidOfRevolutionSurface *CastAsSolidOfRevolution();
  virtual const RKMPolyMathSolidOfRevolutionSurface *CastAsSolidOfRevolution() const;
  virtual RKMPolyMathBoxSurface *CastAsBox();
  virtual const RKMPolyMathBoxSurface *CastAsBox() const;
  virtual RKMPolyMathCapsuleSurface *CastAsCapsule();
  virtual const RKMPolyMathCapsuleSurface *CastAsCapsule() const;

  /// Calls the visitor's VisitConcrete of this kind.
  virtual HRESULT Accept(RKMPolyMathSurfaceVisitor &visitor) = 0;
  virtual HRESULT Accept(RKMPolyMathSurfaceConstVisitor &visitor) const = 0;
};
