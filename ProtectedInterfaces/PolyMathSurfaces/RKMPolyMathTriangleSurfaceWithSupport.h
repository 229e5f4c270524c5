#pragma once

#include "RKMPolyMathTriangleSurface.h"

class RKMPolyMathQuadSurface;

/// A triangle drawn in the parameter plane of a quad surface, its support. Corner k sits at (uk, vk);
/// the weights (a, b, c) give uv = c·uv1 + a·uv2 + b·uv3, and every evaluation is the support's at that
/// (u, v). Sides run as on any triangle surface: side 1 from corner 1 to corner 2 at (a, b, c) =
/// (t, 0, 1 − t), side 2 from corner 2 to corner 3 at (1 − t, t, 0), side 3 from corner 3 to corner 1 at
/// (0, 1 − t, t).
///
/// The surface owns a clone of its support: copies clone it again. A support that does not clone
/// itself (or none) leaves the surface without one, and then every evaluation does nothing.
class RKM_EXPORT RKMPolyMathTriangleSurfaceWithSupport : public RKMPolyMathTriangleSurface
{
public:
  using RKMPolyMathTriangleSurface::Evaluate;
  using RKMPolyMathTriangleSurface::EvaluatePartialDerivatives;

  /// No support, every (u, v) zero.
  RKMPolyMathTriangleSurfaceWithSupport() = default;
  /// support is cloned, not kept; null leaves none.
  RKMPolyMathTriangleSurfaceWithSupport(const RKMPolyMathQuadSurface *support, double u1, double v1, double u2,
                                        double v2, double u3, double v3);
  RKMPolyMathTriangleSurfaceWithSupport(const RKMPolyMathTriangleSurfaceWithSupport &other);
  RKMPolyMathTriangleSurfaceWithSupport(RKMPolyMathTriangleSurfaceWithSupport &&other) noexcept;
  RKMPolyMathTriangleSurfaceWithSupport &operator=(const RKMPolyMathTriangleSurfaceWithSupport &other);
  RKMPolyMathTriangleSurfaceWithSupport &operator=(RKMPolyMathTriangleSurfaceWithSupport &&other) noexcept;
  ~RKMPolyMathTriangleSurfaceWithSupport() override;

  Type GetType() const override { return TriangleSurface; }
  HRESULT Accept(RKMPolyMathSurfaceVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathSurfaceConstVisitor &visitor) const override;

  /// The support's point at corner 1, 2 or 3; nothing for any other.
  void GetPoint(unsigned int corner, RKMMathPoint &point) const override;
  /// The support's normal at corner 1, 2 or 3; nothing for any other.
  void GetNormal(unsigned int corner, RKMMathVector &normal) const override;
  /// normalMode is ignored: the normal is the support's.
  void Evaluate(double a, double b, double c, RKMMathPoint &point, RKMMathVector &normal,
                int normalMode) const override;
  void Evaluate(double a, double b, double c, RKMMathPoint &point) const override;
  /// With Su, Sv the support's partials at the point's (u, v): d1 = Su·(u2 − u1) + Sv·(v2 − v1) and
  /// d2 = Su·(u3 − u1) + Sv·(v3 − v1).
  void EvaluatePartialDerivatives(double a, double b, double c, double *d1, double *d2) const override;
  /// Sides 1 to 3; nothing for any other. normalMode is ignored.
  void EvaluateAlongSide(int side, double t, RKMMathPoint &point, RKMMathVector &normal, int normalMode) const override;
  void EvaluateAlongSide(int side, double t, RKMMathPoint &point) const override;
  /// Su·Δu + Sv·Δv, Δ the (u, v) of the side's end corner minus that of its start corner.
  void EvaluateDerivativeAlongSide(int side, double t, double *d) const override;
  /// Δu²·Suu + 2·Δu·Δv·Suv + Δv²·Svv from the support's GetSecondDerivatives. No support of this library
  /// provides them, and the result is then zero, in keeping with GetMaxSecondDerivativeAlongSide.
  void EvaluateSecondDerivativeAlongSide(int side, double t, double *d) const override;
  /// Zero: the supports do not bound their second derivatives along arbitrary directions.
  double GetMaxSecondDerivativeAlongSide(int) const override { return 0.0; }

  /// The six parameters in the order u1, v1, u2, v2, u3, v3.
  void SetUV(double u1, double v1, double u2, double v2, double u3, double v3);
  void GetUV(double &u1, double &v1, double &u2, double &v2, double &u3, double &v3) const;
  /// The owned support, or null.
  const RKMPolyMathQuadSurface *GetSupport() const { return m_support; }
  RKMPolyMathQuadSurface *GetSupport() { return m_support; }

private:
  /// (u, v) at the weights (a, b, c).
  void Locate(double a, double b, double c, double &u, double &v) const;
  /// The weights of side 1 to 3 at t, and the (u, v) step from its start corner to its end corner;
  /// false for any other side.
  bool SideWeights(int side, double t, double *abc, double &du, double &dv) const;

  /// u1, v1, u2, v2, u3, v3.
  double m_uv[6] = {};
  RKMPolyMathQuadSurface *m_support = nullptr;
};
