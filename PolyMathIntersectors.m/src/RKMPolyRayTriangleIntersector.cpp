/*
 * Intersects the line o + t·d with triangle abc in the Möller–Trumbore way. A determinant
 * e1·(d×e2) near zero marks the line as parallel. Otherwise the barycentric u, v and w = 1 − u − v
 * are checked within the tolerance, and t, which is not limited in sign, is stored with them.
 */
#include "RKMPolyRayTriangleIntersector.h"

#include "RKMMathPoint.h"
#include "RKMMathVector.h"

#include <cmath>

HRESULT RKMPolyRayTriangleIntersector::Run(const RKMMathPoint &o, const RKMMathVector &d, const RKMMathPoint &a,
                                           const RKMMathPoint &b, const RKMMathPoint &c, Result &r,
                                           unsigned char *parallel) const
{
  if (parallel)
    *parallel = 0;
  const double eps = m_tolerance;
  const RKMMathVector e1 = b - a, e2 = c - a, P = d ^ e2;
  const double det = e1 * P;
  if (std::fabs(det) <= eps)
  {
    if (parallel)
      *parallel = 1;
    return S_FALSE;
  }
  const RKMMathVector s = o - a;
  const double u = (s * P) / det;
  if (u < -eps || u > 1 + eps)
    return S_FALSE;
  const RKMMathVector Q = s ^ e1;
  const double v = (d * Q) / det, w = 1 - u - v;
  if (v < -eps || w < -eps)
    return S_FALSE;
  const double t = (e2 * Q) / det;
  // A coordinate that is not finite leaves a NaN in one of these, which no comparison above rejects.
  if (!std::isfinite(t) || !std::isfinite(w))
    return S_FALSE;
  // The point found is w·a + u·b + v·c.
  r.t = t;
  r.wa = w;
  r.wb = u;
  r.wc = v;
  return S_OK;
}
