#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMPolyMathCurve;
class RKMPolyMathCubicBSplineSurfaceIsopar;
class RKMPolyMathCubicBezierCurve;

/// Double dispatch on the curve kinds that accept visitors (the others answer without visiting).
class RKM_EXPORT RKMPolyMathCurveVisitor
{
public:
  virtual ~RKMPolyMathCurveVisitor();
  virtual HRESULT VisitConcrete(RKMPolyMathCubicBSplineSurfaceIsopar &curve) = 0;
  virtual HRESULT VisitConcrete(RKMPolyMathCubicBezierCurve &curve) = 0;

  /// The curve's Accept applied to this visitor.
  HRESULT Visit(RKMPolyMathCurve &curve);
};
