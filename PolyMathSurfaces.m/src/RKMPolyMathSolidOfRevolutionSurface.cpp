#include "RKMPolyMathSolidOfRevolutionSurface.h"

#include "RKMMathConstants.h"
#include "RKMPolyMathCircleCurve.h"
#include "RKMPolyMathLineCurve.h"
#include "RKMPolyMathPolyLineCurve.h"
#include "RKMPolyMathSurfaceConstVisitor.h"
#include "RKMPolyMathSurfaceVisitor.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
/// A polyline with no array or no point is no profile.
bool HasPoints(const RKMPolyMathPolyLineCurve &polyline)
{
  RKMMathPoint first;
  return polyline.GetNbPoints() >= 1 && polyline.GetPointByInd(0, first) == S_OK;
}

/// Q(v), the profile point turned about the axis; false when there is no profile.
bool ProfilePoint(const RKMPolyMathCurve *profile, double v, RKMMathPoint &q)
{
  if (!profile)
    return false;
  q = RKMMathPoint();
  if (const RKMPolyMathLineCurve *line = profile->CastAsLine())
  {
    if (v == 0.0)
      q = line->GetPoint1();
    else if (v == 1.0)
      q = line->GetPoint2();
    return true;
  }
  if (const RKMPolyMathPolyLineCurve *polyline = profile->CastAsPolyLine())
  {
    // Clamped in double before the conversion, which is undefined for NaN and out-of-range values.
    const int last = polyline->GetNbPoints() - 1;
    if (last < 0)
      return false;
    int index = 0;
    if (v >= last)
      index = last;
    else if (v > 0.0)
      index = static_cast<int>(v);
    return polyline->GetPointByInd(index, q) == S_OK;
  }
  if (const RKMPolyMathCircleCurve *circle = profile->CastAsCircle())
    circle->Evaluate(v, q);
  return true;
}

/// The largest distance from the axis of the profile's points (of the circle, the bound centre
/// distance + r); false without a line, polyline or circle profile.
bool ProfileReach(const RKMMathLine &axis, const RKMPolyMathCurve *profile, double &reach)
{
  if (!profile)
    return false;
  if (const RKMPolyMathLineCurve *line = profile->CastAsLine())
  {
    reach = std::max(axis.DistanceTo(line->GetPoint1()), axis.DistanceTo(line->GetPoint2()));
    return true;
  }
  if (const RKMPolyMathPolyLineCurve *polyline = profile->CastAsPolyLine())
  {
    if (!HasPoints(*polyline))
      return false;
    reach = 0.0;
    RKMMathPoint p;
    for (int i = 0; i < polyline->GetNbPoints() && polyline->GetPointByInd(i, p) == S_OK; ++i)
      reach = std::max(reach, axis.DistanceTo(p));
    return true;
  }
  if (const RKMPolyMathCircleCurve *circle = profile->CastAsCircle())
  {
    reach = axis.DistanceTo(circle->GetOrigin()) + circle->GetRadius();
    return true;
  }
  return false;
}

/// ⌈|span| / (2·acos(1 − tol / radius))⌉, at least 1: the number of arcs of the given radius whose
/// chords stray at most tol from it (2·acos(1 − tol / radius) is the widest such arc's angle). The
/// acos argument is clamped into [−1, 1]: tol > 2·radius, or a zero radius, allows a half turn per
/// arc. False for a count that is not finite or exceeds limit.
bool ArcCount(double span, double radius, double tol, int limit, int &count)
{
  if (span == 0.0)
  {
    count = 1;
    return true;
  }
  double c = 1.0 - tol / radius;
  // Written with comparisons so that a NaN stays NaN and fails below.
  c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
  const double n = std::ceil(std::fabs(span) / (2.0 * std::acos(c)));
  if (!(n <= static_cast<double>(limit)))
    return false;
  count = std::max(1, static_cast<int>(n));
  return true;
}
} // namespace

RKMPolyMathSolidOfRevolutionSurface::RKMPolyMathSolidOfRevolutionSurface() : m_axis(RKMMathPoint(), RKMMathVector()) {}

RKMPolyMathSolidOfRevolutionSurface::~RKMPolyMathSolidOfRevolutionSurface() = default;

HRESULT RKMPolyMathSolidOfRevolutionSurface::Accept(RKMPolyMathSurfaceVisitor &visitor)
{
  return visitor.VisitConcrete(*this);
}
HRESULT RKMPolyMathSolidOfRevolutionSurface::Accept(RKMPolyMathSurfaceConstVisitor &visitor) const
{
  return visitor.VisitConcrete(*this);
}

RKMPolyMathQuadSurface *RKMPolyMathSolidOfRevolutionSurface::Clone() const { return nullptr; }

void RKMPolyMathSolidOfRevolutionSurface::Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const
{
  RKMMathPoint q;
  if (!ProfilePoint(m_profile, v, q))
    return;
  const RKMMathPoint foot = m_axis.Project(q);
  const RKMMathVector radial = q - foot;
  RKMMathVector n = radial * std::cos(u) + (m_axis.GetDirection() ^ radial) * std::sin(u);
  n.Normalize();
  normal = n;
  point = foot + n * m_axis.DistanceTo(q);
}

void RKMPolyMathSolidOfRevolutionSurface::Evaluate(double, double, RKMMathVector &) const {}
void RKMPolyMathSolidOfRevolutionSurface::Evaluate(double, double, RKMMathPoint &) const {}
void RKMPolyMathSolidOfRevolutionSurface::EvaluatePartialDerivatives(double, double, double *, double *) const {}

void RKMPolyMathSolidOfRevolutionSurface::GetMaxSecondDerivatives(double &alongU, double &alongV) const
{
  // Turning by u is a rotation: ∂²P/∂u² has the length of the distance to the axis, and ∂²P/∂v² is
  // the profile's own second derivative turned.
  double reach = 0.0;
  if (!ProfileReach(m_axis, m_profile, reach))
  {
    alongU = 0.0;
    alongV = 0.0;
    return;
  }
  alongU = reach;
  alongV = m_profile->GetMaxSecondDerivative();
}

HRESULT RKMPolyMathSolidOfRevolutionSurface::EvaluateGridLimits(double tol, double &uMin, double &uMax, double &vMin,
                                                                double &vMax, int &nU, int &nV, double &du,
                                                                double &dv) const
{
  if (!(tol > 0.0) || !std::isfinite(tol) || !std::isfinite(m_turnAngle))
    return E_FAIL;
  double reach = 0.0;
  if (!ProfileReach(m_axis, m_profile, reach))
    return E_FAIL;

  double low = 0.0, high = 1.0, step = 1.0;
  int countV = 2;
  if (const RKMPolyMathPolyLineCurve *polyline = m_profile->CastAsPolyLine())
  {
    countV = polyline->GetNbPoints();
    high = countV - 1;
  }
  else if (const RKMPolyMathCircleCurve *circle = m_profile->CastAsCircle())
  {
    circle->GetLimits(low, high);
    const double fullTurn = static_cast<double>(static_cast<float>(RKMPI) * 2.0f);
    int arcs = 0;
    if (!ArcCount(fullTurn, circle->GetRadius(), tol, INT_MAX - 1, arcs))
      return E_FAIL;
    countV = arcs + 1;
    step = (high - low) / arcs;
  }

  int countU = 0;
  if (!ArcCount(m_turnAngle, reach, tol, INT_MAX, countU))
    return E_FAIL;

  uMin = 0.0;
  uMax = m_turnAngle;
  nU = countU;
  du = m_turnAngle / countU;
  vMin = low;
  vMax = high;
  nV = countV;
  dv = step;
  return S_OK;
}
