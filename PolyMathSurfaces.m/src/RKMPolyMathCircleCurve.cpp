/*
 * Evaluates a circle of radius m_radius about m_center in the plane of m_u and m_v, with t the
 * angle from m_u toward m_v. The derivative methods write the exact first and second derivatives
 * in t as three doubles.
 */
#include "RKMPolyMathCircleCurve.h"

#include "RKMMathConstants.h"

#include <cmath>

RKMPolyMathCurve *RKMPolyMathCircleCurve::Clone() const { return new RKMPolyMathCircleCurve(*this); }

void RKMPolyMathCircleCurve::GetPoint(unsigned int, RKMMathPoint &) const {}

void RKMPolyMathCircleCurve::Evaluate(double t, RKMMathPoint &point) const
{
  point = m_center + (std::cos(t) * m_u + std::sin(t) * m_v) * m_radius;
}

void RKMPolyMathCircleCurve::EvaluateDerivative(double t, double *d) const
{
  const RKMMathVector v = (std::cos(t) * m_v - std::sin(t) * m_u) * m_radius;
  d[0] = v.x;
  d[1] = v.y;
  d[2] = v.z;
}

void RKMPolyMathCircleCurve::EvaluateSecondDerivative(double t, double *d) const
{
  const RKMMathVector v = (std::cos(t) * m_u + std::sin(t) * m_v) * -m_radius;
  d[0] = v.x;
  d[1] = v.y;
  d[2] = v.z;
}

void RKMPolyMathCircleCurve::GetLimits(double &low, double &high) const
{
  low = 0.0;
  // The upper limit is 2π rounded to float precision, then widened back to double.
  high = static_cast<double>(static_cast<float>(RKMPI) * 2.0f);
}

HRESULT RKMPolyMathCircleCurve::Accept(RKMPolyMathCurveVisitor &) { return S_OK; }

HRESULT RKMPolyMathCircleCurve::Accept(RKMPolyMathCurveConstVisitor &) const { return S_OK; }
