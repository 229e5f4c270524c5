#include "RKMPolyRayAABBIntersector.h"

#include "RKMMathBox.h"
#include "RKMMathConstants.h"
#include "RKMMathDirection.h"

#include <cmath>

RKMPolyRayAABBIntersector::RKMPolyRayAABBIntersector(double tolerance, double scale)
    : m_tolerance(tolerance), m_scale(scale), m_epsilon(scale > tolerance ? tolerance / scale : tolerance)
{
}

HRESULT RKMPolyRayAABBIntersector::Run(const RKMMathPoint &origin, const RKMMathDirection &direction,
                                       const RKMMathBox &box, Result &result) const
{
  double lo[3], hi[3];
  const HRESULT hr = box.GetLimits(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
  if (FAILED(hr))
    return hr;
  const double tol = m_tolerance, eps = m_epsilon;
  double tnear = -RKMdoubleMax, tfar = RKMdoubleMax;
  bool hit = std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z) &&
             std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z);
  for (int i = 0; i < 3 && hit; ++i)
  {
    const double o = origin[i], d = direction[i];
    // Leaving the box's side of this axis, or parallel to it and outside.
    if ((d > -eps && o > hi[i] + tol) || (d < eps && lo[i] - tol > o))
      hit = false;
    else if (std::fabs(d) < eps || d == 0.0)
      hit = lo[i] - tol < o && o < hi[i] + tol;
    else
    {
      const double a = (lo[i] - o) / d, b = (hi[i] - o) / d;
      tnear = std::fmax(tnear, d > 0.0 ? a : b);
      tfar = std::fmin(tfar, d > 0.0 ? b : a);
    }
  }
  if (!hit || tnear > tfar + tol || tfar < -tol)
  {
    result.intersects = 0;
    return S_FALSE;
  }
  result.intersects = 1;
  result.parameter = tnear >= 0.0 ? tnear : 0.0;
  return hr;
}
