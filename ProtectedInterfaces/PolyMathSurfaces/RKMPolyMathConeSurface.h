#pragma once

#include "RKMMathPoint.h"
#include "RKMPolyMathQuadSurface.h"

/// The cone of apex A, axis W and half angle α, parametrised from its base origin O: with
/// θ = u / R (R the reference radius), h = (O − A) · W, ρ = tan α·h + sin α·v and
/// D = cos θ·U + sin θ·V, P = O + ρ·D + cos α·v·W, so that v is an arc length along a generatrix.
/// Its normal is s·(cos α·D − sin α·W) with s = W · (U × V), times the sign of the orientation. A zero
/// reference radius divides by zero.
class RKM_EXPORT RKMPolyMathConeSurface : public RKMPolyMathQuadSurface
{
public:
  /// Every field zero, except the reference radius 1 and the orientation 1.
  RKMPolyMathConeSurface() = default;
  /// Reference radius 1; base origin, U and V zero until SetBaseAxis.
  RKMPolyMathConeSurface(const RKMMathPoint &apex, const RKMMathVector &axis, double halfAngle);
  RKMPolyMathConeSurface(const RKMPolyMathConeSurface &) = default;
  RKMPolyMathConeSurface &operator=(const RKMPolyMathConeSurface &) = default;
  ~RKMPolyMathConeSurface() override;

  Type GetType() const override { return ConeSurface; }
  RKMPolyMathConeSurface *CastAsCone() override { return this; }
  const RKMPolyMathConeSurface *CastAsCone() const override { return this; }
  HRESULT Accept(RKMPolyMathSurfaceVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathSurfaceConstVisitor &visitor) const override;

  void SetApex(const RKMMathPoint &apex) { m_apex = apex; }
  void SetAxis(const RKMMathVector &axis) { m_w = axis; }
  void SetBaseAxis(const RKMMathPoint &origin, const RKMMathVector &u, const RKMMathVector &v)
  {
    m_origin = origin;
    m_u = u;
    m_v = v;
  }
  /// In radians.
  void SetHalfAngle(double halfAngle);
  void SetRefRadius(double refRadius) { m_refRadius = refRadius; }
  /// Any int; only its sign is read, a negative one flips the normal.
  void SetOrientation(int orientation) { m_orientation = orientation; }
  const RKMMathPoint &GetApex() const { return m_apex; }
  double GetHalfAngle() const { return m_halfAngle; }
  double GetRefRadius() const { return m_refRadius; }
  /// The base origin.
  const RKMMathPoint &GetOrigin() const { return m_origin; }
  const RKMMathVector &GetU() const { return m_u; }
  const RKMMathVector &GetV() const { return m_v; }
  const RKMMathVector &GetAxis() const { return m_w; }
  const RKMMathVector &GetW() const { return m_w; }
  int GetOrientation() const { return m_orientation; }

  using RKMPolyMathQuadSurface::Evaluate;
  using RKMPolyMathQuadSurface::EvaluatePartialDerivatives;
  RKMPolyMathQuadSurface *Clone() const override;
  void Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const override;
  void Evaluate(double u, double v, RKMMathVector &normal) const override;
  void Evaluate(double u, double v, RKMMathPoint &point) const override;
  /// ∂u = (ρ / R)·(−sin θ·U + cos θ·V), ∂v = sin α·D + cos α·W.
  void EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const override;
  /// (0, 0).
  void GetMaxSecondDerivatives(double &alongU, double &alongV) const override;

private:
  RKMMathPoint m_apex;
  double m_halfAngle = 0.0;
  /// sin, cos and tan of the half angle, kept with it: every evaluation needs them.
  double m_sinHalf = 0.0, m_cosHalf = 1.0, m_tanHalf = 0.0;
  double m_refRadius = 1.0;
  RKMMathPoint m_origin;
  RKMMathVector m_u, m_v, m_w;
  int m_orientation = 1;
};
