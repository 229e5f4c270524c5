#pragma once

#include "RKMPolyMathSurface.h"

class RKMMathPoint;
class RKMMathVector;

/// A surface parametrised by (u, v). Derivatives are written as three doubles.
class RKM_EXPORT RKMPolyMathQuadSurface : public RKMPolyMathSurface
{
public:
  RKMPolyMathQuadSurface *CastAsQuadSurface() override { return this; }
  const RKMPolyMathQuadSurface *CastAsQuadSurface() const override { return this; }

  /// A copy owned by the caller; null for the kinds that do not copy themselves.
  virtual RKMPolyMathQuadSurface *Clone() const = 0;
  /// A control point; nothing by default.
  virtual void GetPoint(unsigned int index, RKMMathPoint &point) const;
  /// Nothing in every kind of this library.
  virtual void GetNormal(unsigned int index, RKMMathVector &normal) const;
  virtual void Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const = 0;
  virtual void Evaluate(double u, double v, RKMMathVector &normal) const = 0;
  virtual void Evaluate(double u, double v, RKMMathPoint &point) const = 0;
  /// ∂P/∂u into du, ∂P/∂v into dv.
  virtual void EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const = 0;
  /// Nothing by default.
  virtual void EvaluateAlongSide(int side, double t, RKMMathPoint &point, RKMMathVector &normal) const;
  virtual void EvaluateAlongSide(int side, double t, RKMMathPoint &point) const;
  virtual void EvaluateDerivativeAlongSide(int side, double t, double *d) const;
  /// Bounds of the second derivative's norm along u and along v.
  virtual void GetMaxSecondDerivatives(double &alongU, double &alongV) const = 0;
  /// Nothing in every kind of this library.
  virtual void GetSecondDerivatives(double u, double v, double *duu, double *duv, double *dvv) const;

  /// uv[0], uv[1] unpacked into the virtual forms.
  void Evaluate(const double *uv, RKMMathPoint &point) const { Evaluate(uv[0], uv[1], point); }
  void Evaluate(const double *uv, RKMMathPoint &point, RKMMathVector &normal) const
  {
    Evaluate(uv[0], uv[1], point, normal);
  }
  void EvaluatePartialDerivatives(const double *uv, double *du, double *dv) const
  {
    EvaluatePartialDerivatives(uv[0], uv[1], du, dv);
  }
};
