#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathPoint;

/// Distance from a point to a segment, with ends snapped: a closest point within the tolerance ε of
/// an end (measured along the segment) is reported at that end.
class RKM_EXPORT RKMPolyPointSegmentDistance
{
public:
  struct Result
  {
    /// Parameter of the closest point along ab, in [0, 1].
    double t = 0.0;
    double squareDistance = -1.0;
    /// 0 interior, 1 at a, 2 at b.
    int location = 0;
    /// 1 when the segment is shorter than ε (answered from a).
    int degenerate = 0;
  };

  explicit RKMPolyPointSegmentDistance(double tolerance);

  /// S_OK always.
  HRESULT Run(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b, Result &result) const;

private:
  double m_squareTolerance;
};
