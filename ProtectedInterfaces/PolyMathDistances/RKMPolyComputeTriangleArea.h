#pragma once

#include "RKMExport.h"

class RKMMathPoint;

/// Area of the triangle a, b, c: half the length of (b − a) × (c − a). Computed on differences scaled
/// by a power of two, so that it neither overflows nor underflows before the result itself does.
/// NaN when a coordinate is NaN, +∞ when one is infinite.
RKM_EXPORT double RKMPolyComputeTriangleArea(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c);
