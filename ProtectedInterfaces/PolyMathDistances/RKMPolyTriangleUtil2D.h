#pragma once

#include "RKMExport.h"

class RKMMathPoint2D;

/// Floating-point measures of single triangles a, b, c in the plane; bar i runs from vertex i to vertex
/// i + 1 (mod 3): L0 = |ab|, L1 = |bc|, L2 = |ca|. A vertex with a NaN or infinite coordinate makes the
/// triangle degenerate, as in RKMPolyTriangleUtil.
class RKM_EXPORT RKMPolyTriangleUtil2D
{
public:
  /// The bar lengths and the height h on the longest bar, searched in the order L0, L1, L2 (a later one
  /// replaces the current only when strictly longer); the result is the index of the vertex opposite it
  /// (2 for ab, 0 for bc, 1 for ca). h is 0 when every bar is null or the lengths violate the triangle
  /// inequality by rounding.
  static int GetBarLengthsAndHeight(const RKMMathPoint2D &a, const RKMMathPoint2D &b, const RKMMathPoint2D &c,
                                    double &L0, double &L1, double &L2, double &h);
  /// Cosines of the angles at a, b and c by the law of cosines, clamped to [−1, 1]; all three are 1
  /// when any bar is null.
  static void GetTriangleAngleCosines(const RKMMathPoint2D &a, const RKMMathPoint2D &b, const RKMMathPoint2D &c,
                                      double &cosA, double &cosB, double &cosC);
};
