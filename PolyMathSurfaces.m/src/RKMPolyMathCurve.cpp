/*
 * Base-class defaults for curves. Each CastAs accessor returns null here, so a cast succeeds only
 * on a derived class that overrides its own accessor to return itself; callers must check for
 * null. A curve that does not override reports level −1 and the parameter range [0, 1].
 */
#include "RKMPolyMathCurve.h"

RKMPolyMathLineCurve *RKMPolyMathCurve::CastAsLine() { return nullptr; }
const RKMPolyMathLineCurve *RKMPolyMathCurve::CastAsLine() const { return nullptr; }
RKMPolyMathPolyLineCurve *RKMPolyMathCurve::CastAsPolyLine() { return nullptr; }
const RKMPolyMathPolyLineCurve *RKMPolyMathCurve::CastAsPolyLine() const { return nullptr; }
RKMPolyMathCircleCurve *RKMPolyMathCurve::CastAsCircle() { return nullptr; }
const RKMPolyMathCircleCurve *RKMPolyMathCurve::CastAsCircle() const { return nullptr; }
RKMPolyMathCubicBezierCurve *RKMPolyMathCurve::CastAsCubicBezier() { return nullptr; }
const RKMPolyMathCubicBezierCurve *RKMPolyMathCurve::CastAsCubicBezier() const { return nullptr; }
RKMPolyMathCubicBSplineCurve *RKMPolyMathCurve::CastAsCubicBSpline() { return nullptr; }
const RKMPolyMathCubicBSplineCurve *RKMPolyMathCurve::CastAsCubicBSpline() const { return nullptr; }
RKMPolyMathCubicBSplineSurfaceIsopar *RKMPolyMathCurve::CastAsCubicBSplineIsopar() { return nullptr; }
const RKMPolyMathCubicBSplineSurfaceIsopar *RKMPolyMathCurve::CastAsCubicBSplineIsopar() const { return nullptr; }
RKMPolyMathInQuadCurve *RKMPolyMathCurve::CastAsInQuad() { return nullptr; }
const RKMPolyMathInQuadCurve *RKMPolyMathCurve::CastAsInQuad() const { return nullptr; }
RKMPolyMathTriangleSideCurve *RKMPolyMathCurve::CastAsTriangleSide() { return nullptr; }
const RKMPolyMathTriangleSideCurve *RKMPolyMathCurve::CastAsTriangleSide() const { return nullptr; }

// Returns −1 for any curve whose class does not override it.
int RKMPolyMathCurve::ComputeLevel() const { return -1; }

// The default parameter range is [0, 1], for curves that do not override it.
void RKMPolyMathCurve::GetLimits(double &low, double &high) const
{
  low = 0.0;
  high = 1.0;
}
