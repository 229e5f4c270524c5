#pragma once

#include "RKMPolyMathCurve.h"

class RKMMathPoint;

/// The clamped cubic B-spline curve of n control points over n − 2 distinct knots t0 < … < t(n−3) (each
/// end knot counts four times in the full knot vector), stored as one power-basis cubic per span so
/// that an evaluation is a span search and Horner's scheme.
///
/// Span k (1 … n − 3) covers [t(k−1), tk] with the local parameter s = (t − t(k−1)) / (tk − t(k−1)). A
/// parameter within 1e-15 of a knot is taken on it, and a parameter on an inner knot evaluates on the
/// span ending there; outside [t0, t(n−3)] the end spans extrapolate. A parameter that is not finite
/// gives NaN.
///
/// Input with fewer than 4 points, null arrays, coordinates or knots that are not finite, or knots that
/// do not strictly increase, gives the empty curve: counts 0, null arrays, evaluations write NaN and the
/// second-derivative bound is 0. So does an interpolation whose system cannot be solved. Copies are deep.
class RKM_EXPORT RKMPolyMathCubicBSplineCurve : public RKMPolyMathCurve
{
public:
  /// The empty curve.
  RKMPolyMathCubicBSplineCurve() = default;
  /// points: 3·n doubles, x y z per point; knots: the n − 2 distinct knots. With interpolate 0 the
  /// points are the control points; otherwise they are data points and the curve passes through point i
  /// at the Greville abscissa of control point i (t0, t0 + (t1 − t0)/3, the means of three consecutive
  /// knots of the full vector, …, t(n−3)).
  RKMPolyMathCubicBSplineCurve(long n, const double *points, const double *knots, unsigned char interpolate);
  RKMPolyMathCubicBSplineCurve(const RKMPolyMathCubicBSplineCurve &other);
  RKMPolyMathCubicBSplineCurve(RKMPolyMathCubicBSplineCurve &&other) noexcept;
  RKMPolyMathCubicBSplineCurve &operator=(const RKMPolyMathCubicBSplineCurve &other);
  RKMPolyMathCubicBSplineCurve &operator=(RKMPolyMathCubicBSplineCurve &&other) noexcept;
  ~RKMPolyMathCubicBSplineCurve() override;

  Type GetType() const override { return CubicBSplineCurve; }
  RKMPolyMathCubicBSplineCurve *CastAsCubicBSpline() override { return this; }
  const RKMPolyMathCubicBSplineCurve *CastAsCubicBSpline() const override { return this; }

  /// Null: the curve kinds beyond the line and the circle do not copy themselves.
  RKMPolyMathCurve *Clone() const override { return nullptr; }
  /// 1: the first control point, 2: the last; any other index, or the empty curve, leaves point
  /// unchanged.
  void GetPoint(unsigned int index, RKMMathPoint &point) const override;
  void Evaluate(double t, RKMMathPoint &point) const override;
  void EvaluateDerivative(double t, double *d) const override;
  /// (2·c2 + 6·c3·s) / h² on the span of t, h its length.
  void EvaluateSecondDerivative(double t, double *d) const override;
  /// The largest |C″| at the start of every span and at the end of the last one: C″ is linear on each
  /// span and continuous across knots, so this bounds it over the knots' range.
  double GetMaxSecondDerivative() const override;
  /// S_OK without visiting.
  HRESULT Accept(RKMPolyMathCurveVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathCurveConstVisitor &visitor) const override;

  /// The point and the first derivative (three doubles) at t, from one span search.
  void EvalFirstDeriv(double t, RKMMathPoint &point, double *d) const;

  /// The n control points, x y z each (null when empty).
  const double *GetControlPoints() const { return m_points; }
  /// The n − 2 distinct knots (null when empty).
  const double *GetKnots() const { return m_knots; }
  int GetNbKnots() const { return m_knotCount; }
  int GetNbControlPoints() const { return m_pointCount; }
  /// 1 when the curve has a single span (n = 4).
  int IsSingleSpan() const { return m_singleSpan; }
  /// 12·(n − 3) doubles: per span the coefficients c0 … c3 of the cubic in s, all spans' x first, then
  /// all y, then all z (null when empty).
  const double *GetPolynomials() const { return m_table; }

private:
  void ComputePolynomials();
  void Clear();
  void CopyFrom(const RKMPolyMathCubicBSplineCurve &other);
  /// The span m (0-based) of a finite t, t snapped, and the local parameter and 1 / h there.
  long Locate(double &t, double &s, double &inverseLength) const;

  double *m_points = nullptr;
  double *m_knots = nullptr;
  int m_knotCount = 0;
  int m_pointCount = 0;
  int m_singleSpan = 0;
  double *m_table = nullptr;
  /// Buckets of spans over the knots' range, for the span search; null where unusable.
  int *m_spanIndex = nullptr;
  double m_indexScale = 0.0;
};
