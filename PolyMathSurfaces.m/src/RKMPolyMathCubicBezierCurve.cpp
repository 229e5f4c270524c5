/*
 * A cubic Bézier curve held as four control points P0 to P3. It is built either from the four
 * points directly or from two end points and end tangents, from which ComputeControlPoints derives
 * the inner points. Points and derivatives come from Bernstein weights and control-point
 * differences, and end points and end tangents are read straight from the control polygon.
 */
#include "RKMPolyMathCubicBezierCurve.h"

#include "RKMPolyMathCurveConstVisitor.h"
#include "RKMPolyMathCurveVisitor.h"
#include "RKMPolyMathOptimalTangent.h"

#include "RKMMathVector.h"

#include <algorithm>

namespace
{
// Both build a point or vector from three consecutive doubles.
RKMMathPoint PointOf(const double *p) { return {p[0], p[1], p[2]}; }
RKMMathVector VectorOf(const double *v) { return {v[0], v[1], v[2]}; }

void Write(const RKMMathVector &v, double *d)
{
  d[0] = v.x;
  d[1] = v.y;
  d[2] = v.z;
}
} // namespace

RKMPolyMathCubicBezierCurve::RKMPolyMathCubicBezierCurve(const RKMMathPoint points[4]) { FillFromPoints(points); }

RKMPolyMathCubicBezierCurve::RKMPolyMathCubicBezierCurve(const RKMMathPoint ends[2], const RKMMathVector tangents[2],
                                                         int optimalTangent)
{
  m_points[P0] = ends[0];
  m_points[P3] = ends[1];
  ComputeControlPoints(tangents, optimalTangent);
}

RKMPolyMathCubicBezierCurve::RKMPolyMathCubicBezierCurve(const double *a, const double *b, const double *ta,
                                                         const double *tb, int optimalTangent)
{
  Set(a, b, ta, tb, optimalTangent);
}

void RKMPolyMathCubicBezierCurve::Set(const double *a, const double *b, const double *ta, const double *tb,
                                      int optimalTangent)
{
  m_points[P0] = PointOf(a);
  m_points[P3] = PointOf(b);
  const RKMMathVector tangents[2] = {VectorOf(ta), VectorOf(tb)};
  ComputeControlPoints(tangents, optimalTangent);
}

void RKMPolyMathCubicBezierCurve::FillFromPoints(const RKMMathPoint points[4])
{
  std::copy(points, points + 4, m_points);
}

// With optimalTangent set or the global flag on, the tangents are taken as full offsets: P1 = A +
// ta and P2 = B + tb. Otherwise each tangent is scaled by a third of its dot product with the
// chord. For example, A = (0,0,0), B = (3,0,0) and ta = tb = (1,0,0) give P1 = (1,0,0) and P2 =
// (3,0,0) − (1,0,0) = (2,0,0), whichever way tb points.
void RKMPolyMathCubicBezierCurve::ComputeControlPoints(const RKMMathVector *tangents, int optimalTangent)
{
  const RKMMathPoint &a = m_points[P0], &b = m_points[P3];
  const RKMMathVector &ta = tangents[0], &tb = tangents[1];
  if (optimalTangent != 0 || RKMPolyMathUseOptimalTangent())
  {
    m_points[P1] = a + ta;
    m_points[P2] = b + tb;
    return;
  }
  m_points[P1] = a + ta * (((b - a) * ta) / 3.0);
  m_points[P2] = b + tb * (((a - b) * tb) / 3.0);
}

// Index 1 gives P0 and 2 gives P3; any other index leaves point unchanged.
void RKMPolyMathCubicBezierCurve::GetPoint(unsigned int index, RKMMathPoint &point) const
{
  if (index == 1)
    point = m_points[P0];
  else if (index == 2)
    point = m_points[P3];
}

void RKMPolyMathCubicBezierCurve::GetTangent(unsigned int index, RKMMathVector &tangent) const
{
  if (index != 1 && index != 2)
    return;
  // Both tangents point in the direction of travel, from P0 to P1 and from P2 to P3, and are
  // scaled to unit length.
  tangent = index == 1 ? m_points[P1] - m_points[P0] : m_points[P3] - m_points[P2];
  tangent.Normalize();
}

void RKMPolyMathCubicBezierCurve::Evaluate(double t, RKMMathPoint &point) const
{
  const double s = 1.0 - t;
  // At t = 0.5 the weights are 1/8, 3/8, 3/8, 1/8.
  const double w0 = s * s * s, w1 = 3.0 * t * s * s, w2 = 3.0 * t * t * s, w3 = t * t * t;
  for (int i = 0; i < 3; ++i)
    point[i] = w0 * m_points[0][i] + w1 * m_points[1][i] + w2 * m_points[2][i] + w3 * m_points[3][i];
}

void RKMPolyMathCubicBezierCurve::EvaluateDerivative(double t, double *d) const
{
  const double s = 1.0 - t;
  const RKMMathVector d0 = m_points[1] - m_points[0], d1 = m_points[2] - m_points[1], d2 = m_points[3] - m_points[2];
  // The derivative is three times the quadratic Bézier of the leg vectors; at t = 0 it is 3(P1 −
  // P0).
  Write((d0 * (s * s) + d1 * (2.0 * s * t) + d2 * (t * t)) * 3.0, d);
}

void RKMPolyMathCubicBezierCurve::EvaluateSecondDerivative(double t, double *d) const
{
  const RKMMathVector a = (m_points[2] - m_points[1]) - (m_points[1] - m_points[0]);
  const RKMMathVector b = (m_points[3] - m_points[2]) - (m_points[2] - m_points[1]);
  // The second derivative is linear in t, running from 6a at t = 0 to 6b at t = 1.
  Write((a * (1.0 - t) + b * t) * 6.0, d);
}

// The norm of a function linear in t is convex, so over t in [0, 1] its largest value is at one
// end; this gives an exact bound, 6·max(|a|, |b|).
double RKMPolyMathCubicBezierCurve::GetMaxSecondDerivative() const
{
  const RKMMathVector a = (m_points[2] - m_points[1]) - (m_points[1] - m_points[0]);
  const RKMMathVector b = (m_points[3] - m_points[2]) - (m_points[2] - m_points[1]);
  return 6.0 * std::max(a.Norm(), b.Norm());
}

// Double dispatch: the visitor receives this curve under its concrete type.
HRESULT RKMPolyMathCubicBezierCurve::Accept(RKMPolyMathCurveVisitor &visitor) { return visitor.VisitConcrete(*this); }

HRESULT RKMPolyMathCubicBezierCurve::Accept(RKMPolyMathCurveConstVisitor &visitor) const
{
  return visitor.VisitConcrete(*this);
}
