/*
 * Finds the point of a quad surface nearest to a query point Q, starting from the caller's (u, v).
 * A plane is solved in closed form. Any other surface first runs SafeNewton2D on F = (Q − S)·∂S/∂u
 * and G = (Q − S)·∂S/∂v, which vanish where Q − S is normal to the surface. If that iteration
 * fails or ends no nearer to Q, Descent2D takes over. EvalFandG supplies both solvers with F, G
 * and a finite-difference Jacobian, and IsNull decides what counts as a zero.
 */
#include "RKMPolyMathQuadSurfaceProjectOper.h"

#include "RKMMathLine.h"
#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMPolyMathCubicBSplineSurface.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathProjectNewton2D.h"
#include "RKMPolyMathQuadSurface.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsFinite(const RKMMathPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
} // namespace

// When m_bspline is non-null, FG uses the B-spline's combined point-and-first-derivative call
// instead of two separate evaluations.
RKMPolyMathQuadSurfaceProjectOper::RKMPolyMathQuadSurfaceProjectOper(const RKMPolyMathQuadSurface &surface)
    : m_surface(surface), m_bspline(surface.CastAsCubicBSpline())
{
}

RKMPolyMathQuadSurfaceProjectOper::~RKMPolyMathQuadSurfaceProjectOper() = default;

double RKMPolyMathQuadSurfaceProjectOper::GetDistanceToAxis(const RKMMathPoint &point, const RKMMathPoint &origin,
                                                            const RKMMathVector &direction)
{
  return RKMMathLine(origin, direction).DistanceTo(point);
}

void RKMPolyMathQuadSurfaceProjectOper::FG(const RKMMathPoint &q, double u, double v, double &f, double &g) const
{
  // NaN buffers: a surface that writes nothing leaves F and G NaN instead of a stale or zero value
  // that would pass for a zero.
  RKMMathPoint s(kNaN, kNaN, kNaN);
  double du[3] = {kNaN, kNaN, kNaN}, dv[3] = {kNaN, kNaN, kNaN};
  if (m_bspline)
    m_bspline->NewEvalUpToFirstDeriv(u, v, s, du, dv);
  else
  {
    m_surface.Evaluate(u, v, s);
    m_surface.EvaluatePartialDerivatives(u, v, du, dv);
  }
  const double dx = q.x - s.x, dy = q.y - s.y, dz = q.z - s.z;
  f = dx * du[0] + dy * du[1] + dz * du[2];
  g = dx * dv[0] + dy * dv[1] + dz * dv[2];
}

bool RKMPolyMathQuadSurfaceProjectOper::EvalFandG(const RKMMathPoint &q, const double *uv, double &f, double &g,
                                                  double *jacobian) const
{
  double fp = 0.0, gp = 0.0, fm = 0.0, gm = 0.0;
  FG(q, uv[0], uv[1], f, g);
  // Uses central differences with step m_h, sampling at u ± m_h and then at v ± m_h, so each call
  // costs five FG evaluations. The Jacobian is stored as ∂F/∂u, ∂F/∂v, ∂G/∂u, ∂G/∂v, the order
  // SafeNewton2D expects.
  FG(q, uv[0] + m_h, uv[1], fp, gp);
  FG(q, uv[0] - m_h, uv[1], fm, gm);
  jacobian[0] = (fp - fm) / (2.0 * m_h);
  jacobian[2] = (gp - gm) / (2.0 * m_h);
  FG(q, uv[0], uv[1] + m_h, fp, gp);
  FG(q, uv[0], uv[1] - m_h, fm, gm);
  jacobian[1] = (fp - fm) / (2.0 * m_h);
  jacobian[3] = (gp - gm) / (2.0 * m_h);
  // A NaN left by FG's buffers ends up here as false, which both solvers report as kNotFinite.
  return std::isfinite(f) && std::isfinite(g) && std::isfinite(jacobian[0]) && std::isfinite(jacobian[1]) &&
         std::isfinite(jacobian[2]) && std::isfinite(jacobian[3]);
}

bool RKMPolyMathQuadSurfaceProjectOper::IsNull(double f, double g, const double *jacobian, const double *uv) const
{
  const double slope =
      std::fabs(jacobian[0]) + std::fabs(jacobian[1]) + std::fabs(jacobian[2]) + std::fabs(jacobian[3]);
  // The tolerance grows with the slope and with the size of the parameters. Example: Jacobian
  // entries whose absolute values sum to 4, at (u, v) = (10, 0), accept |F| + |G| below
  // 5·m_epsilon + 1e-6.
  return std::fabs(f) + std::fabs(g) < m_epsilon * (slope + 1.0) + 1e-7 * (std::fabs(uv[0]) + std::fabs(uv[1]));
}

int RKMPolyMathQuadSurfaceProjectOper::SafeNewton(const RKMMathPoint &q, double *uv) const
{
  return rkmprojection::SafeNewton2D(
      uv, m_eta, [&](const double *x, double &f, double &g, double *j) { return EvalFandG(q, x, f, g, j); },
      [&](double f, double g, const double *j, const double *x) { return IsNull(f, g, j, x); },
      [](const double *, const double *, double *) { return false; });
}

int RKMPolyMathQuadSurfaceProjectOper::Descend(const RKMMathPoint &q, double *uv) const
{
  return rkmprojection::Descent2D(
      uv, [&](const double *x, double &f, double &g, double *j) { return EvalFandG(q, x, f, g, j); },
      [&](const double *x, double &d2)
      {
        // The distance goes through EvalPoint, which calls m_surface.Evaluate even when m_bspline
        // is set.
        RKMMathPoint s;
        if (!EvalPoint(x, s))
          return false;
        d2 = q.SquareDistanceTo(s);
        return true;
      },
      [&](double f, double g, const double *j, const double *x) { return IsNull(f, g, j, x); });
}

bool RKMPolyMathQuadSurfaceProjectOper::EvalPoint(const double *uv, RKMMathPoint &p) const
{
  RKMMathPoint s(kNaN, kNaN, kNaN);
  m_surface.Evaluate(uv[0], uv[1], s);
  if (!IsFinite(s))
    return false;
  p = s;
  return true;
}

HRESULT RKMPolyMathQuadSurfaceProjectOper::ProjectOnPlane(const RKMMathPoint &q, RKMMathPoint &p, double &u,
                                                          double &v) const
{
  const RKMPolyMathPlaneSurface *plane = m_surface.CastAsPlane();
  if (!plane)
    return E_FAIL;
  // The parameters are the components of Q − origin along U and V. Example: origin (0,0,0), U
  // (1,0,0), V (0,1,0) and Q (2,3,5) give u = 2, v = 3 and foot (2,3,0). The incoming u and v are
  // not used.
  const RKMMathVector d = q - plane->GetOrigin();
  const double pu = d * plane->GetU(), pv = d * plane->GetV();
  const RKMMathPoint foot = plane->GetOrigin() + plane->GetU() * pu + plane->GetV() * pv;
  if (!IsFinite(foot))
    return E_FAIL;
  u = pu;
  v = pv;
  p = foot;
  return S_OK;
}

HRESULT RKMPolyMathQuadSurfaceProjectOper::Project(const RKMMathPoint &q, RKMMathPoint &p, double &u, double &v) const
{
  // The start is checked before the plane branch, so a plane also needs a finite (u, v) even
  // though it ignores it.
  if (!IsFinite(q) || !std::isfinite(u) || !std::isfinite(v))
    return E_FAIL;
  if (m_surface.GetType() == RKMPolyMathObject::PlaneSurface)
    return ProjectOnPlane(q, p, u, v);
  const double start[2] = {u, v};
  RKMMathPoint p0;
  if (!EvalPoint(start, p0))
    return E_FAIL;
  double end[2] = {u, v};
  int code = SafeNewton(q, end);
  const bool moved = end[0] != start[0] || end[1] != start[1];
  RKMMathPoint pe = p0;
  // When Newton's result is not finite, u and v keep the start and p receives the start's point.
  if (code == rkmprojection::kNotFinite || (moved && !EvalPoint(end, pe)))
  {
    p = p0;
    return E_FAIL;
  }
  const bool nearer = moved && q.DistanceTo(pe) < q.DistanceTo(p0);
  // A positive code with no movement means the start already counts as a zero, so it is returned
  // without a descent.
  if (code <= 0 || (moved && !nearer))
  {
    // The iteration failed, or its zero is no nearer than the start: descend on the distance from
    // the nearer of the two, so the answer can only come closer to Q.
    if (!nearer)
      end[0] = start[0], end[1] = start[1];
    code = Descend(q, end);
    // A failed descent reverts to the start, whose point is known to be finite, and forces E_FAIL.
    if (code == rkmprojection::kNotFinite || !EvalPoint(end, pe))
    {
      end[0] = start[0], end[1] = start[1];
      pe = p0;
      code = rkmprojection::kNotFinite;
    }
  }
  u = end[0];
  v = end[1];
  p = pe;
  // Only kConverged and kNullAtFlatSlope return S_OK. A stalled descent still hands back its last
  // point, which is no farther from Q than the start, but returns E_FAIL.
  return code > 0 ? S_OK : E_FAIL;
}
