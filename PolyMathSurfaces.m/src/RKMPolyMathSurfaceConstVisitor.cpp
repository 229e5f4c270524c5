/*
 * Serves as the read-only base visitor. Each VisitConcrete overload forwards to VisitDefault,
 * which answers E_NOTIMPL, so a derived visitor overrides only the kinds it handles. Visit starts
 * the double dispatch: Accept on the surface calls back the overload for its concrete type. The PN
 * triangle overload alone answers E_NOTIMPL directly.
 */
#include "RKMPolyMathSurfaceConstVisitor.h"

#include "RKMPolyMathConeSurface.h"
#include "RKMPolyMathCubicBSplineSurface.h"
#include "RKMPolyMathCylinderSurface.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathSolidOfRevolutionSurface.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathSurface.h"
#include "RKMPolyMathTorusSurface.h"
#include "RKMPolyMathTriangleSurfaceWithSupport.h"

RKMPolyMathSurfaceConstVisitor::~RKMPolyMathSurfaceConstVisitor() = default;

// The PN triangle: no object of it exists before its module, so its default answers as VisitDefault
// does without the upcast its definition needs.

HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathTorusSurface &surface)
{
  // The torus converts to its base reference here, so an override of VisitDefault also catches
  // this kind.
  return VisitDefault(surface);
}
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathSphereSurface &surface)
{
  return VisitDefault(surface);
}
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathSolidOfRevolutionSurface &surface)
{
  return VisitDefault(surface);
}
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathPlaneSurface &surface)
{
  return VisitDefault(surface);
}
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathCylinderSurface &surface)
{
  return VisitDefault(surface);
}
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathCubicBSplineSurface &surface)
{
  return VisitDefault(surface);
}
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathConeSurface &surface)
{
  return VisitDefault(surface);
}
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathTriangleSurfaceWithSupport &surface)
{
  return VisitDefault(surface);
}
// Does not go through VisitDefault, so overriding VisitDefault never reaches PN triangles; a
// derived visitor must override this overload itself.
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathPNTriangleSurface &) { return E_NOTIMPL; }

HRESULT RKMPolyMathSurfaceConstVisitor::VisitDefault(const RKMPolyMathSurface &) { return E_NOTIMPL; }

// Accept calls back the VisitConcrete overload for the surface's concrete type.
HRESULT RKMPolyMathSurfaceConstVisitor::Visit(const RKMPolyMathSurface &surface) { return surface.Accept(*this); }
