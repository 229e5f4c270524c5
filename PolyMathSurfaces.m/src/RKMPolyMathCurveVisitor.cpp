/*
 * Non-const counterpart: Visit hands the curve to its Accept for dispatch.
 */
#include "RKMPolyMathCurveVisitor.h"

#include "RKMPolyMathCurve.h"

RKMPolyMathCurveVisitor::~RKMPolyMathCurveVisitor() = default;

HRESULT RKMPolyMathCurveVisitor::Visit(RKMPolyMathCurve &curve) { return curve.Accept(*this); }
