/*
 * Base-class defaults for the type queries: each CastAs overload, const or not, returns null. A
 * caller asks for a kind and tests the pointer. The projector does this with CastAsPlane before
 * its closed-form plane projection, and with CastAsCubicBSpline to choose its evaluator.
 */
#include "RKMPolyMathSurface.h"

RKMPolyMathPlaneSurface *RKMPolyMathSurface::CastAsPlane() { return nullptr; }
const RKMPolyMathPlaneSurface *RKMPolyMathSurface::CastAsPlane() const { return nullptr; }
RKMPolyMathCylinderSurface *RKMPolyMathSurface::CastAsCylinder() { return nullptr; }
const RKMPolyMathCylinderSurface *RKMPolyMathSurface::CastAsCylinder() const { return nullptr; }
RKMPolyMathSphereSurface *RKMPolyMathSurface::CastAsSphere() { return nullptr; }
const RKMPolyMathSphereSurface *RKMPolyMathSurface::CastAsSphere() const { return nullptr; }
RKMPolyMathTorusSurface *RKMPolyMathSurface::CastAsTorus() { return nullptr; }
const RKMPolyMathTorusSurface *RKMPolyMathSurface::CastAsTorus() const { return nullptr; }
RKMPolyMathConeSurface *RKMPolyMathSurface::CastAsCone() { return nullptr; }
const RKMPolyMathConeSurface *RKMPolyMathSurface::CastAsCone() const { return nullptr; }
// A null result here makes the projector's FG use the generic Evaluate and
// EvaluatePartialDerivatives calls.
RKMPolyMathCubicBSplineSurface *RKMPolyMathSurface::CastAsCubicBSpline() { return nullptr; }
const RKMPolyMathCubicBSplineSurface *RKMPolyMathSurface::CastAsCubicBSpline() const { return nullptr; }
RKMPolyMathSolidOfRevolutionSurface *RKMPolyMathSurface::CastAsSolidOfRevolution() { return nullptr; }
const RKMPolyMathSolidOfRevolutionSurface *RKMPolyMathSurface::CastAsSolidOfRevolution() const { return nullptr; }
RKMPolyMathBoxSurface *RKMPolyMathSurface::CastAsBox() { return nullptr; }
const RKMPolyMathBoxSurface *RKMPolyMathSurface::CastAsBox() const { return nullptr; }
RKMPolyMathCapsuleSurface *RKMPolyMathSurface::CastAsCapsule() { return nullptr; }
const RKMPolyMathCapsuleSurface *RKMPolyMathSurface::CastAsCapsule() const { return nullptr; }
