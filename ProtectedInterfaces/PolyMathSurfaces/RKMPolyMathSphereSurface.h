#pragma once

#include "RKMMathPoint.h"
#include "RKMPolyMathQuadSurface.h"

/// The sphere P = C + r·N, N = cos φ·D + sin φ·W, D = normalise(cos θ·U + sin θ·V), with θ = u / r and
/// φ = v / r (arc lengths along the equator and the meridian). Its normal is N times the sign of the
/// orientation. A zero radius divides by zero.
class RKM_EXPORT RKMPolyMathSphereSurface : public RKMPolyMathQuadSurface
{
public:
  /// Every field zero, orientation 1.
  RKMPolyMathSphereSurface() = default;
  /// U, V and W stay zero until SetBaseAxis.
  RKMPolyMathSphereSurface(const RKMMathPoint &center, double radius) : m_radius(radius), m_center(center) {}
  RKMPolyMathSphereSurface(const RKMPolyMathSphereSurface &) = default;
  RKMPolyMathSphereSurface &operator=(const RKMPolyMathSphereSurface &) = default;
  ~RKMPolyMathSphereSurface() override;

  Type GetType() const override { return SphereSurface; }
  RKMPolyMathSphereSurface *CastAsSphere() override { return this; }
  const RKMPolyMathSphereSurface *CastAsSphere() const override { return this; }
  HRESULT Accept(RKMPolyMathSurfaceVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathSurfaceConstVisitor &visitor) const override;

  void SetBaseAxis(const RKMMathVector &u, const RKMMathVector &v, const RKMMathVector &w)
  {
    m_u = u;
    m_v = v;
    m_w = w;
  }
  void SetCenter(const RKMMathPoint &center) { m_center = center; }
  void SetRadius(double radius) { m_radius = radius; }
  /// Any int; only its sign is read, a negative one turns the normal inward.
  void SetOrientation(int orientation) { m_orientation = orientation; }
  double GetRadius() const { return m_radius; }
  const RKMMathPoint &GetCenter() const { return m_center; }
  const RKMMathVector &GetU() const { return m_u; }
  const RKMMathVector &GetV() const { return m_v; }
  const RKMMathVector &GetW() const { return m_w; }
  int GetOrientation() const { return m_orientation; }

  using RKMPolyMathQuadSurface::Evaluate;
  using RKMPolyMathQuadSurface::EvaluatePartialDerivatives;
  RKMPolyMathQuadSurface *Clone() const override;
  void Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const override;
  void Evaluate(double u, double v, RKMMathVector &normal) const override;
  void Evaluate(double u, double v, RKMMathPoint &point) const override;
  /// With T = W × D: ∂u = cos φ·T, ∂v = N × T (exact for a direct orthonormal frame).
  void EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const override;
  /// (0, 0).
  void GetMaxSecondDerivatives(double &alongU, double &alongV) const override;

private:
  double m_radius = 0.0;
  RKMMathPoint m_center;
  RKMMathVector m_u, m_v, m_w;
  int m_orientation = 1;
};
