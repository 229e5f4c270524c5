#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathBox;
class RKMMathBox2D;
class RKMMathDirection;
class RKMMathPoint;
class RKMMathVector;

/// Geometric helpers on elementary types. The distance and angle members are compiled in the
/// distance module (PolyMathDistances) and need it linked.
class RKM_EXPORT RKMPolyMathGeoUtil
{
public:
  /// The largest absolute value among the box's limits; E_FAIL with 0 for an empty box.
  static HRESULT GetMaximumCoordinate(const RKMMathBox2D &box, double &maxCoord);
  static HRESULT GetMaximumCoordinate(const RKMMathBox &box, double &maxCoord);

  /// Squared distance from p to the line ab; to a when a = b.
  static double ComputeSquareDistance(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &p);
  /// Squared distance from p to the plane of triangle abc; to their line when they are collinear, to
  /// a when they coincide.
  static double ComputeSquareDistance(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                      const RKMMathPoint &p);
  /// The cosine of the angle between the vectors, clamped to [−1, 1]; 1 when either is null (as the
  /// angle of a null vector is 0).
  static double ComputeCosineOfAngleBetweenVectors(const RKMMathDirection &u, const RKMMathDirection &v);
  static double ComputeCosineOfAngleBetweenVectors(const RKMMathDirection &u, const RKMMathVector &v);
  static double ComputeCosineOfAngleBetweenVectors(const RKMMathVector &u, const RKMMathVector &v);
};
