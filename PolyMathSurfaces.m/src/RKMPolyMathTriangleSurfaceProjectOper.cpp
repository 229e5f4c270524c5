/*
 * Projects a point q onto a triangle surface given in barycentric weights (a, b, c = 1 − a − b).
 * The foot of the perpendicular solves F = (q − S)·∂S/∂a = 0 and G = (q − S)·∂S/∂b = 0.
 * SafeNewton2D solves this from a start in the triangle, with EvalFandG supplying F, G and a
 * central-difference Jacobian of step m_h. IsNull judges the zero, and CutToTriangle limits each
 * step so (a, b) stays on the triangle. Project accepts the Newton end only if it is finite and
 * strictly nearer to q than the start; otherwise it falls back to the start.
 */
#include "RKMPolyMathTriangleSurfaceProjectOper.h"

#include "RKMMathLine.h"
#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMPolyMathProjectNewton2D.h"
#include "RKMPolyMathTriangleSurface.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsFinite(const RKMMathPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

/// The step from ab that keeps ab − step on the triangle: each coordinate cut to stay in [0, 1],
/// then both less half the excess of their sum over 1 (which keeps both at least 0). True when it
/// differs from the Newton step.
bool CutToTriangle(const double *ab, const double *step, double *cut)
{
  bool changed = false;
  for (int k = 0; k < 2; ++k)
  {
    cut[k] = step[k];
    const double next = ab[k] - step[k];
    // A cut coordinate lands exactly on the bound: cut = ab gives 0, and cut = ab − 1 gives 1.
    if (next < 0.0)
      cut[k] = ab[k], changed = true;
    else if (next > 1.0)
      cut[k] = ab[k] - 1.0, changed = true;
  }
  // Example: ab = (0.6, 0.5) with step (−0.2, 0) reaches (0.8, 0.5), which gives excess 0.3. The
  // cut becomes (−0.05, 0.15), landing on (0.65, 0.35) on the edge a + b = 1.
  const double excess = (ab[0] - cut[0]) + (ab[1] - cut[1]) - 1.0;
  if (excess > 0.0)
  {
    cut[0] += 0.5 * excess;
    cut[1] += 0.5 * excess;
    changed = true;
  }
  return changed;
}
} // namespace

RKMPolyMathTriangleSurfaceProjectOper::RKMPolyMathTriangleSurfaceProjectOper(const RKMPolyMathTriangleSurface &surface)
    : m_surface(surface)
{
}

RKMPolyMathTriangleSurfaceProjectOper::~RKMPolyMathTriangleSurfaceProjectOper() = default;

double RKMPolyMathTriangleSurfaceProjectOper::GetDistanceToAxis(const RKMMathPoint &point, const RKMMathPoint &origin,
                                                                const RKMMathVector &direction)
{
  // Distance from point to the line through origin along direction.
  return RKMMathLine(origin, direction).DistanceTo(point);
}

void RKMPolyMathTriangleSurfaceProjectOper::FG(const RKMMathPoint &q, double a, double b, double &f, double &g) const
{
  // NaN buffers: a surface that writes nothing leaves F and G NaN instead of a stale or zero value
  // that would pass for a zero.
  RKMMathPoint s(kNaN, kNaN, kNaN);
  double da[3] = {kNaN, kNaN, kNaN}, db[3] = {kNaN, kNaN, kNaN};
  const double c = 1.0 - a - b;
  m_surface.Evaluate(a, b, c, s);
  m_surface.EvaluatePartialDerivatives(a, b, c, da, db);
  const double dx = q.x - s.x, dy = q.y - s.y, dz = q.z - s.z;
  // F and G vanish together when q − S is perpendicular to both partials, that is along the
  // surface normal at (a, b).
  f = dx * da[0] + dy * da[1] + dz * da[2];
  g = dx * db[0] + dy * db[1] + dz * db[2];
}

bool RKMPolyMathTriangleSurfaceProjectOper::EvalFandG(const RKMMathPoint &q, const double *ab, double &f, double &g,
                                                      double *jacobian) const
{
  double fp = 0.0, gp = 0.0, fm = 0.0, gm = 0.0;
  FG(q, ab[0], ab[1], f, g);
  FG(q, ab[0] + m_h, ab[1], fp, gp);
  FG(q, ab[0] - m_h, ab[1], fm, gm);
  // The Jacobian is row-major: [dF/da, dF/db, dG/da, dG/db]. The probes at a ± m_h and b ± m_h may
  // lie up to m_h outside the triangle.
  jacobian[0] = (fp - fm) / (2.0 * m_h);
  jacobian[2] = (gp - gm) / (2.0 * m_h);
  FG(q, ab[0], ab[1] + m_h, fp, gp);
  FG(q, ab[0], ab[1] - m_h, fm, gm);
  jacobian[1] = (fp - fm) / (2.0 * m_h);
  jacobian[3] = (gp - gm) / (2.0 * m_h);
  // False on any NaN or infinity, including the NaN left when the surface wrote nothing.
  return std::isfinite(f) && std::isfinite(g) && std::isfinite(jacobian[0]) && std::isfinite(jacobian[1]) &&
         std::isfinite(jacobian[2]) && std::isfinite(jacobian[3]);
}

bool RKMPolyMathTriangleSurfaceProjectOper::IsNull(double f, double g, const double *jacobian, const double *ab) const
{
  const double slope =
      std::fabs(jacobian[0]) + std::fabs(jacobian[1]) + std::fabs(jacobian[2]) + std::fabs(jacobian[3]);
  // The tolerance grows with the slope and with the size of (a, b). For example, m_epsilon = 1e-9,
  // slope 3 and a = b = 0.3 give 4e-9 + 6e-8 = 6.4e-8.
  return std::fabs(f) + std::fabs(g) < m_epsilon * (slope + 1.0) + 1e-7 * (std::fabs(ab[0]) + std::fabs(ab[1]));
}

int RKMPolyMathTriangleSurfaceProjectOper::SafeNewton(const RKMMathPoint &q, double *ab) const
{
  return rkmprojection::SafeNewton2D(
      ab, m_eta, [&](const double *x, double &f, double &g, double *j) { return EvalFandG(q, x, f, g, j); },
      [&](double f, double g, const double *j, const double *x) { return IsNull(f, g, j, x); }, CutToTriangle);
}

bool RKMPolyMathTriangleSurfaceProjectOper::EvalPoint(const double *ab, RKMMathPoint &p) const
{
  RKMMathPoint s(kNaN, kNaN, kNaN);
  m_surface.Evaluate(ab[0], ab[1], 1.0 - ab[0] - ab[1], s);
  // A point the surface left NaN counts as a failure, and p keeps its previous value.
  if (!IsFinite(s))
    return false;
  p = s;
  return true;
}

HRESULT RKMPolyMathTriangleSurfaceProjectOper::Project(const RKMMathPoint &q, RKMMathPoint &p, double &a, double &b,
                                                       double &c) const
{
  // a and b come in as the start guess and go out as the result; c is written only.
  if (!IsFinite(q) || !std::isfinite(a) || !std::isfinite(b))
    return E_FAIL;
  // The start is clamped into the triangle. For example, a = 1.2, b = 0.4 is clamped to (1, 0.4);
  // its excess 0.4 is then split, giving (0.8, 0.2).
  double start[2] = {a < 0.0 ? 0.0 : (a > 1.0 ? 1.0 : a), b < 0.0 ? 0.0 : (b > 1.0 ? 1.0 : b)};
  const double excess = start[0] + start[1] - 1.0;
  if (excess > 0.0)
    start[0] -= 0.5 * excess, start[1] -= 0.5 * excess;
  RKMMathPoint p0;
  if (!EvalPoint(start, p0))
    return E_FAIL;
  double end[2] = {start[0], start[1]};
  int code = SafeNewton(q, end);
  // Exact comparison: any change from Newton counts as a move and must be checked.
  const bool moved = end[0] != start[0] || end[1] != start[1];
  RKMMathPoint pe = p0;
  // A non-finite Newton result, or an end that cannot be evaluated, falls back to the start and
  // reports kNotFinite.
  if (code == rkmprojection::kNotFinite || (moved && !EvalPoint(end, pe)))
  {
    end[0] = start[0], end[1] = start[1];
    pe = p0;
    code = rkmprojection::kNotFinite;
  }
  else if (moved && !(q.DistanceTo(pe) < q.DistanceTo(p0)))
  {
    // Back to the start, which is an answer only if it is a zero itself.
    double f = 0.0, g = 0.0, j[4];
    end[0] = start[0], end[1] = start[1];
    pe = p0;
    code = EvalFandG(q, start, f, g, j) && IsNull(f, g, j, start) ? rkmprojection::kConverged
                                                                   : rkmprojection::kStalled;
  }
  // The outputs are written on every path past the start check, including the failing ones.
  a = end[0];
  b = end[1];
  c = 1.0 - a - b;
  p = pe;
  // Success needs a positive code from SafeNewton2D or from the fallback above.
  return code > 0 ? S_OK : E_FAIL;
}
