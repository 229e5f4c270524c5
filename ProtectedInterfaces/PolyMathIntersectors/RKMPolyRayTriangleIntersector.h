#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathPoint;
class RKMMathVector;

/// Ray against triangle (Möller–Trumbore) with a tolerance, for picking: the hit's parameter along the
/// ray and its barycentric weights. The whole line counts: hits behind the origin have t < 0.
class RKM_EXPORT RKMPolyRayTriangleIntersector
{
public:
  struct Result
  {
    double t = 0.0;
    /// The hit is a·wa + b·wb + c·wc.
    double wa = 0.0, wb = 0.0, wc = 0.0;
  };

  explicit RKMPolyRayTriangleIntersector(double tolerance) : m_tolerance(tolerance) {}

  /// S_OK with the result on a hit (weights down to −tolerance count). S_FALSE otherwise, the result
  /// untouched: a miss, a direction within tolerance of the triangle's plane (|det| ≤ tolerance, and
  /// *parallel set to 1 when given, else 0), or a coordinate that is not finite.
  HRESULT Run(const RKMMathPoint &origin, const RKMMathVector &direction, const RKMMathPoint &a,
              const RKMMathPoint &b, const RKMMathPoint &c, Result &result, unsigned char *parallel = nullptr) const;

private:
  double m_tolerance;
};
