#pragma once

#include "RKMPolyMathCurve.h"

class RKMMathVector;
class RKMPolyMathQuadSurface;

/// The straight segment from (start u, start v) to (end u, end v) in the parameter plane of a quad
/// surface, mapped onto it: t in [0, 1] gives the surface point at ((1 − t)·u0 + t·u1, (1 − t)·v0 + t·v1).
/// The surface is referred to, not owned, and must outlive the curve.
class RKM_EXPORT RKMPolyMathInQuadCurve : public RKMPolyMathCurve
{
public:
  RKMPolyMathInQuadCurve(const RKMPolyMathQuadSurface &surface, double startU, double startV, double endU, double endV)
      : m_surface(&surface), m_startU(startU), m_startV(startV), m_endU(endU), m_endV(endV)
  {
  }

  Type GetType() const override { return InQuadCurve; }
  RKMPolyMathInQuadCurve *CastAsInQuad() override { return this; }
  const RKMPolyMathInQuadCurve *CastAsInQuad() const override { return this; }

  /// Null: the curve does not copy itself.
  RKMPolyMathCurve *Clone() const override { return nullptr; }
  /// Index 1: the surface point at the start (u, v); index 2: at the end; any other index: nothing.
  void GetPoint(unsigned int index, RKMMathPoint &point) const override;
  void Evaluate(double t, RKMMathPoint &point) const override;
  /// The point and the surface's normal there.
  void Evaluate(double t, RKMMathPoint &point, RKMMathVector &normal) const;
  /// Δu·∂P/∂u + Δv·∂P/∂v, Δ = end − start.
  void EvaluateDerivative(double t, double *d) const override;
  /// Asks the surface for its second derivatives but writes nothing: no kind of surface of this library
  /// provides them.
  void EvaluateSecondDerivative(double t, double *d) const override;
  /// The larger of the surface's two GetMaxSecondDerivatives bounds.
  double GetMaxSecondDerivative() const override;
  /// E_FAIL: no visitor has a slot for this kind.
  HRESULT Accept(RKMPolyMathCurveVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathCurveConstVisitor &visitor) const override;

  const RKMPolyMathQuadSurface &GetSurface() const { return *m_surface; }
  /// Start u, start v, end u, end v; S_OK.
  HRESULT GetLocalCoords(double &startU, double &startV, double &endU, double &endV) const;

private:
  /// (u, v) at t.
  void Locate(double t, double &u, double &v) const;

  const RKMPolyMathQuadSurface *m_surface;
  double m_startU, m_startV, m_endU, m_endV;
};
