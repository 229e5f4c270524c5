#pragma once

#include "RKMPolyMathCurveConstVisitor.h"

class RKMPolyMathCurve;

/// A bound of how far a cubic Bézier curve strays from the line through its ends, from its control
/// points alone: 2·√max(d1², d2²), d1 and d2 the distances of P1 and P2 from that line (from P0
/// when P0 = P3). The curve lies in the hull of its control points, so the bound holds with room.
class RKM_EXPORT RKMPolyMathCurveThicknessOper : public RKMPolyMathCurveConstVisitor
{
public:
  RKMPolyMathCurveThicknessOper() = default;
  RKMPolyMathCurveThicknessOper(const RKMPolyMathCurveThicknessOper &) = default;
  RKMPolyMathCurveThicknessOper &operator=(const RKMPolyMathCurveThicknessOper &) = default;
  ~RKMPolyMathCurveThicknessOper() override;

  /// The bound of the curve, which is first reset to 0: S_OK for a Bézier curve, and for a line,
  /// whose bound 0 is exact; E_FAIL (bound 0) for a Bézier curve whose control points are not
  /// finite; E_NOTIMPL for the isoparametric curve and every other kind that does not visit; the
  /// in-quad and triangle side curves answer their Accept's E_FAIL.
  HRESULT Run(const RKMPolyMathCurve &curve);
  /// Meaningful after S_OK only.
  double GetUpperBoundToThickness() const { return m_upperBound; }

  HRESULT VisitConcrete(const RKMPolyMathCubicBSplineSurfaceIsopar &curve) override;
  HRESULT VisitConcrete(const RKMPolyMathCubicBezierCurve &curve) override;

private:
  double m_upperBound = 0.0;
  bool m_visited = false;
};
