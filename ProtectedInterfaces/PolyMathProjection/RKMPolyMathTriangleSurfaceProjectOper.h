#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathPoint;
class RKMMathVector;
class RKMPolyMathTriangleSurface;

/// The point of a triangle surface nearest to a point Q, found from start weights (a, b) by a damped
/// Newton iteration on F = (Q − S) · Sa and G = (Q − S) · Sb with c = 1 − a − b, the Jacobian by
/// central differences of step h. The iteration keeps to the triangle 0 ≤ a, b and a + b ≤ 1.
///
/// The answer is a critical point of the distance reached from the start: S_OK when (a, b) ends on a
/// zero of (F, G) (IsNull), E_FAIL otherwise, in particular when the search runs against a side
/// where the foot of Q lies outside. Where the iteration ends no nearer than the start, the start is
/// kept, with S_OK only when it is itself a zero.
///
/// Every evaluation starts from NaN buffers: a surface that writes nothing (one with no support), or
/// a value that is not finite, gives E_FAIL with the start weights and their point kept; a non-finite
/// Q or start gives E_FAIL at once with p, a, b and c untouched.
///
/// η bounds |det J| absolutely, and det J scales as the fourth power of the triangle's size: a
/// triangle whose edges are all far below unit length stops at once.
class RKM_EXPORT RKMPolyMathTriangleSurfaceProjectOper
{
public:
  /// The surface is referred to, not copied, and must outlive the operator.
  explicit RKMPolyMathTriangleSurfaceProjectOper(const RKMPolyMathTriangleSurface &surface);
  RKMPolyMathTriangleSurfaceProjectOper(const RKMPolyMathTriangleSurfaceProjectOper &) = default;
  RKMPolyMathTriangleSurfaceProjectOper &operator=(const RKMPolyMathTriangleSurfaceProjectOper &) = delete;
  virtual ~RKMPolyMathTriangleSurfaceProjectOper();

  /// a and b carry the start in (brought onto the triangle first: each into [0, 1], then both less
  /// half their excess over a + b = 1) and the answer out; c = 1 − a − b is written; p = S(a, b, c).
  HRESULT Project(const RKMMathPoint &q, RKMMathPoint &p, double &a, double &b, double &c) const;

  /// The distance from point to the line through origin along direction.
  static double GetDistanceToAxis(const RKMMathPoint &point, const RKMMathPoint &origin,
                                  const RKMMathVector &direction);

  double GetEpsilon() const { return m_epsilon; }
  double GetEta() const { return m_eta; }
  double GetStep() const { return m_h; }

protected:
  /// F, G and the Jacobian (∂F/∂a, ∂F/∂b, ∂G/∂a, ∂G/∂b) at ab; false when a value is not finite.
  bool EvalFandG(const RKMMathPoint &q, const double *ab, double &f, double &g, double *jacobian) const;
  /// |F| + |G| < ε·(Σ|J| + 1) + 1e-7·(|a| + |b|).
  bool IsNull(double f, double g, const double *jacobian, const double *ab) const;
  /// The iteration from ab, which it updates; a RKMPolyMathCurveProjectOper::NewtonCode.
  int SafeNewton(const RKMMathPoint &q, double *ab) const;
  /// The surface's point at ab; false when it is not finite.
  bool EvalPoint(const double *ab, RKMMathPoint &p) const;

private:
  void FG(const RKMMathPoint &q, double a, double b, double &f, double &g) const;

  const RKMPolyMathTriangleSurface &m_surface;
  const double m_epsilon = 0.0001;
  const double m_eta = 0.0004642;
  const double m_h = 0.004642;
};
