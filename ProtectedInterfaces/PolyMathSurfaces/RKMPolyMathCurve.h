#pragma once

#include "RKMPolyMathObject.h"
#include "RKMSysTypes.h"

class RKMMathPoint;
class RKMPolyMathLineCurve;
class RKMPolyMathPolyLineCurve;
class RKMPolyMathCircleCurve;
class RKMPolyMathCubicBezierCurve;
class RKMPolyMathCubicBSplineCurve;
class RKMPolyMathCubicBSplineSurfaceIsopar;
class RKMPolyMathInQuadCurve;
class RKMPolyMathTriangleSideCurve;
class RKMPolyMathCurveVisitor;
class RKMPolyMathCurveConstVisitor;

/// A parametric curve over the domain GetLimits. Derivatives are written as three doubles.
class RKM_EXPORT RKMPolyMathCurve : public RKMPolyMathObject
{
public:
  RKMPolyMathCurve *CastAsCurve() override { return this; }
  const RKMPolyMathCurve *CastAsCurve() const override { return this; }

  /// Each cast gives this curve as that kind, or null.
  virtual RKMPolyMathLineCurve *CastAsLine();
  virtual const RKMPolyMathLineCurve *CastAsLine() const;
  virtual RKMPolyMathPolyLineCurve *CastAsPolyLine();
  virtual const RKMPolyMathPolyLineCurve *CastAsPolyLine() const;
  virtual RKMPolyMathCircleCurve *CastAsCircle();
  virtual const RKMPolyMathCircleCurve *CastAsCircle() const;
  virtual RKMPolyMathCubicBezierCurve *CastAsCubicBezier();
  virtual const RKMPolyMathCubicBezierCurve *CastAsCubicBezier() const;
  virtual RKMPolyMathCubicBSplineCurve *CastAsCubicBSpline();
  virtual const RKMPolyMathCubicBSplineCurve *CastAsCubicBSpline() const;
  virtual RKMPolyMathCubicBSplineSurfaceIsopar *CastAsCubicBSplineIsopar();
  virtual const RKMPolyMathCubicBSplineSurfaceIsopar *CastAsCubicBSplineIsopar() const;
  virtual RKMPolyMathInQuadCurve *CastAsInQuad();
  virtual const RKMPolyMathInQuadCurve *CastAsInQuad() const;
  virtual RKMPolyMathTriangleSideCurve *CastAsTriangleSide();
  virtual const RKMPolyMathTriangleSideCurve *CastAsTriangleSide() const;

  /// A copy owned by the caller; null for the kinds that do not copy themselves.
  virtual RKMPolyMathCurve *Clone() const = 0;
  /// -1 for every kind of this library.
  virtual int ComputeLevel() const;
  /// A control or end point (numbering per kind).
  virtual void GetPoint(unsigned int index, RKMMathPoint &point) const = 0;
  virtual void Evaluate(double t, RKMMathPoint &point) const = 0;
  virtual void EvaluateDerivative(double t, double *d) const = 0;
  virtual void EvaluateSecondDerivative(double t, double *d) const = 0;
  /// An upper bound of the second derivative's norm over the domain.
  virtual double GetMaxSecondDerivative() const = 0;
  /// The parameter domain; [0, 1] unless the kind says otherwise.
  virtual void GetLimits(double &low, double &high) const;
  virtual HRESULT Accept(RKMPolyMathCurveVisitor &visitor) = 0;
  virtual HRESULT Accept(RKMPolyMathCurveConstVisitor &visitor) const = 0;
};
