#pragma once

#include "RKMExport.h"

class RKMMathPoint;

/// Barycentric coordinates of a point p with respect to a triangle a, b, c or a segment a, b, so that
/// wa·a + wb·b (+ wc·c) = p for p on the segment's line or in the triangle's plane (otherwise those of
/// p's projection, to first order). Each weight is an unsigned ratio of lengths or areas, negative
/// when p lies beyond the opposite vertex or bar. The results are 1 on success and 0, with the outputs
/// unchanged, for a triangle of area below RKMEpsilon, a segment shorter than RKMEpsilon, or a point
/// with a NaN or infinite coordinate.
class RKM_EXPORT RKMPolyBarycentricUtil
{
public:
  /// wa = area(p, b, c) / area, wb = area(a, p, c) / area, wc = area(a, b, p) / area, each negative
  /// when its sub-triangle's normal points against (b − a) × (c − a); area receives the triangle's.
  static unsigned char GetCoords(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                 const RKMMathPoint &p, double &wa, double &wb, double &wc, double &area);
  static unsigned char GetCoords(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                 const RKMMathPoint &p, double &wa, double &wb, double &wc);
  /// w = (wa, wb, wc).
  static unsigned char GetCoords(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                 const RKMMathPoint &p, RKMMathPoint &w);

  /// wa = |b − p| / length, negative when p lies beyond b; wb = |a − p| / length, negative when p lies
  /// before a; length receives |b − a|.
  static unsigned char GetCoords(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &p, double &wa,
                                 double &wb, double &length);
  static unsigned char GetCoords(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &p, double &wa,
                                 double &wb);
};
