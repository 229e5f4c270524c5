/*
 * Base of the geometry objects. Each CastAs method returns null here; derived kinds override the
 * ones they are, so callers test for a kind by checking the result for null. Release frees an
 * object with delete.
 */
#include "RKMPolyMathObject.h"

RKMPolyMathCurve *RKMPolyMathObject::CastAsCurve() { return nullptr; }
const RKMPolyMathCurve *RKMPolyMathObject::CastAsCurve() const { return nullptr; }
RKMPolyMathSurface *RKMPolyMathObject::CastAsSurface() { return nullptr; }
const RKMPolyMathSurface *RKMPolyMathObject::CastAsSurface() const { return nullptr; }
RKMPolyMathQuadSurface *RKMPolyMathObject::CastAsQuadSurface() { return nullptr; }
const RKMPolyMathQuadSurface *RKMPolyMathObject::CastAsQuadSurface() const { return nullptr; }
RKMPolyMathTriangleSurface *RKMPolyMathObject::CastAsTriangleSurface() { return nullptr; }
const RKMPolyMathTriangleSurface *RKMPolyMathObject::CastAsTriangleSurface() const { return nullptr; }

RKMPolyMathObject::~RKMPolyMathObject() = default;

void RKMPolyMathObject::Release() { delete this; }

// The static form accepts null, since delete on null does nothing.
void RKMPolyMathObject::Release(RKMPolyMathObject *object) { delete object; }
