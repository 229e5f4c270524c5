/*
 * Default bodies for the quad-surface base class. Each one returns without writing to its output
 * arguments, so the caller's buffers keep whatever they held before the call.
 */
#include "RKMPolyMathQuadSurface.h"

void RKMPolyMathQuadSurface::GetPoint(unsigned int, RKMMathPoint &) const {}
void RKMPolyMathQuadSurface::GetNormal(unsigned int, RKMMathVector &) const {}
void RKMPolyMathQuadSurface::EvaluateAlongSide(int, double, RKMMathPoint &, RKMMathVector &) const {}
void RKMPolyMathQuadSurface::EvaluateAlongSide(int, double, RKMMathPoint &) const {}
void RKMPolyMathQuadSurface::EvaluateDerivativeAlongSide(int, double, double *) const {}
void RKMPolyMathQuadSurface::GetSecondDerivatives(double, double, double *, double *, double *) const {}
