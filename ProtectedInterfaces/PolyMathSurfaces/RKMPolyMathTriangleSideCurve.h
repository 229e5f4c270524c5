#pragma once

#include "RKMPolyMathCurve.h"

class RKMMathVector;
class RKMPolyMathTriangleSurface;

/// One side of a triangle surface as a curve over [0, 1]: side 1 runs from corner 1 to corner 2, side 2
/// from corner 2 to corner 3, side 3 from corner 3 to corner 1. Every evaluation is the surface's own
/// along that side. The surface is referred to, not owned, and must outlive the curve.
class RKM_EXPORT RKMPolyMathTriangleSideCurve : public RKMPolyMathCurve
{
public:
  /// side is 1, 2 or 3; with any other value the evaluations are the surface's for that value and
  /// GetPoint does nothing.
  RKMPolyMathTriangleSideCurve(const RKMPolyMathTriangleSurface &surface, unsigned int side)
      : m_surface(&surface), m_side(side)
  {
  }

  Type GetType() const override { return TriangleSideCurve; }
  RKMPolyMathTriangleSideCurve *CastAsTriangleSide() override { return this; }
  const RKMPolyMathTriangleSideCurve *CastAsTriangleSide() const override { return this; }

  /// Null: the curve does not copy itself.
  RKMPolyMathCurve *Clone() const override { return nullptr; }
  /// Index 1: the corner where the side starts (t = 0); index 2: where it ends (t = 1); any other index:
  /// nothing.
  void GetPoint(unsigned int index, RKMMathPoint &point) const override;
  /// The point and normal of the corner GetPoint names.
  void GetPointAndNormal(unsigned int index, RKMMathPoint &point, RKMMathVector &normal) const;
  void Evaluate(double t, RKMMathPoint &point) const override;
  /// The point and the surface's normal there, in the surface's first normal mode (0).
  void Evaluate(double t, RKMMathPoint &point, RKMMathVector &normal) const;
  void EvaluateDerivative(double t, double *d) const override;
  void EvaluateSecondDerivative(double t, double *d) const override;
  double GetMaxSecondDerivative() const override;
  /// E_FAIL: no visitor has a slot for this kind.
  HRESULT Accept(RKMPolyMathCurveVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathCurveConstVisitor &visitor) const override;

  const RKMPolyMathTriangleSurface &GetSurface() const { return *m_surface; }
  unsigned int GetSide() const { return m_side; }

private:
  /// The corner (1 to 3) at index 1 or 2 of this side, or 0 for none.
  unsigned int Corner(unsigned int index) const;

  const RKMPolyMathTriangleSurface *m_surface;
  unsigned int m_side;
};
