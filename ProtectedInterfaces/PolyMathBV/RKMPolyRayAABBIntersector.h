#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathBox;
class RKMMathDirection;
class RKMMathPoint;

/// Intersects rays with double boxes grown by a tolerance and gives the entry parameter (picking).
class RKM_EXPORT RKMPolyRayAABBIntersector
{
public:
  struct Result
  {
    unsigned char intersects = 0;
    /// The ray parameter where it enters the box, 0 when the origin is inside.
    double parameter = 0.0;
  };

  /// A direction component below epsilon in magnitude (tolerance / scale when scale > tolerance, else
  /// tolerance), or exactly 0, counts as parallel to its axis.
  RKMPolyRayAABBIntersector(double tolerance, double scale);

  /// S_OK with intersects 1 and the parameter on a hit. A miss, or an origin or direction that is not
  /// finite: S_FALSE with intersects 0 (parameter untouched). An empty box: its E_FAIL, result untouched.
  /// Along a parallel axis the origin must lie strictly inside the grown slab.
  HRESULT Run(const RKMMathPoint &origin, const RKMMathDirection &direction, const RKMMathBox &box,
              Result &result) const;

private:
  double m_tolerance;
  double m_scale;
  double m_epsilon;
};
