#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMPolyMathSurface;
class RKMPolyMathTorusSurface;
class RKMPolyMathSphereSurface;
class RKMPolyMathSolidOfRevolutionSurface;
class RKMPolyMathPlaneSurface;
class RKMPolyMathCylinderSurface;
class RKMPolyMathCubicBSplineSurface;
class RKMPolyMathConeSurface;
class RKMPolyMathTriangleSurfaceWithSupport;
class RKMPolyMathPNTriangleSurface;

/// Double dispatch on the surface kinds: each surface's Accept calls the VisitConcrete of its kind,
/// which calls VisitDefault unless overridden; VisitDefault answers E_NOTIMPL.
class RKM_EXPORT RKMPolyMathSurfaceVisitor
{
public:
  virtual ~RKMPolyMathSurfaceVisitor();
  virtual HRESULT VisitConcrete(RKMPolyMathTorusSurface &surface);
  virtual HRESULT VisitConcrete(RKMPolyMathSphereSurface &surface);
  virtual HRESULT VisitConcrete(RKMPolyMathSolidOfRevolutionSurface &surface);
  virtual HRESULT VisitConcrete(RKMPolyMathPlaneSurface &surface);
  virtual HRESULT VisitConcrete(RKMPolyMathCylinderSurface &surface);
  virtual HRESULT VisitConcrete(RKMPolyMathCubicBSplineSurface &surface);
  virtual HRESULT VisitConcrete(RKMPolyMathConeSurface &surface);
  virtual HRESULT VisitConcrete(RKMPolyMathTriangleSurfaceWithSupport &surface);
  virtual HRESULT VisitConcrete(RKMPolyMathPNTriangleSurface &surface);
  virtual HRESULT VisitDefault(RKMPolyMathSurface &surface);

  /// The surface's Accept applied to this visitor.
  HRESULT Visit(RKMPolyMathSurface &surface);
};
