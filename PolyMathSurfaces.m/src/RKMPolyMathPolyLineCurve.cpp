/*
 * Reads a polyline's stored points by index. GetPointByInd is the only member here that writes its
 * output, and both Accept overloads return S_OK without calling the visitor.
 */
#include "RKMPolyMathPolyLineCurve.h"

#include "RKMMathPoint.h"

void RKMPolyMathPolyLineCurve::GetPoint(unsigned int, RKMMathPoint &) const {}
void RKMPolyMathPolyLineCurve::Evaluate(double, RKMMathPoint &) const {}
void RKMPolyMathPolyLineCurve::EvaluateDerivative(double, double *) const {}
void RKMPolyMathPolyLineCurve::EvaluateSecondDerivative(double, double *) const {}

HRESULT RKMPolyMathPolyLineCurve::Accept(RKMPolyMathCurveVisitor &) { return S_OK; }

HRESULT RKMPolyMathPolyLineCurve::Accept(RKMPolyMathCurveConstVisitor &) const { return S_OK; }

HRESULT RKMPolyMathPolyLineCurve::GetPointByInd(int i, RKMMathPoint &point) const
{
  // Fails when there is no array or the index lies outside [0, m_count), and then leaves point
  // unchanged.
  if (!m_points || i < 0 || i >= m_count)
    return E_FAIL;
  point = m_points[i];
  return S_OK;
}
