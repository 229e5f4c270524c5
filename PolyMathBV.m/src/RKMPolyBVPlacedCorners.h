#pragma once

#include "RKMMathPoint.h"

class RKMMathTransformation;
class RKMPolyAABB;
class RKMPolyOBB;

/// The eight corners of a box placed by a transformation, with a bound on how far rounding may have
/// moved any of them from the exact image, for the queries that must lean to the safe side.
struct RKMPolyBVPlacedCorners
{
  RKMMathPoint corner[8];
  /// Bound on |computed − exact| along any unit direction.
  double error = 0.0;
  /// Largest |corner|₁, the scale of the rounding of anything computed from the corners.
  double size = 0.0;

  /// The float box's corners, each placed by T (null: as they are); false for an empty box.
  bool Set(const RKMPolyAABB &box, const RKMMathTransformation *T);
  /// The corners of the oriented box placed by T (null: as it is); false for an undefined box.
  bool Set(const RKMPolyOBB &box, const RKMMathTransformation *T);
};
