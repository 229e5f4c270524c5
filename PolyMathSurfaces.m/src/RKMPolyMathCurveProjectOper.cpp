#include "RKMPolyMathCurveProjectOper.h"

#include "RKMMathPoint.h"
#include "RKMPolyMathCubicBSplineCurve.h"
#include "RKMPolyMathCurve.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsFinite(const RKMMathPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
} // namespace

RKMPolyMathCurveProjectOper::RKMPolyMathCurveProjectOper(const RKMPolyMathCurve &curve)
    : m_curve(curve), m_bspline(curve.CastAsCubicBSpline())
{
}

RKMPolyMathCurveProjectOper::~RKMPolyMathCurveProjectOper() = default;

double RKMPolyMathCurveProjectOper::F(const RKMMathPoint &q, double t) const
{
  // NaN buffers: a curve that writes nothing leaves F NaN instead of a stale or zero value that
  // would pass for a zero of F.
  RKMMathPoint c(kNaN, kNaN, kNaN);
  double d[3] = {kNaN, kNaN, kNaN};
  if (m_bspline)
    m_bspline->EvalFirstDeriv(t, c, d);
  else
  {
    m_curve.Evaluate(t, c);
    m_curve.EvaluateDerivative(t, d);
  }
  return (q.x - c.x) * d[0] + (q.y - c.y) * d[1] + (q.z - c.z) * d[2];
}

bool RKMPolyMathCurveProjectOper::EvalF(const RKMMathPoint &q, double t, double &f, double &df) const
{
  f = F(q, t);
  df = (F(q, t + m_h) - F(q, t - m_h)) / (2.0 * m_h);
  return std::isfinite(f) && std::isfinite(df);
}

bool RKMPolyMathCurveProjectOper::EvalPoint(double t, RKMMathPoint &p) const
{
  RKMMathPoint c(kNaN, kNaN, kNaN);
  m_curve.Evaluate(t, c);
  if (!IsFinite(c))
    return false;
  p = c;
  return true;
}

bool RKMPolyMathCurveProjectOper::IsNull(double f, double df, double t) const
{
  return std::fabs(f) < m_epsilon * (std::fabs(df) + 1.0) + 1e-15 * std::fabs(t);
}

int RKMPolyMathCurveProjectOper::SafeNewton(const RKMMathPoint &q, double &t) const
{
  double f = 0.0, df = 0.0;
  if (!EvalF(q, t, f, df))
    return NotFinite;
  bool null = IsNull(f, df, t);
  // Accepted steps strictly lower |F|, so the current point is the best so far; the best is kept
  // apart all the same for the end treatment, which may take a point that is not lower.
  double bestT = t, bestF = std::fabs(f);
  bool bestNull = null;
  double endT = 0.0;
  for (int accepted = 0;;)
  {
    if (!(std::fabs(df) >= m_eta))
    {
      if (null)
        return NullAtFlatSlope;
      if (bestNull)
      {
        t = bestT;
        return Converged;
      }
      return FlatSlope;
    }
    double step = f / df;
    const double candidate = t - step;
    if (!(candidate >= 0.0 && candidate <= 1.0))
    {
      // Cut to the nearer end; when that cut leaves less than a quarter of the Newton step, the
      // zero lies well outside and only the end itself remains to be tried.
      const double cutStep = candidate < 0.0 ? t : t - 1.0;
      if (std::fabs(cutStep) >= 1e-12 && std::fabs(cutStep) < 0.25 * std::fabs(step))
      {
        endT = t - cutStep;
        break;
      }
      step = cutStep;
    }
    bool lower = false;
    for (int tries = 0; tries < 10 && !lower; ++tries, step *= 0.5)
    {
      const double tc = t - step;
      double fc = 0.0, dfc = 0.0;
      if (!EvalF(q, tc, fc, dfc))
        return NotFinite;
      const bool nullC = IsNull(fc, dfc, tc);
      if (std::fabs(fc) < std::fabs(f))
      {
        t = tc, f = fc, df = dfc, null = nullC;
        lower = true;
      }
      else if (nullC)
        return Converged;
    }
    if (lower && std::fabs(f) < bestF)
      bestT = t, bestF = std::fabs(f), bestNull = null;
    if (!lower || ++accepted >= 50)
    {
      if (!bestNull)
        return Stalled;
      t = bestT;
      return Converged;
    }
  }
  if (bestNull)
  {
    t = bestT;
    return Converged;
  }
  double fe = 0.0, dfe = 0.0;
  if (!EvalF(q, endT, fe, dfe))
    return NotFinite;
  if (std::fabs(fe) < std::fabs(f))
    t = endT, f = fe, df = dfe, null = IsNull(fe, dfe, endT);
  return null ? Converged : StoppedAtEnd;
}

HRESULT RKMPolyMathCurveProjectOper::Project(const RKMMathPoint &q, RKMMathPoint &p, double &t) const
{
  if (!IsFinite(q) || !std::isfinite(t))
    return E_FAIL;
  const double start = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  RKMMathPoint p0;
  if (!EvalPoint(start, p0))
    return E_FAIL;
  double end = start;
  int code = SafeNewton(q, end);
  RKMMathPoint pe = p0;
  if (code == NotFinite || (end != start && !EvalPoint(end, pe)))
  {
    t = start;
    p = p0;
    return E_FAIL;
  }
  if (end != start && !(q.DistanceTo(pe) < q.DistanceTo(p0)))
  {
    // Back to the start, which is an answer only if it is a zero of F itself.
    double f = 0.0, df = 0.0;
    end = start;
    pe = p0;
    code = EvalF(q, start, f, df) && IsNull(f, df, start) ? Converged : Stalled;
  }
  t = end;
  p = pe;
  return code > 0 ? S_OK : E_FAIL;
}
