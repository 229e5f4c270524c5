/*
 * Presents one side of a triangle surface as a curve. m_side selects side 1, 2 or 3, and every
 * evaluation is forwarded to m_surface with that side number. The curve parameter t is passed
 * through unchanged. Corner maps the curve's end 1 or 2 to a triangle corner; a bad index or side
 * gives 0, and the point and normal queries then leave their outputs unchanged. Curve visitors
 * cannot visit it: both Accept overloads answer E_FAIL.
 */
#include "RKMPolyMathTriangleSideCurve.h"

#include "RKMMathPoint.h"
#include "RKMPolyMathTriangleSurface.h"

unsigned int RKMPolyMathTriangleSideCurve::Corner(unsigned int index) const
{
  if ((index != 1 && index != 2) || m_side < 1 || m_side > 3)
    return 0;
  // Side 1 runs corner 1→2, side 2 runs 2→3, side 3 runs 3→1. For example, side 2, index 2 gives 2
  // + 2 − 1 = 3.
  return m_side == 3 ? (index == 1 ? 3 : 1) : m_side + index - 1;
}

void RKMPolyMathTriangleSideCurve::GetPoint(unsigned int index, RKMMathPoint &point) const
{
  // Corner 0 marks an invalid request, and point keeps its previous value.
  if (const unsigned int corner = Corner(index))
    m_surface->GetPoint(corner, point);
}

void RKMPolyMathTriangleSideCurve::GetPointAndNormal(unsigned int index, RKMMathPoint &point,
                                                     RKMMathVector &normal) const
{
  if (const unsigned int corner = Corner(index))
  {
    m_surface->GetPoint(corner, point);
    m_surface->GetNormal(corner, normal);
  }
}

void RKMPolyMathTriangleSideCurve::Evaluate(double t, RKMMathPoint &point) const
{
  m_surface->EvaluateAlongSide(static_cast<int>(m_side), t, point);
}

void RKMPolyMathTriangleSideCurve::Evaluate(double t, RKMMathPoint &point, RKMMathVector &normal) const
{
  // Normal mode 0 is passed to the surface for every side evaluation.
  m_surface->EvaluateAlongSide(static_cast<int>(m_side), t, point, normal, 0);
}

void RKMPolyMathTriangleSideCurve::EvaluateDerivative(double t, double *d) const
{
  m_surface->EvaluateDerivativeAlongSide(static_cast<int>(m_side), t, d);
}

void RKMPolyMathTriangleSideCurve::EvaluateSecondDerivative(double t, double *d) const
{
  m_surface->EvaluateSecondDerivativeAlongSide(static_cast<int>(m_side), t, d);
}

double RKMPolyMathTriangleSideCurve::GetMaxSecondDerivative() const
{
  return m_surface->GetMaxSecondDerivativeAlongSide(static_cast<int>(m_side));
}

HRESULT RKMPolyMathTriangleSideCurve::Accept(RKMPolyMathCurveVisitor &) { return E_FAIL; }

HRESULT RKMPolyMathTriangleSideCurve::Accept(RKMPolyMathCurveConstVisitor &) const { return E_FAIL; }
