#pragma once

#include "RKMExport.h"

class RKMMathPoint;
class RKMMathVector;
class RKMPolyMathCubicBezierCurve;

/// One bicubic Bézier patch over [0, 1]²: the Bernstein tensor product of 16 control points, point
/// (i, j) at index 4·j + i (u running fastest). It stands outside the curve and surface tree: it is
/// what a B-spline surface hands out per patch.
///
/// Sides as on the B-spline surface: side 1 at (t, 0), side 2 at (1, t), side 3 at (1 − t, 1), side 4
/// at (0, 1 − t); any other side does nothing.
class RKM_EXPORT RKMPolyMathCubicBezierSurface
{
public:
  /// Every control point at the origin.
  RKMPolyMathCubicBezierSurface() = default;
  /// 48 doubles: 16 control points, x y z each, u fastest.
  explicit RKMPolyMathCubicBezierSurface(const double *points);
  virtual ~RKMPolyMathCubicBezierSurface();

  /// The 48 coordinates of the control points.
  const double *GetControlPoints() const { return m_points; }
  /// 1: control point (0, 0), 2: (3, 0), 3: (3, 3), 4: (0, 3); any other index leaves point unchanged.
  void GetPoint(unsigned int index, RKMMathPoint &point) const;
  void Evaluate(double u, double v, RKMMathPoint &point) const;
  /// The normal is the unit ∂u × ∂v, zero where that vanishes.
  void Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const;
  /// ∂P/∂u into du, ∂P/∂v into dv.
  void EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const;
  /// The point and both partial derivatives at once.
  void EvalUpToFirstDeriv(double u, double v, RKMMathPoint &point, double *du, double *dv) const;
  void EvaluateAlongSide(int side, double t, RKMMathPoint &point) const;
  void EvaluateAlongSide(int side, double t, RKMMathPoint &point, RKMMathVector &normal) const;
  /// The derivative in t of the side point: ∂u, ∂v, −∂u, −∂v on sides 1 to 4.
  void EvaluateDerivativeAlongSide(int side, double t, double *d) const;
  /// The Bézier curve, owned by the caller, of the control row or column of a side, in increasing
  /// parameter: side 1 the row j = 0, side 2 the column i = 3, side 3 the row j = 3, side 4 the column
  /// i = 0. Null for any other side.
  RKMPolyMathCubicBezierCurve *GetBoundary(int side) const;

private:
  static bool SideToUV(int side, double t, double &u, double &v);

  double m_points[48] = {};
};
