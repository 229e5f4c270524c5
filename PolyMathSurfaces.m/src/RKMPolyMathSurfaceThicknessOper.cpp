#include "RKMPolyMathSurfaceThicknessOper.h"

#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMPolyMathBasicTools.h"
#include "RKMPolyMathPNTriangleSurface.h"
#include "RKMPolyMathSurface.h"

#include <cmath>

RKMPolyMathSurfaceThicknessOper::~RKMPolyMathSurfaceThicknessOper() = default;

HRESULT RKMPolyMathSurfaceThicknessOper::Run(const RKMPolyMathSurface &surface)
{
  m_minHeight = 0.0;
  m_maxHeight = 0.0;
  return surface.Accept(*this);
}

HRESULT RKMPolyMathSurfaceThicknessOper::VisitConcrete(const RKMPolyMathPNTriangleSurface &surface)
{
  m_minHeight = 0.0;
  m_maxHeight = 0.0;
  RKMMathPoint p1, p2, p3;
  surface.GetPoint(1, p1);
  surface.GetPoint(2, p2);
  surface.GetPoint(3, p3);
  RKMMathVector n;
  if (FAILED(RKMPolyMathBasicTools::ComputeTriangleNormal(p1, p2, p3, n)))
    return E_FAIL;
  // The seven control points off the corners; the corners themselves lie on the flat triangle.
  static const RKMPolyMathPNTriangleSurface::ControlPointIndex inner[7] = {
      RKMPolyMathPNTriangleSurface::b210, RKMPolyMathPNTriangleSurface::b201, RKMPolyMathPNTriangleSurface::b120,
      RKMPolyMathPNTriangleSurface::b111, RKMPolyMathPNTriangleSurface::b102, RKMPolyMathPNTriangleSurface::b021,
      RKMPolyMathPNTriangleSurface::b012};
  double low = 0.0, high = 0.0;
  for (RKMPolyMathPNTriangleSurface::ControlPointIndex k : inner)
  {
    RKMMathPoint b;
    surface.GetControlPoint(k, b);
    const double h = (b - p1) * n;
    if (!std::isfinite(h))
      return E_FAIL;
    low = h < low ? h : low;
    high = h > high ? h : high;
  }
  // The corners' Bernstein weights sum to at least 1/9 (at the centre), so the other seven never
  // weigh more than 8/9 together.
  m_minHeight = 0.8888888888888888 * low;
  m_maxHeight = 0.8888888888888888 * high;
  return S_OK;
}
