#pragma once

#include "RKMPolyMathQuadSurface.h"

class RKMPolyMathCubicBezierSurface;
class RKMPolyMathCubicBSplineCurve;

/// The bicubic clamped B-spline surface of nu × nv control points (point (i, j) at index j·nu + i, u
/// running fastest) over nu − 2 distinct u knots and nv − 2 distinct v knots, stored as one power-basis
/// bicubic per patch: a span search in each direction, then Horner's scheme.
///
/// Spans and local parameters are those of RKMPolyMathCubicBSplineCurve in each direction (a parameter
/// within 1e-15 of a knot is taken on it, one on an inner knot evaluates on the span ending there, the
/// end patches extrapolate, a parameter that is not finite gives NaN). Patches and spans count from 0:
/// patch (i, j) covers u span i and v span j.
///
/// Sides, for EvaluateAlongSide and EvaluateDerivativeAlongSide, each run over the knot range of their
/// direction: side 1 at (t, first v knot), side 2 at (last u knot, t), side 3 at (first u knot + last u
/// knot − t, last v knot) and side 4 at (first u knot, first v knot + last v knot − t), so that sides 3
/// and 4 run backwards; any other side does nothing.
///
/// Input with nu or nv below 4, null arrays, values that are not finite, or knots that do not strictly
/// increase gives the empty surface: counts 0, null arrays, evaluations write NaN, GetMaxSecondDerivatives
/// gives 0, and Clone, GetBezierPatch and GetBoundary give null. So does an interpolation whose system
/// cannot be solved. Copies are deep.
class RKM_EXPORT RKMPolyMathCubicBSplineSurface : public RKMPolyMathQuadSurface
{
public:
  using RKMPolyMathQuadSurface::Evaluate;
  using RKMPolyMathQuadSurface::EvaluatePartialDerivatives;

  /// The empty surface.
  RKMPolyMathCubicBSplineSurface() = default;
  /// From the control points (3·nu·nv doubles) and the Greville abscissae of the control points in u
  /// (nu doubles) and in v (nv doubles). Knots follow from them: t0 = g0, t1 = 3·g1 − 2·t0 and
  /// tk = 3·gk − t(k−1) − t(k−2) up to the last knot.
  RKMPolyMathCubicBSplineSurface(long nu, long nv, const double *points, const double *gu, const double *gv);
  /// From the knots (nu − 2 in u, nv − 2 in v). With interpolate 0 the points are the control points;
  /// otherwise they are data points on a grid, and the surface passes through point (i, j) at the
  /// Greville abscissae (gu[i], gv[j]) of the knots, solved along u, then along v.
  RKMPolyMathCubicBSplineSurface(long nu, long nv, const double *points, const double *uKnots, const double *vKnots,
                                 unsigned char interpolate);
  /// One bicubic patch: 16 control points (48 doubles, u fastest), knots 0 and 1 in each direction.
  explicit RKMPolyMathCubicBSplineSurface(const double *points);
  RKMPolyMathCubicBSplineSurface(const RKMPolyMathCubicBSplineSurface &other);
  RKMPolyMathCubicBSplineSurface(RKMPolyMathCubicBSplineSurface &&other) noexcept;
  RKMPolyMathCubicBSplineSurface &operator=(const RKMPolyMathCubicBSplineSurface &other);
  RKMPolyMathCubicBSplineSurface &operator=(RKMPolyMathCubicBSplineSurface &&other) noexcept;
  ~RKMPolyMathCubicBSplineSurface() override;

  Type GetType() const override { return CubicBSplineSurface; }
  RKMPolyMathCubicBSplineSurface *CastAsCubicBSpline() override { return this; }
  const RKMPolyMathCubicBSplineSurface *CastAsCubicBSpline() const override { return this; }
  HRESULT Accept(RKMPolyMathSurfaceVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathSurfaceConstVisitor &visitor) const override;

  /// The surface of the same control points, u knots and v knots (no interpolation) and orientation.
  RKMPolyMathQuadSurface *Clone() const override;
  /// 1: control point (0, 0), 2: (nu − 1, 0), 3: (nu − 1, nv − 1), 4: (0, nv − 1); any other index, or
  /// the empty surface, leaves point unchanged.
  void GetPoint(unsigned int index, RKMMathPoint &point) const override;
  /// The normal is the unit ∂u × ∂v (zero where that vanishes), negated when the orientation is -1
  /// exactly.
  void Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const override;
  void Evaluate(double u, double v, RKMMathVector &normal) const override;
  void Evaluate(double u, double v, RKMMathPoint &point) const override;
  void EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const override;
  void EvaluateAlongSide(int side, double t, RKMMathPoint &point, RKMMathVector &normal) const override;
  void EvaluateAlongSide(int side, double t, RKMMathPoint &point) const override;
  /// The derivative in t of the side point: ∂u, ∂v, −∂u, −∂v on sides 1 to 4.
  void EvaluateDerivativeAlongSide(int side, double t, double *d) const override;
  /// The largest second derivative along u (along v) found at the start corner of every patch and at
  /// the end of the last span: a sample for tessellation density, not a bound over the patch interiors.
  void GetMaxSecondDerivatives(double &alongU, double &alongV) const override;

  /// The point and both first partial derivatives at (u, v), from one pair of span searches.
  void NewEvalUpToFirstDeriv(double u, double v, RKMMathPoint &point, double *du, double *dv) const;
  /// The (u, v) of a side parameter (see the class comment); false for a side outside 1 … 4 or the
  /// empty surface.
  bool SideParameterToUV(int side, double t, double &u, double &v) const;

  /// The Bézier patch of u span i and v span j (from 0), owned by the caller; null outside the spans.
  RKMPolyMathCubicBezierSurface *GetBezierPatch(long i, long j) const;
  /// The B-spline curve, owned by the caller, of a row or column of control points with the knots of its
  /// direction, in increasing parameter: side 1 the row j = 0, side 2 the column i = nu − 1, side 3 the
  /// row j = nv − 1, side 4 the column i = 0. Null for any other side.
  RKMPolyMathCubicBSplineCurve *GetBoundary(int side) const;

  /// The counts, the control points and the u knots.
  void GetData(int &nu, int &nv, const double *&points, const double *&uKnots) const;
  /// The Greville abscissae of the control points along u (nu) and along v (nv), from the knots.
  void GetDataParameters(const double *&gu, const double *&gv) const;
  /// The nu·nv control points, x y z each, u fastest (null when empty).
  const double *GetControlPoints() const { return m_points; }
  const double *GetKnotsU() const { return m_uKnots; }
  const double *GetKnotsV() const { return m_vKnots; }
  int GetNbKnotsU() const { return m_uKnotCount; }
  int GetNbKnotsV() const { return m_vKnotCount; }
  int GetNbU() const { return m_nu; }
  int GetNbV() const { return m_nv; }
  /// 48·(nu − 3)·(nv − 3) doubles: per patch (i, j), at ((nv − 3)·i + j)·16, the coefficients c[4a + b] of
  /// s^a·r^b, s along u and r along v; all x first, then all y, then all z.
  const double *GetPolynomials() const { return m_table; }
  int GetOrientation() const { return m_orientation; }
  /// Any int; only -1 flips the normal.
  void SetOrientation(int orientation) { m_orientation = orientation; }

private:
  /// Takes valid knots and finite points; interpolates when asked. False when that fails.
  bool Build(long nu, long nv, const double *points, const double *uKnots, const double *vKnots, bool interpolate);
  void ComputePolynomials();
  void Clear();
  void CopyFrom(const RKMPolyMathCubicBSplineSurface &other);
  /// The coefficient block of (u, v) for x (y and z follow one stride apart), the local parameters and
  /// the reciprocal span lengths; u and v finite.
  const double *Locate(double u, double v, double &s, double &r, double &inverseU, double &inverseV) const;

  double *m_points = nullptr;
  double *m_uKnots = nullptr;
  double *m_vKnots = nullptr;
  int m_uKnotCount = 0;
  int m_vKnotCount = 0;
  int m_nu = 0;
  int m_nv = 0;
  double *m_table = nullptr;
  double *m_gu = nullptr;
  double *m_gv = nullptr;
  int m_orientation = 1;
};
