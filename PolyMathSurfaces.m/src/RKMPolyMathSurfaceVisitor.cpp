/*
 * Serves as the mutable base visitor that mirrors the const one. Each VisitConcrete overload
 * forwards to VisitDefault, which answers E_NOTIMPL, so derived visitors override just the surface
 * kinds they change. Visit dispatches through the surface's Accept. The PN triangle overload
 * answers E_NOTIMPL directly, without VisitDefault.
 */
#include "RKMPolyMathSurfaceVisitor.h"

#include "RKMPolyMathConeSurface.h"
#include "RKMPolyMathCubicBSplineSurface.h"
#include "RKMPolyMathCylinderSurface.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathSolidOfRevolutionSurface.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathSurface.h"
#include "RKMPolyMathTorusSurface.h"
#include "RKMPolyMathTriangleSurfaceWithSupport.h"

RKMPolyMathSurfaceVisitor::~RKMPolyMathSurfaceVisitor() = default;

// The PN triangle: no object of it exists before its module, so its default answers as VisitDefault
// does without the upcast its definition needs.

HRESULT RKMPolyMathSurfaceVisitor::VisitConcrete(RKMPolyMathTorusSurface &surface) { return VisitDefault(surface); }
// Same forwarding as the torus: an overridden VisitDefault handles every kind not overridden here.
HRESULT RKMPolyMathSurfaceVisitor::VisitConcrete(RKMPolyMathSphereSurface &surface) { return VisitDefault(surface); }
HRESULT RKMPolyMathSurfaceVisitor::VisitConcrete(RKMPolyMathSolidOfRevolutionSurface &surface)
{
  return VisitDefault(surface);
}
HRESULT RKMPolyMathSurfaceVisitor::VisitConcrete(RKMPolyMathPlaneSurface &surface) { return VisitDefault(surface); }
HRESULT RKMPolyMathSurfaceVisitor::VisitConcrete(RKMPolyMathCylinderSurface &surface) { return VisitDefault(surface); }
HRESULT RKMPolyMathSurfaceVisitor::VisitConcrete(RKMPolyMathCubicBSplineSurface &surface)
{
  return VisitDefault(surface);
}
HRESULT RKMPolyMathSurfaceVisitor::VisitConcrete(RKMPolyMathConeSurface &surface) { return VisitDefault(surface); }
HRESULT RKMPolyMathSurfaceVisitor::VisitConcrete(RKMPolyMathTriangleSurfaceWithSupport &surface)
{
  return VisitDefault(surface);
}
// A derived visitor that overrides only VisitDefault still gets E_NOTIMPL for PN triangles; this
// overload must be overridden too.
HRESULT RKMPolyMathSurfaceVisitor::VisitConcrete(RKMPolyMathPNTriangleSurface &) { return E_NOTIMPL; }

HRESULT RKMPolyMathSurfaceVisitor::VisitDefault(RKMPolyMathSurface &) { return E_NOTIMPL; }

// Double dispatch: Accept picks the VisitConcrete overload for the concrete surface type.
HRESULT RKMPolyMathSurfaceVisitor::Visit(RKMPolyMathSurface &surface) { return surface.Accept(*this); }
