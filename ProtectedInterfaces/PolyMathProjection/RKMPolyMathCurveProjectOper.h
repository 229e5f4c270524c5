#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathPoint;
class RKMPolyMathCurve;
class RKMPolyMathCubicBSplineCurve;

/// The point of a curve nearest to a point Q, found from a start parameter by a damped Newton
/// iteration on F(t) = (Q − C(t)) · C′(t), F′ by central differences of step h. The iteration keeps
/// to [0, 1], whatever the curve's GetLimits says: a circle is searched over its first radian only.
///
/// The answer is a critical point of the distance reached from the start, not the nearest of all:
/// S_OK when t ends on a zero of F (IsNull), E_FAIL otherwise. A foot of Q outside [0, 1] gives the
/// end on its side with E_FAIL, since an end is no zero of F. Where the iteration ends no nearer
/// than the start, the start is kept, with S_OK only when it is itself a zero of F.
///
/// Every evaluation starts from NaN buffers: a curve that writes nothing (the polyline), or a value
/// that is not finite, gives E_FAIL with the start parameter and its point kept; a non-finite Q or
/// start gives E_FAIL at once with p and t untouched.
class RKM_EXPORT RKMPolyMathCurveProjectOper
{
public:
  /// The curve is referred to, not copied, and must outlive the operator.
  explicit RKMPolyMathCurveProjectOper(const RKMPolyMathCurve &curve);
  RKMPolyMathCurveProjectOper(const RKMPolyMathCurveProjectOper &) = default;
  RKMPolyMathCurveProjectOper &operator=(const RKMPolyMathCurveProjectOper &) = delete;
  virtual ~RKMPolyMathCurveProjectOper();

  /// t carries the start in (brought into [0, 1] first) and the answer out; p = C(t).
  HRESULT Project(const RKMMathPoint &q, RKMMathPoint &p, double &t) const;

  double GetEpsilon() const { return m_epsilon; }
  double GetEta() const { return m_eta; }
  double GetStep() const { return m_h; }

  /// The codes of SafeNewton: positive ones end on a zero of F.
  enum NewtonCode
  {
    /// The slope fell below η on a zero of F.
    NullAtFlatSlope = 2,
    Converged = 1,
    /// No smaller |F| in 10 halvings or 50 steps, and no zero met.
    Stalled = 0,
    /// The slope fell below η away from any zero.
    FlatSlope = -1,
    /// The search ran out of the domain toward an end that is no zero.
    StoppedAtEnd = -2,
    /// An evaluation gave a value that is not finite; t is where the search stood.
    NotFinite = -3
  };

protected:
  /// F and F′ at t; false when either is not finite.
  bool EvalF(const RKMMathPoint &q, double t, double &f, double &df) const;
  /// |F| < ε·(|F′| + 1) + 1e-15·|t|.
  bool IsNull(double f, double df, double t) const;
  /// The iteration from t, which it updates; a NewtonCode.
  int SafeNewton(const RKMMathPoint &q, double &t) const;
  /// The curve's point at t; false when it is not finite.
  bool EvalPoint(double t, RKMMathPoint &p) const;

private:
  /// F alone at t, NaN when the curve writes nothing.
  double F(const RKMMathPoint &q, double t) const;

  const RKMPolyMathCurve &m_curve;
  /// The B-spline fast path: point and derivative from one span search.
  const RKMPolyMathCubicBSplineCurve *m_bspline;
  const double m_epsilon = 1e-11;
  const double m_eta = 0.0004642;
  const double m_h = 1e-5;
};
