#pragma once

#include "RKMMathPoint.h"
#include "RKMPolyMathQuadSurface.h"

/// The torus of major radius R and minor radius r about the axis (O, W): with θ = u / R, φ = v / r,
/// Q = O + R·(cos θ·U + sin θ·V), D = normalise(Q − O) and N = cos φ·D + sin φ·W, P = Q + r·N. Its
/// normal is (W · (U × V))·N times the sign of the orientation. A zero radius divides by zero.
class RKM_EXPORT RKMPolyMathTorusSurface : public RKMPolyMathQuadSurface
{
public:
  /// Every field zero, orientation 1.
  RKMPolyMathTorusSurface() = default;
  /// U and V stay zero until SetBaseAxis.
  RKMPolyMathTorusSurface(const RKMMathPoint &origin, const RKMMathVector &axis, double majorRadius,
                          double minorRadius);
  RKMPolyMathTorusSurface(const RKMPolyMathTorusSurface &) = default;
  RKMPolyMathTorusSurface &operator=(const RKMPolyMathTorusSurface &) = default;
  ~RKMPolyMathTorusSurface() override;

  Type GetType() const override { return TorusSurface; }
  RKMPolyMathTorusSurface *CastAsTorus() override { return this; }
  const RKMPolyMathTorusSurface *CastAsTorus() const override { return this; }
  HRESULT Accept(RKMPolyMathSurfaceVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathSurfaceConstVisitor &visitor) const override;

  void SetAxis(const RKMMathVector &axis) { m_w = axis; }
  void SetBaseAxis(const RKMMathVector &u, const RKMMathVector &v)
  {
    m_u = u;
    m_v = v;
  }
  void SetOrigin(const RKMMathPoint &origin) { m_origin = origin; }
  void SetMajorRadius(double majorRadius) { m_majorRadius = majorRadius; }
  void SetMinorRadius(double minorRadius) { m_minorRadius = minorRadius; }
  /// Any int; only its sign is read, a negative one flips the normal.
  void SetOrientation(int orientation) { m_orientation = orientation; }
  double GetMajorRadius() const { return m_majorRadius; }
  double GetMinorRadius() const { return m_minorRadius; }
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
  /// The same normal as the point-and-normal form.
  void Evaluate(double u, double v, RKMMathVector &normal) const override;
  void Evaluate(double u, double v, RKMMathPoint &point) const override;
  /// ∂u = (1 + r·cos φ / |R|)·(−sin θ·U + cos θ·V), ∂v = −sin φ·D + cos φ·W (exact for orthonormal U
  /// and V).
  void EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const override;
  /// ((R + r) / R², 1 / r).
  void GetMaxSecondDerivatives(double &alongU, double &alongV) const override;

private:
  /// The point at (u, v) and n, the unit direction to it from the major circle.
  RKMMathPoint Point(double u, double v, RKMMathVector &n) const;

  double m_majorRadius = 0.0;
  double m_minorRadius = 0.0;
  RKMMathPoint m_origin;
  RKMMathVector m_u, m_v, m_w;
  int m_orientation = 1;
};
