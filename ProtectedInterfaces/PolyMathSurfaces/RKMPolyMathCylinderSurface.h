#pragma once

#include "RKMMathPoint.h"
#include "RKMPolyMathQuadSurface.h"

/// The cylinder P = O + r·D + v·W with D = cos θ·U + sin θ·V and θ = u / r, so that u is an arc length
/// on the section. Its normal is D, outward: the cylinder has no orientation. A zero radius divides
/// by zero.
class RKM_EXPORT RKMPolyMathCylinderSurface : public RKMPolyMathQuadSurface
{
public:
  /// Every field zero.
  RKMPolyMathCylinderSurface() = default;
  /// U and V stay zero until SetBaseAxis.
  RKMPolyMathCylinderSurface(const RKMMathPoint &origin, const RKMMathVector &axis, double radius);
  RKMPolyMathCylinderSurface(const RKMPolyMathCylinderSurface &) = default;
  RKMPolyMathCylinderSurface &operator=(const RKMPolyMathCylinderSurface &) = default;
  ~RKMPolyMathCylinderSurface() override;

  Type GetType() const override { return CylinderSurface; }
  RKMPolyMathCylinderSurface *CastAsCylinder() override { return this; }
  const RKMPolyMathCylinderSurface *CastAsCylinder() const override { return this; }
  HRESULT Accept(RKMPolyMathSurfaceVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathSurfaceConstVisitor &visitor) const override;

  void SetAxis(const RKMMathVector &axis) { m_w = axis; }
  void SetBaseAxis(const RKMMathVector &u, const RKMMathVector &v)
  {
    m_u = u;
    m_v = v;
  }
  void SetOrigin(const RKMMathPoint &origin) { m_origin = origin; }
  void SetRadius(double radius) { m_radius = radius; }
  double GetRadius() const { return m_radius; }
  const RKMMathPoint &GetOrigin() const { return m_origin; }
  const RKMMathVector &GetU() const { return m_u; }
  const RKMMathVector &GetV() const { return m_v; }
  const RKMMathVector &GetAxis() const { return m_w; }
  const RKMMathVector &GetW() const { return m_w; }
  /// True when (U, V, W) is direct: W · (U × V) > 0 (false while U and V are unset).
  bool AreBaseAxisSet() const;

  using RKMPolyMathQuadSurface::Evaluate;
  using RKMPolyMathQuadSurface::EvaluatePartialDerivatives;
  RKMPolyMathQuadSurface *Clone() const override;
  void Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const override;
  void Evaluate(double u, double v, RKMMathVector &normal) const override;
  void Evaluate(double u, double v, RKMMathPoint &point) const override;
  void EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const override;
  /// (1 / r, 0).
  void GetMaxSecondDerivatives(double &alongU, double &alongV) const override;

private:
  double m_radius = 0.0;
  RKMMathPoint m_origin;
  RKMMathVector m_u, m_v, m_w;
};
