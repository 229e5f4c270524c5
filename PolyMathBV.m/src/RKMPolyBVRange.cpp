/*
 * Finds, by visiting a bounding volume, one interval that holds each of its x, y and z coordinates
 * after an optional placement. The constructor starts from an empty interval and lets the volume
 * call the VisitConcrete overload for its kind. Each overload grows the interval through Widen,
 * moved out by rounding slack; planes and cylinders with a negative limit open it to everything.
 */
#include "RKMPolyBVRange.h"

#include "RKMPolyAABB.h"
#include "RKMPolyBVOperations.h"
#include "RKMPolyBVPlacedCorners.h"
#include "RKMPolyBoundingCylinder.h"
#include "RKMPolyBoundingPlane.h"
#include "RKMPolyBoundingSphere.h"
#include "RKMPolyOBB.h"

#include "RKMMathConstants.h"
#include "RKMMathTransformation.h"

#include <cfloat>
#include <cmath>

namespace
{
// A few units of the largest magnitude in play: what rounding may have taken off a bound.
double Slack(const RKMMathPoint &c, double reach)
{
  // Example: centre (1, −2, 3) and reach 4 give 8·ε·10, about 1.8e−14.
  return 8 * DBL_EPSILON * (std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z) + reach);
}

// The smallest and largest coordinate of the corners, moved out by their rounding.
void Span(const RKMPolyBVPlacedCorners &corners, double &lo, double &hi)
{
  lo = HUGE_VAL;
  hi = -HUGE_VAL;
  for (const RKMMathPoint &p : corners.corner)
    for (int i = 0; i < 3; ++i)
    {
      lo = std::fmin(lo, p[i]);
      hi = std::fmax(hi, p[i]);
    }
  // Moving each end out by corners.error keeps rounding in the placed corners from shrinking the
  // span.
  lo -= corners.error;
  hi += corners.error;
}
}

RKMPolyBVRange::RKMPolyBVRange(const RKMPolyBoundingVolume &volume, const RKMMathTransformation *placement)
    : m_volume(&volume), m_placement(placement), m_minLimit(RKMMathInfinite), m_maxLimit(-RKMMathInfinite)
{
  // The range is final when the constructor returns; if no overload widened it (NaN radius,
  // unplaceable corners), min stays above max.
  volume.Accept(*this);
}

// Only ever grows the interval; a NaN end fails its comparison and is ignored.
void RKMPolyBVRange::Widen(double lo, double hi)
{
  if (lo < m_minLimit)
    m_minLimit = lo;
  if (hi > m_maxLimit)
    m_maxLimit = hi;
}

void RKMPolyBVRange::Everything()
{
  m_minLimit = -RKMMathInfinite;
  m_maxLimit = RKMMathInfinite;
}

HRESULT RKMPolyBVRange::VisitConcrete(const RKMPolyAABB &bv)
{
  RKMPolyBVPlacedCorners corners;
  double lo, hi;
  if (corners.Set(bv, m_placement))
  {
    Span(corners, lo, hi);
    Widen(lo, hi);
  }
  return S_OK;
}

HRESULT RKMPolyBVRange::VisitConcrete(const RKMPolyOBB &bv)
{
  RKMPolyBVPlacedCorners corners;
  double lo, hi;
  if (corners.Set(bv, m_placement))
  {
    Span(corners, lo, hi);
    Widen(lo, hi);
  }
  return S_OK;
}

HRESULT RKMPolyBVRange::VisitConcrete(const RKMPolyBoundingSphere &bv)
{
  RKMPolyBoundingSphere s(bv);
  if (m_placement)
    RKMPolyBVOperations::Transform(s, *m_placement);
  const RKMMathPoint &c = s.GetCenter();
  const double r = s.GetRadius(), slack = Slack(c, r);
  // A negative or NaN radius fails this test and adds nothing.
  if (!(r >= 0.0))
    return S_OK;
  for (int i = 0; i < 3; ++i)
    Widen(c[i] - r - slack, c[i] + r + slack);
  return S_OK;
}

HRESULT RKMPolyBVRange::VisitConcrete(const RKMPolyBoundingPlane &)
{
  Everything();
  return S_OK;
}

HRESULT RKMPolyBVRange::VisitConcrete(const RKMPolyBoundingCylinder &bv)
{
  // A negative limit opens the range to everything and reports S_FALSE instead of S_OK.
  if (bv.GetLimit() < 0.0)
  {
    Everything();
    return S_FALSE;
  }
  // The capsule reaches |axis_i|·limit along each coordinate from its centre, and its radius beyond.
  RKMPolyBoundingCylinder c(bv);
  if (m_placement)
    RKMPolyBVOperations::Transform(c, *m_placement);
  const RKMMathPoint &center = c.GetCenter();
  const RKMMathVector &a = c.GetDirection();
  const double L = c.GetLimit(), r = c.GetRadius(), slack = Slack(center, L + r);
  if (!(r >= 0.0))
    return S_OK;
  for (int i = 0; i < 3; ++i)
  {
    // Example: axis (0.6, 0.8, 0), limit 5, radius 1 give reaches 4, 5 and 1 on x, y, z, plus
    // slack.
    const double reach = std::fabs(a[i]) * L + r + slack;
    Widen(center[i] - reach, center[i] + reach);
  }
  return S_OK;
}
