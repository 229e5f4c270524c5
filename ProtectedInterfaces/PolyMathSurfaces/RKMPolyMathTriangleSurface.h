#pragma once

#include "RKMPolyMathSurface.h"

class RKMMathPoint;
class RKMMathVector;

/// A surface over a triangle, parametrised by barycentric weights (a, b, c) of corners 2, 3 and 1: a
/// point of a flat triangle is c·P1 + a·P2 + b·P3. Corners are numbered 1 to 3; side 1 runs from corner
/// 1 to corner 2, side 2 from 2 to 3, side 3 from 3 to 1.
class RKM_EXPORT RKMPolyMathTriangleSurface : public RKMPolyMathSurface
{
public:
  RKMPolyMathTriangleSurface *CastAsTriangleSurface() override { return this; }
  const RKMPolyMathTriangleSurface *CastAsTriangleSurface() const override { return this; }

  virtual void GetPoint(unsigned int corner, RKMMathPoint &point) const = 0;
  virtual void GetNormal(unsigned int corner, RKMMathVector &normal) const = 0;
  /// normalMode selects how the normal is formed, for the kinds that have several.
  virtual void Evaluate(double a, double b, double c, RKMMathPoint &point, RKMMathVector &normal,
                        int normalMode) const = 0;
  virtual void Evaluate(double a, double b, double c, RKMMathPoint &point) const = 0;
  /// ∂P/∂a into d1 and ∂P/∂b into d2, with c = 1 − a − b.
  virtual void EvaluatePartialDerivatives(double a, double b, double c, double *d1, double *d2) const = 0;
  virtual void EvaluateAlongSide(int side, double t, RKMMathPoint &point, RKMMathVector &normal,
                                 int normalMode) const = 0;
  virtual void EvaluateAlongSide(int side, double t, RKMMathPoint &point) const = 0;
  /// The derivative in t of EvaluateAlongSide's point.
  virtual void EvaluateDerivativeAlongSide(int side, double t, double *d) const = 0;
  virtual void EvaluateSecondDerivativeAlongSide(int side, double t, double *d) const = 0;
  virtual double GetMaxSecondDerivativeAlongSide(int side) const = 0;

  /// abc[0..2] unpacked into the virtual forms.
  void Evaluate(const double *abc, RKMMathPoint &point) const { Evaluate(abc[0], abc[1], abc[2], point); }
  void Evaluate(const double *abc, RKMMathPoint &point, RKMMathVector &normal, int normalMode) const
  {
    Evaluate(abc[0], abc[1], abc[2], point, normal, normalMode);
  }
  void EvaluatePartialDerivatives(const double *abc, double *d1, double *d2) const
  {
    EvaluatePartialDerivatives(abc[0], abc[1], abc[2], d1, d2);
  }
};
