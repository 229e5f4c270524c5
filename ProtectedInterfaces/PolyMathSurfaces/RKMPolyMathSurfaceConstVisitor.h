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

/// Double dispatch, read only, on the surface kinds: each surface's Accept calls the VisitConcrete of its kind,
/// which calls VisitDefault unless overridden; VisitDefault answers E_NOTIMPL.
class RKM_EXPORT RKMPolyMathSurfaceConstVisitor
{
public:
  virtual ~RKMPolyMathSurfaceConstVisitor();
  virtual HRESULT VisitConcrete(const RKMPolyMathTorusSurface &surface);
  virtual HRESULT VisitConcrete(const RKMPolyMathSphereSurface &surface);
  virtual HRESULT VisitConcrete(const RKMPolyMathSolidOfRevolutionSurface &surface);
  virtual HRESULT VisitConcrete(const RKMPolyMathPlaneSurface &surface);
  virtual HRESULT VisitConcrete(const RKMPolyMathCylinderSurface &surface);
  virtual HRESULT VisitConcrete(const RKMPolyMathCubicBSplineSurface &surface);
  virtual HRESULT VisitConcrete(const RKMPolyMathConeSurface &surface);
  virtual HRESULT VisitConcrete(const RKMPolyMathTriangleSurfaceWithSupport &surface);
  virtual HRESULT VisitConcrete(const RKMPolyMathPNTriangleSurface &surface);
  virtual HRESULT VisitDefault(const RKMPolyMathSurface &surface);

  /// The surface's Accept applied to this visitor.
  HRESULT Visit(const RKMPolyMathSurface &surface);
};
