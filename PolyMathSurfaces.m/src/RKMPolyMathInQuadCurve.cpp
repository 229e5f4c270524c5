/*
 * A curve in a quad surface that is the straight segment in (u, v) space from the start pair to
 * the end pair. Locate maps t onto that segment, and each evaluation passes the mapped (u, v) to
 * m_surface. The first derivative follows from the surface partials by the chain rule.
 */
#include "RKMPolyMathInQuadCurve.h"

#include "RKMMathPoint.h"
#include "RKMPolyMathQuadSurface.h"

#include <algorithm>

void RKMPolyMathInQuadCurve::Locate(double t, double &u, double &v) const
{
  // Weighted form: t = 0 gives the start pair and t = 1 the end pair exactly.
  const double s = 1.0 - t;
  u = s * m_startU + t * m_endU;
  v = s * m_startV + t * m_endV;
}

void RKMPolyMathInQuadCurve::GetPoint(unsigned int index, RKMMathPoint &point) const
{
  // Index 1 is the start and 2 the end; any other index leaves point unchanged.
  if (index == 1)
    m_surface->Evaluate(m_startU, m_startV, point);
  else if (index == 2)
    m_surface->Evaluate(m_endU, m_endV, point);
}

void RKMPolyMathInQuadCurve::Evaluate(double t, RKMMathPoint &point) const
{
  double u, v;
  Locate(t, u, v);
  m_surface->Evaluate(u, v, point);
}

void RKMPolyMathInQuadCurve::Evaluate(double t, RKMMathPoint &point, RKMMathVector &normal) const
{
  double u, v;
  Locate(t, u, v);
  m_surface->Evaluate(u, v, point, normal);
}

void RKMPolyMathInQuadCurve::EvaluateDerivative(double t, double *d) const
{
  double u, v;
  Locate(t, u, v);
  double su[3], sv[3];
  m_surface->EvaluatePartialDerivatives(u, v, su, sv);
  // Chain rule: d/dt S(u(t), v(t)) = (endU − startU)·Su + (endV − startV)·Sv, so a span of 2 in u
  // alone doubles Su.
  const double du = m_endU - m_startU, dv = m_endV - m_startV;
  for (int i = 0; i < 3; ++i)
    d[i] = du * su[i] + dv * sv[i];
}

void RKMPolyMathInQuadCurve::EvaluateSecondDerivative(double t, double *) const
{
  double u, v;
  Locate(t, u, v);
  double duu[3] = {}, duv[3] = {}, dvv[3] = {};
  m_surface->GetSecondDerivatives(u, v, duu, duv, dvv);
}

double RKMPolyMathInQuadCurve::GetMaxSecondDerivative() const
{
  double alongU = 0.0, alongV = 0.0;
  m_surface->GetMaxSecondDerivatives(alongU, alongV);
  return std::max(alongU, alongV);
}

// Neither Accept overload calls the visitor, so visitor-based operators get a failure for this
// kind.
HRESULT RKMPolyMathInQuadCurve::Accept(RKMPolyMathCurveVisitor &) { return E_FAIL; }

HRESULT RKMPolyMathInQuadCurve::Accept(RKMPolyMathCurveConstVisitor &) const { return E_FAIL; }

HRESULT RKMPolyMathInQuadCurve::GetLocalCoords(double &startU, double &startV, double &endU, double &endV) const
{
  startU = m_startU;
  startV = m_startV;
  endU = m_endU;
  endV = m_endV;
  return S_OK;
}
