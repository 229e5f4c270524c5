/*
 * Sends a const visit back through the curve's own Accept, so the curve picks the overload.
 */
#include "RKMPolyMathCurveConstVisitor.h"

#include "RKMPolyMathCurve.h"

RKMPolyMathCurveConstVisitor::~RKMPolyMathCurveConstVisitor() = default;

HRESULT RKMPolyMathCurveConstVisitor::Visit(const RKMPolyMathCurve &curve) { return curve.Accept(*this); }
