#pragma once

#include "RKMExport.h"

class RKMMathBox;
class RKMMathPoint;

/// Fast floating-point test of a triangle against an axis-aligned box (Voorhies' triangle–cube test in
/// the box's unit frame), for voxelisation and culling.
class RKM_EXPORT RKMPolyTriangleBoxIntersector
{
public:
  /// 1 when the triangle meets the box inflated by tol times its extent on each axis, up to rounding
  /// (a zero extent is first thickened by 2⁻⁴⁰ of the data's magnitude); 0 otherwise, and for an
  /// empty box or a coordinate that is not finite.
  static unsigned char Intersects(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                  const RKMMathBox &box, double tol);
};
