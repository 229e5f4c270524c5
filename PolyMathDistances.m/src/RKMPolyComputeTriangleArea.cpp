/*
 * Returns the area of triangle abc as half the norm of two edge cross products, after
 * RKMPolyScaledDifferences picks a power-of-two scale for the differences from a. NaN input yields
 * NaN, other non-finite input infinity.
 */
#include "RKMPolyComputeTriangleArea.h"

#include <cmath>
#include <limits>

#include "RKMPolyScaledDifferences.h"

double RKMPolyComputeTriangleArea(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c)
{
  RKMPolyScaledDifferences s;
  const RKMMathPoint q[2] = {b, c};
  switch (s.Choose(a, q, 2))
  {
  case RKMPolyScaledDifferences::NotFinite:
    return RKMPolyScaledDifferences::HasNaN(a) || RKMPolyScaledDifferences::HasNaN(b) ||
                   RKMPolyScaledDifferences::HasNaN(c)
               ? std::numeric_limits<double>::quiet_NaN()
               : std::numeric_limits<double>::infinity();
  case RKMPolyScaledDifferences::AllZero:
    return 0.0;
  case RKMPolyScaledDifferences::Moderate:
    break;
  }
  const double twice = (s.Diff(b, a) ^ s.Diff(c, a)).Norm();
  // Each edge carries the scale once, so their product carries it twice: exponent 3 undoes a
  // factor of 2^6.
  return 0.5 * (s.Exponent() == 0 ? twice : std::ldexp(twice, 2 * s.Exponent()));
}
