#pragma once

#include "RKMPolyMathCurve.h"

class RKMPolyMathCubicBSplineSurface;

/// An isoparametric curve of a B-spline surface: direction 0 fixes u at the parameter and runs v = t,
/// direction 1 fixes v and runs u = t. A shared curve reads the caller's surface, which must outlive
/// it; otherwise the curve owns a copy made as the surface's Clone makes it (and a copy of the curve
/// copies that again). Without a surface, or on the empty one, evaluations write NaN.
class RKM_EXPORT RKMPolyMathCubicBSplineSurfaceIsopar : public RKMPolyMathCurve
{
public:
  /// No surface.
  RKMPolyMathCubicBSplineSurfaceIsopar() = default;
  /// A non-zero direction counts as 1; a non-zero shared keeps the caller's surface.
  RKMPolyMathCubicBSplineSurfaceIsopar(const RKMPolyMathCubicBSplineSurface *surface, int direction, double parameter,
                                       int shared);
  RKMPolyMathCubicBSplineSurfaceIsopar(const RKMPolyMathCubicBSplineSurfaceIsopar &other);
  RKMPolyMathCubicBSplineSurfaceIsopar(RKMPolyMathCubicBSplineSurfaceIsopar &&other) noexcept;
  RKMPolyMathCubicBSplineSurfaceIsopar &operator=(const RKMPolyMathCubicBSplineSurfaceIsopar &other);
  RKMPolyMathCubicBSplineSurfaceIsopar &operator=(RKMPolyMathCubicBSplineSurfaceIsopar &&other) noexcept;
  ~RKMPolyMathCubicBSplineSurfaceIsopar() override;

  Type GetType() const override { return CubicBSplineSurfaceIsopar; }
  RKMPolyMathCubicBSplineSurfaceIsopar *CastAsCubicBSplineIsopar() override { return this; }
  const RKMPolyMathCubicBSplineSurfaceIsopar *CastAsCubicBSplineIsopar() const override { return this; }

  /// Null: the curve kinds beyond the line and the circle do not copy themselves.
  RKMPolyMathCurve *Clone() const override { return nullptr; }
  /// 1 and 2: the surface points at the first and the last knot of the running direction; any other
  /// index, or no surface, leaves point unchanged.
  void GetPoint(unsigned int index, RKMMathPoint &point) const override;
  void Evaluate(double t, RKMMathPoint &point) const override;
  /// The surface's partial derivative along the running direction.
  void EvaluateDerivative(double t, double *d) const override;
  /// Nothing: d is left as it was.
  void EvaluateSecondDerivative(double t, double *d) const override;
  /// 0.
  double GetMaxSecondDerivative() const override { return 0.0; }
  /// Call the visitor's VisitConcrete for the isoparametric curve.
  HRESULT Accept(RKMPolyMathCurveVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathCurveConstVisitor &visitor) const override;

  /// The surface read (the caller's when shared, else the owned copy), or null.
  const RKMPolyMathCubicBSplineSurface *GetSurface() const { return m_surface; }
  int IsShared() const { return m_shared; }
  int GetDirection() const { return m_direction; }
  double GetParameter() const { return m_parameter; }

private:
  /// (u, v) of t.
  void Locate(double t, double &u, double &v) const;
  void ReleaseSurface();

  const RKMPolyMathCubicBSplineSurface *m_surface = nullptr;
  int m_shared = 0;
  int m_direction = 0;
  double m_parameter = 0.0;
};
