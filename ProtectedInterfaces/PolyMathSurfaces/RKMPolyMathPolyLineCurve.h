#pragma once

#include "RKMPolyMathCurve.h"

/// A sequence of points held by the caller, read by index. It has no parametrisation of its own: its
/// evaluations write nothing, and it serves as a list of points (a profile, for instance).
class RKM_EXPORT RKMPolyMathPolyLineCurve : public RKMPolyMathCurve
{
public:
  /// No points.
  RKMPolyMathPolyLineCurve() = default;
  /// points is the caller's array of count points; it is neither copied nor freed and must outlive
  /// the curve.
  RKMPolyMathPolyLineCurve(const RKMMathPoint *points, int count) : m_points(points), m_count(count) {}

  Type GetType() const override { return PolyLineCurve; }
  RKMPolyMathPolyLineCurve *CastAsPolyLine() override { return this; }
  const RKMPolyMathPolyLineCurve *CastAsPolyLine() const override { return this; }

  /// Null: the curve does not copy itself.
  RKMPolyMathCurve *Clone() const override { return nullptr; }
  /// Nothing: points are read through GetPointByInd.
  void GetPoint(unsigned int index, RKMMathPoint &point) const override;
  /// Nothing.
  void Evaluate(double t, RKMMathPoint &point) const override;
  /// Nothing.
  void EvaluateDerivative(double t, double *d) const override;
  /// Nothing.
  void EvaluateSecondDerivative(double t, double *d) const override;
  double GetMaxSecondDerivative() const override { return 0.0; }
  /// S_OK without visiting.
  HRESULT Accept(RKMPolyMathCurveVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathCurveConstVisitor &visitor) const override;

  int GetNbPoints() const { return m_count; }
  /// The point of index i: S_OK, or E_FAIL (point untouched) when i < 0, i ≥ the count or there is no
  /// array.
  HRESULT GetPointByInd(int i, RKMMathPoint &point) const;

private:
  const RKMMathPoint *m_points = nullptr;
  int m_count = 0;
};
