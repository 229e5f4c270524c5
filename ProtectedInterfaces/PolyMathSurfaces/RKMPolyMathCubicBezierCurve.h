#pragma once

#include "RKMMathPoint.h"
#include "RKMPolyMathCurve.h"

class RKMMathVector;

/// The cubic Bézier curve (1 − t)³·P0 + 3t(1 − t)²·P1 + 3t²(1 − t)·P2 + t³·P3 over [0, 1].
///
/// Tangent rule (ComputeControlPoints, Set and the constructors from ends and tangents): with A = P0,
/// B = P3 and tangents TA at A and TB at B, P1 = A + ((B − A)·TA / 3)·TA and P2 = B + ((A − B)·TB / 3)·TB;
/// when the flag is non-zero or "UVUseOptimalTangent" is set (read once per process), P1 = A + TA and
/// P2 = B + TB, so TB then points back into the curve.
class RKM_EXPORT RKMPolyMathCubicBezierCurve : public RKMPolyMathCurve
{
public:
  /// Selects a control point for GetControlPoint and SetControlPoint.
  enum ControlPointIndex
  {
    P0 = 0,
    P1 = 1,
    P2 = 2,
    P3 = 3
  };

  /// Every control point at the origin.
  RKMPolyMathCubicBezierCurve() = default;
  explicit RKMPolyMathCubicBezierCurve(const RKMMathPoint points[4]);
  /// P0 = ends[0], P3 = ends[1], P1 and P2 by the tangent rule from tangents[0] and tangents[1].
  RKMPolyMathCubicBezierCurve(const RKMMathPoint ends[2], const RKMMathVector tangents[2], int optimalTangent);
  /// The same from arrays of three coordinates: the ends a, b and their tangents ta, tb.
  RKMPolyMathCubicBezierCurve(const double *a, const double *b, const double *ta, const double *tb, int optimalTangent);

  Type GetType() const override { return CubicBezierCurve; }
  RKMPolyMathCubicBezierCurve *CastAsCubicBezier() override { return this; }
  const RKMPolyMathCubicBezierCurve *CastAsCubicBezier() const override { return this; }

  /// Null: the curve kinds beyond the line and the circle do not copy themselves.
  RKMPolyMathCurve *Clone() const override { return nullptr; }
  /// 1: P0, 2: P3; any other index leaves point unchanged.
  void GetPoint(unsigned int index, RKMMathPoint &point) const override;
  void Evaluate(double t, RKMMathPoint &point) const override;
  void EvaluateDerivative(double t, double *d) const override;
  void EvaluateSecondDerivative(double t, double *d) const override;
  /// 6·max(|P0 − 2·P1 + P2|, |P1 − 2·P2 + P3|): the second derivative is linear in t.
  double GetMaxSecondDerivative() const override;
  /// Call the visitor's VisitConcrete for the Bézier curve.
  HRESULT Accept(RKMPolyMathCurveVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathCurveConstVisitor &visitor) const override;

  /// P0 = a, P3 = b, then the tangent rule.
  void Set(const double *a, const double *b, const double *ta, const double *tb, int optimalTangent);
  /// Copies the four control points.
  void FillFromPoints(const RKMMathPoint points[4]);
  /// Keeps P0 and P3 and recomputes P1 and P2 by the tangent rule from tangents[0] (at P0) and
  /// tangents[1] (at P3).
  void ComputeControlPoints(const RKMMathVector *tangents, int optimalTangent);
  void GetControlPoint(ControlPointIndex index, RKMMathPoint &point) const { point = m_points[index]; }
  void SetControlPoint(ControlPointIndex index, const RKMMathPoint &point) { m_points[index] = point; }
  /// 1: the unit direction of P1 − P0; 2: that of P3 − P2. A zero difference gives the zero vector;
  /// any other index leaves tangent unchanged.
  void GetTangent(unsigned int index, RKMMathVector &tangent) const;

private:
  RKMMathPoint m_points[4];
};
