#pragma once

#include "RKMMathPoint.h"
#include "RKMPolyMathCurve.h"

/// The segment (1 − t)·P1 + t·P2 over [0, 1].
class RKM_EXPORT RKMPolyMathLineCurve : public RKMPolyMathCurve
{
public:
  /// Both end points at the origin.
  RKMPolyMathLineCurve() = default;
  RKMPolyMathLineCurve(const RKMMathPoint &start, const RKMMathPoint &end) : m_start(start), m_end(end) {}
  /// From two arrays of three coordinates.
  RKMPolyMathLineCurve(const double *start, const double *end);

  Type GetType() const override { return LineCurve; }
  RKMPolyMathLineCurve *CastAsLine() override { return this; }
  const RKMPolyMathLineCurve *CastAsLine() const override { return this; }

  RKMPolyMathCurve *Clone() const override;
  /// Nothing: the end points are read through GetPoint1 and GetPoint2.
  void GetPoint(unsigned int index, RKMMathPoint &point) const override;
  void Evaluate(double t, RKMMathPoint &point) const override;
  /// P2 − P1, whatever t.
  void EvaluateDerivative(double t, double *d) const override;
  /// Zero.
  void EvaluateSecondDerivative(double t, double *d) const override;
  double GetMaxSecondDerivative() const override { return 0.0; }
  /// S_OK without visiting: no visitor has a slot for a line.
  HRESULT Accept(RKMPolyMathCurveVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathCurveConstVisitor &visitor) const override;

  /// The start point, at t = 0.
  const RKMMathPoint &GetPoint1() const { return m_start; }
  /// The end point, at t = 1.
  const RKMMathPoint &GetPoint2() const { return m_end; }

private:
  RKMMathPoint m_start;
  RKMMathPoint m_end;
};
