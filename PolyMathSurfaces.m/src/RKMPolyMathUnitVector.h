#pragma once

#include "RKMMathVector.h"

#include <cmath>

/// d scaled to unit length by one square root where its squared length is a finite non-zero double
/// (the directions of the analytic surfaces, made of unit axes, always are); the overflow-safe
/// normalisation otherwise, which leaves a null or non-finite vector as it is.
inline void RKMPolyMathMakeUnit(RKMMathVector &d)
{
  const double n2 = d * d;
  if (n2 > 0.0 && n2 < HUGE_VAL)
    d *= 1.0 / std::sqrt(n2);
  else
    d.Normalize();
}
