#include "RKMPolyMathSurfaceConstVisitor.h"

#include "RKMPolyMathConeSurface.h"
#include "RKMPolyMathCylinderSurface.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathSolidOfRevolutionSurface.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathSurface.h"
#include "RKMPolyMathTorusSurface.h"
#include "RKMPolyMathTriangleSurfaceWithSupport.h"

RKMPolyMathSurfaceConstVisitor::~RKMPolyMathSurfaceConstVisitor() = default;

// The kinds made by the B-spline and PN-triangle modules: no object of them exists before those
// modules, so their default answers as VisitDefault does without the upcast their definitions need.

HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathTorusSurface &surface)
{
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
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathCubicBSplineSurface &) { return E_NOTIMPL; }
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathConeSurface &surface)
{
  return VisitDefault(surface);
}
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathTriangleSurfaceWithSupport &surface)
{
  return VisitDefault(surface);
}
HRESULT RKMPolyMathSurfaceConstVisitor::VisitConcrete(const RKMPolyMathPNTriangleSurface &) { return E_NOTIMPL; }

HRESULT RKMPolyMathSurfaceConstVisitor::VisitDefault(const RKMPolyMathSurface &) { return E_NOTIMPL; }

HRESULT RKMPolyMathSurfaceConstVisitor::Visit(const RKMPolyMathSurface &surface) { return surface.Accept(*this); }
