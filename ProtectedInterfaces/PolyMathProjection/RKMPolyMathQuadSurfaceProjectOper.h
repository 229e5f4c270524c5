#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathPoint;
class RKMMathVector;
class RKMPolyMathQuadSurface;
class RKMPolyMathCubicBSplineSurface;

/// The point of a quad surface nearest to a point Q, found from a start (u, v) by a damped Newton
/// iteration on F = (Q − S) · Su and G = (Q − S) · Sv, their Jacobian by central differences of
/// step h. Quad surfaces have no domain here: the iteration may leave the knot range of a B-spline
/// surface, which then extrapolates. A plane is solved in closed form whatever the start.
///
/// The answer is a critical point of the distance reached from the start: S_OK when (u, v) ends on a
/// zero of (F, G) (IsNull), E_FAIL otherwise. Where the iteration fails (|det J| < η away from a
/// zero, a stall) or ends on a zero no nearer than the start, a descent on the squared distance goes
/// on from the nearer of the two (Descend): near the focal sheet, where J is nearly singular, it
/// still reaches a zero. The answer is never farther from Q than the start.
///
/// Every evaluation starts from NaN buffers: a surface that writes no point or no derivatives (the
/// solid of revolution), or a value that is not finite, gives E_FAIL with the start (u, v) and its
/// point kept; a non-finite Q or start gives E_FAIL at once with p, u and v untouched.
///
/// η bounds |det J| absolutely, and det J scales as the fourth power of the surface's size over the
/// parameters' range: a surface whose derivatives are all far below unit length stops at once.
class RKM_EXPORT RKMPolyMathQuadSurfaceProjectOper
{
public:
  /// The surface is referred to, not copied, and must outlive the operator.
  explicit RKMPolyMathQuadSurfaceProjectOper(const RKMPolyMathQuadSurface &surface);
  RKMPolyMathQuadSurfaceProjectOper(const RKMPolyMathQuadSurfaceProjectOper &) = default;
  RKMPolyMathQuadSurfaceProjectOper &operator=(const RKMPolyMathQuadSurfaceProjectOper &) = delete;
  virtual ~RKMPolyMathQuadSurfaceProjectOper();

  /// u and v carry the start in and the answer out; p = S(u, v).
  HRESULT Project(const RKMMathPoint &q, RKMMathPoint &p, double &u, double &v) const;

  /// The distance from point to the line through origin along direction.
  static double GetDistanceToAxis(const RKMMathPoint &point, const RKMMathPoint &origin,
                                  const RKMMathVector &direction);

  double GetEpsilon() const { return m_epsilon; }
  double GetEta() const { return m_eta; }
  double GetStep() const { return m_h; }

protected:
  /// F, G and the Jacobian (∂F/∂u, ∂F/∂v, ∂G/∂u, ∂G/∂v) at uv; false when a value is not finite.
  bool EvalFandG(const RKMMathPoint &q, const double *uv, double &f, double &g, double *jacobian) const;
  /// |F| + |G| < ε·(Σ|J| + 1) + 1e-7·(|u| + |v|).
  bool IsNull(double f, double g, const double *jacobian, const double *uv) const;
  /// The iteration from uv, which it updates; a RKMPolyMathCurveProjectOper::NewtonCode.
  int SafeNewton(const RKMMathPoint &q, double *uv) const;
  /// The descent on the squared distance from uv, which it updates and never moves farther from q;
  /// kConverged on a zero, else kStalled (or kNotFinite).
  int Descend(const RKMMathPoint &q, double *uv) const;
  /// The closed form on a plane: u = (Q − O)·U, v = (Q − O)·V, p = O + u·U + v·V; E_FAIL when the
  /// surface is no plane.
  HRESULT ProjectOnPlane(const RKMMathPoint &q, RKMMathPoint &p, double &u, double &v) const;
  /// The surface's point at uv; false when it is not finite.
  bool EvalPoint(const double *uv, RKMMathPoint &p) const;

private:
  /// F and G alone; NaN when the surface writes nothing.
  void FG(const RKMMathPoint &q, double u, double v, double &f, double &g) const;

  const RKMPolyMathQuadSurface &m_surface;
  const RKMPolyMathCubicBSplineSurface *m_bspline;
  const double m_epsilon = 0.0001;
  const double m_eta = 0.0004642;
  const double m_h = 0.004642;
};
