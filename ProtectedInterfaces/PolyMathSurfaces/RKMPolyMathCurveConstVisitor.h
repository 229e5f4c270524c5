#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMPolyMathCurve;
class RKMPolyMathCubicBSplineSurfaceIsopar;
class RKMPolyMathCubicBezierCurve;

/// Double dispatch, read only, on the curve kinds that accept visitors (the others answer without visiting).
class RKM_EXPORT RKMPolyMathCurveConstVisitor
{
public:
  virtual ~RKMPolyMathCurveConstVisitor();
  virtual HRESULT VisitConcrete(const RKMPolyMathCubicBSplineSurfaceIsopar &curve) = 0;
  virtual HRESULT VisitConcrete(const RKMPolyMathCubicBezierCurve &curve) = 0;

  /// The curve's Accept applied to this visitor.
  HRESULT Visit(const RKMPolyMathCurve &curve);
};
