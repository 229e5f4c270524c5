#pragma once

#include "RKMMathPoint.h"
#include "RKMPolyMathQuadSurface.h"

class RKMMathPlane;

/// The plane P = O + u·U + v·V. Its normal is W times the sign of the orientation, not normalised.
class RKM_EXPORT RKMPolyMathPlaneSurface : public RKMPolyMathQuadSurface
{
public:
  /// Every field zero, orientation 1.
  RKMPolyMathPlaneSurface() = default;
  /// The plane's origin, its two directions as U and V, its unit normal as W.
  explicit RKMPolyMathPlaneSurface(const RKMMathPlane &plane);
  RKMPolyMathPlaneSurface(const RKMPolyMathPlaneSurface &) = default;
  RKMPolyMathPlaneSurface &operator=(const RKMPolyMathPlaneSurface &) = default;
  ~RKMPolyMathPlaneSurface() override;

  Type GetType() const override { return PlaneSurface; }
  RKMPolyMathPlaneSurface *CastAsPlane() override { return this; }
  const RKMPolyMathPlaneSurface *CastAsPlane() const override { return this; }
  HRESULT Accept(RKMPolyMathSurfaceVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathSurfaceConstVisitor &visitor) const override;

  void InitAxisSystem(const RKMMathPoint &origin, const RKMMathVector &u, const RKMMathVector &v,
                      const RKMMathVector &w);
  /// Any int; only its sign is read, a negative one flips the normal.
  void SetOrientation(int orientation) { m_orientation = orientation; }
  const RKMMathPoint &GetOrigin() const { return m_origin; }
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
  void EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const override;
  /// (0, 0).
  void GetMaxSecondDerivatives(double &alongU, double &alongV) const override;

private:
  RKMMathPoint m_origin;
  RKMMathVector m_u, m_v, m_w;
  int m_orientation = 1;
};
