/*
 * A straight segment from m_start to m_end over t in [0, 1], with a constant first derivative and
 * a zero second derivative.
 */
#include "RKMPolyMathLineCurve.h"

// start and end must each point to three doubles.
RKMPolyMathLineCurve::RKMPolyMathLineCurve(const double *start, const double *end)
    : m_start(start[0], start[1], start[2]), m_end(end[0], end[1], end[2])
{
}

RKMPolyMathCurve *RKMPolyMathLineCurve::Clone() const { return new RKMPolyMathLineCurve(*this); }

// Writes nothing, so the caller's point is left as it was.
void RKMPolyMathLineCurve::GetPoint(unsigned int, RKMMathPoint &) const {}

void RKMPolyMathLineCurve::Evaluate(double t, RKMMathPoint &point) const
{
  // Weighted form rather than P1 + t·(P2 − P1): exact at both ends, and the midpoint of representable
  // ends is rounded once.
  const double s = 1.0 - t;
  point = RKMMathPoint(s * m_start.x + t * m_end.x, s * m_start.y + t * m_end.y, s * m_start.z + t * m_end.z);
}

void RKMPolyMathLineCurve::EvaluateDerivative(double, double *d) const
{
  // The derivative is the whole chord because t spans 0 to 1: ends (0,0,0) and (2,0,0) give
  // (2,0,0) at every t.
  d[0] = m_end.x - m_start.x;
  d[1] = m_end.y - m_start.y;
  d[2] = m_end.z - m_start.z;
}

void RKMPolyMathLineCurve::EvaluateSecondDerivative(double, double *d) const { d[0] = d[1] = d[2] = 0.0; }

// Both overloads return S_OK without calling the visitor; RKMPolyMathCurveThicknessOper::Run reads
// that, for a line, as having no thickness.
HRESULT RKMPolyMathLineCurve::Accept(RKMPolyMathCurveVisitor &) { return S_OK; }

HRESULT RKMPolyMathLineCurve::Accept(RKMPolyMathCurveConstVisitor &) const { return S_OK; }
