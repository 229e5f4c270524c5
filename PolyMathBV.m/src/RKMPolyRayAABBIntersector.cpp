#include "RKMPolyRayAABBIntersector.h"

#include "RKMMathBox.h"
#include "RKMMathConstants.h"
#include "RKMMathDirection.h"

#include <cfloat>
#include <cmath>

RKMPolyRayAABBIntersector::RKMPolyRayAABBIntersector(double tolerance, double scale)
    : m_tolerance(tolerance), m_scale(scale), m_epsilon(scale > tolerance ? tolerance / scale : tolerance)
{
}

HRESULT RKMPolyRayAABBIntersector::Run(const RKMMathPoint &origin, const RKMMathDirection &direction,
                                       const RKMMathBox &box, Result &result) const
{
  const RKMMathPoint low = box.GetLow(), high = box.GetHigh();
  if (low.x > high.x || low.y > high.y || low.z > high.z)
    return E_FAIL;
  const double tol = m_tolerance, eps = m_epsilon;
  // A NaN or an infinity in the ray makes this sum NaN or infinite (the eighths keep finite values from
  // overflowing), and a NaN bound fails its ordering: either way the ray misses.
  const double reach = 0.125 * (std::fabs(origin.x) + std::fabs(origin.y) + std::fabs(origin.z) +
                                std::fabs(direction.x) + std::fabs(direction.y) + std::fabs(direction.z));
  bool miss = !(reach <= DBL_MAX) | !((low.x <= high.x) & (low.y <= high.y) & (low.z <= high.z));
  // Every axis is worked out and the verdicts combined without branching: whether a random ray meets a
  // random box is a coin toss that no branch predictor learns.
  double tnear = -RKMdoubleMax, tfar = RKMdoubleMax;
  auto axis = [&](double o, double d, double lo, double hi) {
    // A component below epsilon in size, or exactly 0 even with no tolerance, is parallel: the origin
    // must then lie strictly inside the slab grown by the tolerance. Otherwise a ray heading up (down)
    // from above (below) the grown slab never comes back. (These are the rejections "d > −ε and
    // o > hi + tol", "d < ε and lo − tol > o" and the parallel rule, merged.)
    const double size = std::fabs(d), top = hi + tol, bottom = lo - tol;
    const bool parallel = (size < eps) | !(size > 0.0);
    miss |= parallel ? (o >= top) | (o <= bottom) : ((d > 0.0) & (o > top)) | ((d < 0.0) & (o < bottom));
    double a, b;
    if (size >= DBL_MIN)
    {
      const double inv = 1.0 / d;
      a = (lo - o) * inv, b = (hi - o) * inv;
    }
    else
    {
      // 1/d would overflow; a parallel axis (d = 0 among them) takes no part in the interval.
      const double safe = parallel ? 1.0 : d;
      a = (lo - o) / safe, b = (hi - o) / safe;
    }
    const double near = parallel ? -RKMdoubleMax : (a < b ? a : b);
    const double far = parallel ? RKMdoubleMax : (a < b ? b : a);
    tnear = near > tnear ? near : tnear;
    tfar = far < tfar ? far : tfar;
  };
  axis(origin.x, direction.x, low.x, high.x);
  axis(origin.y, direction.y, low.y, high.y);
  axis(origin.z, direction.z, low.z, high.z);
  if (miss | (tnear > tfar + tol) | (tfar < -tol))
  {
    result.intersects = 0;
    return S_FALSE;
  }
  result.intersects = 1;
  result.parameter = tnear >= 0.0 ? tnear : 0.0;
  return S_OK;
}
