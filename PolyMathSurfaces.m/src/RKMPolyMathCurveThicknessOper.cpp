/*
 * Computes an upper bound on how far a curve strays from the line through its ends, by double
 * dispatch. Run resets the bound and a visited flag, the curve's Accept calls back one of the
 * VisitConcrete overloads, and that overload records the result in m_upperBound. For a cubic
 * Bézier the bound is twice the square root of the larger squared distance of the two inner
 * control points from the ends' line.
 */
#include "RKMPolyMathCurveThicknessOper.h"

#include "RKMMathPoint.h"
#include "RKMPolyMathCubicBezierCurve.h"
#include "RKMPolyMathCurve.h"
#include "RKMPolyMathGeoUtil.h"

#include <algorithm>
#include <cmath>

RKMPolyMathCurveThicknessOper::~RKMPolyMathCurveThicknessOper() = default;

HRESULT RKMPolyMathCurveThicknessOper::Run(const RKMPolyMathCurve &curve)
{
  m_upperBound = 0.0;
  m_visited = false;
  const HRESULT hr = curve.Accept(*this);
  // m_visited tells an overload that ran apart from a curve whose Accept returns without calling
  // back.
  if (m_visited || FAILED(hr))
    return hr;
  // Kinds that answer without visiting say nothing of their thickness, except the line, which has none.
  return curve.GetType() == RKMPolyMathObject::LineCurve ? S_OK : E_NOTIMPL;
}

HRESULT RKMPolyMathCurveThicknessOper::VisitConcrete(const RKMPolyMathCubicBSplineSurfaceIsopar &)
{
  m_visited = true;
  return E_NOTIMPL;
}

HRESULT RKMPolyMathCurveThicknessOper::VisitConcrete(const RKMPolyMathCubicBezierCurve &curve)
{
  m_visited = true;
  RKMMathPoint p0, p1, p2, p3;
  curve.GetPoint(1, p0);
  curve.GetPoint(2, p3);
  curve.GetControlPoint(RKMPolyMathCubicBezierCurve::P1, p1);
  curve.GetControlPoint(RKMPolyMathCubicBezierCurve::P2, p2);
  const double d1 = RKMPolyMathGeoUtil::ComputeSquareDistance(p0, p3, p1);
  const double d2 = RKMPolyMathGeoUtil::ComputeSquareDistance(p0, p3, p2);
  // Example: squared distances 1 and 4 give a bound of 2·√4 = 4.
  const double bound = 2.0 * std::sqrt(std::max(d1, d2));
  // std::max(d1, d2) returns d1 when d2 is NaN, so both squares are checked on their own too.
  if (!std::isfinite(bound) || !std::isfinite(d1) || !std::isfinite(d2))
    return E_FAIL;
  // Stored only on success; on failure the bound stays at the 0 set by Run.
  m_upperBound = bound;
  return S_OK;
}
