#pragma once

#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMPolyMathCurve.h"

/// The circle C + r·(cos t·U + sin t·V) for t in [0, 2π], 2π rounded to single precision. U and V are
/// the in-plane axes (zero until SetBaseAxis), W the axis given at construction; U, V, W are expected
/// unit and orthogonal, which is not checked.
class RKM_EXPORT RKMPolyMathCircleCurve : public RKMPolyMathCurve
{
public:
  /// Every field zero.
  RKMPolyMathCircleCurve() = default;
  RKMPolyMathCircleCurve(const RKMMathPoint &center, const RKMMathVector &axis, double radius)
      : m_center(center), m_w(axis), m_radius(radius)
  {
  }

  Type GetType() const override { return CircleCurve; }
  RKMPolyMathCircleCurve *CastAsCircle() override { return this; }
  const RKMPolyMathCircleCurve *CastAsCircle() const override { return this; }

  RKMPolyMathCurve *Clone() const override;
  /// Nothing.
  void GetPoint(unsigned int index, RKMMathPoint &point) const override;
  void Evaluate(double t, RKMMathPoint &point) const override;
  /// r·(−sin t·U + cos t·V).
  void EvaluateDerivative(double t, double *d) const override;
  /// −r·(cos t·U + sin t·V).
  void EvaluateSecondDerivative(double t, double *d) const override;
  /// The radius.
  double GetMaxSecondDerivative() const override { return m_radius; }
  /// [0, 6.2831854820251465]: 2π formed in single precision, which callers sampling a full turn expect.
  void GetLimits(double &low, double &high) const override;
  /// S_OK without visiting.
  HRESULT Accept(RKMPolyMathCurveVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathCurveConstVisitor &visitor) const override;

  /// Sets the in-plane axes U (t = 0) and V (t = π/2).
  void SetBaseAxis(const RKMMathVector &u, const RKMMathVector &v)
  {
    m_u = u;
    m_v = v;
  }
  const RKMMathPoint &GetOrigin() const { return m_center; }
  const RKMMathVector &GetU() const { return m_u; }
  const RKMMathVector &GetV() const { return m_v; }
  /// W, the axis given at construction (the same as GetW).
  const RKMMathVector &GetAxis() const { return m_w; }
  const RKMMathVector &GetW() const { return m_w; }
  double GetRadius() const { return m_radius; }

private:
  RKMMathPoint m_center;
  RKMMathVector m_u;
  RKMMathVector m_v;
  RKMMathVector m_w;
  double m_radius = 0.0;
};
