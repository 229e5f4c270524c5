#pragma once

#include "RKMMathLine.h"
#include "RKMPolyMathQuadSurface.h"

class RKMPolyMathCurve;

/// A profile curve turned about an axis line by u radians, u from 0 to the turn angle. The profile
/// point Q(v) is: for a line profile, its start point at v = 0 and its end point at v = 1 (the origin
/// otherwise); for a polyline, its point of index v truncated to an integer and clamped to the array;
/// for a circle, the circle at v; for any other curve, the origin. A polyline with no array or no
/// point counts as no profile. The profile is not owned and must outlive the surface.
class RKM_EXPORT RKMPolyMathSolidOfRevolutionSurface : public RKMPolyMathQuadSurface
{
public:
  /// A null axis, no profile, a zero turn angle.
  RKMPolyMathSolidOfRevolutionSurface();
  RKMPolyMathSolidOfRevolutionSurface(const RKMMathLine &axis, const RKMPolyMathCurve *profile, double turnAngle)
      : m_axis(axis), m_profile(profile), m_turnAngle(turnAngle)
  {
  }
  RKMPolyMathSolidOfRevolutionSurface(const RKMPolyMathSolidOfRevolutionSurface &) = default;
  RKMPolyMathSolidOfRevolutionSurface &operator=(const RKMPolyMathSolidOfRevolutionSurface &) = default;
  ~RKMPolyMathSolidOfRevolutionSurface() override;

  Type GetType() const override { return SolidOfRevolutionSurface; }
  RKMPolyMathSolidOfRevolutionSurface *CastAsSolidOfRevolution() override { return this; }
  const RKMPolyMathSolidOfRevolutionSurface *CastAsSolidOfRevolution() const override { return this; }
  HRESULT Accept(RKMPolyMathSurfaceVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathSurfaceConstVisitor &visitor) const override;

  const RKMMathLine &GetAxis() const { return m_axis; }
  const RKMPolyMathCurve *GetProfile() const { return m_profile; }
  /// In radians.
  double GetTurnAngle() const { return m_turnAngle; }

  /// A grid of the (u, v) domain whose chords stay within tol of the surface: u from 0 to the turn
  /// angle in nU steps of du, v from vMin to vMax through nV values dv apart. Supports line,
  /// polyline and circle profiles. E_FAIL, the outputs untouched, without a profile, for another
  /// profile kind, for tol ≤ 0, for a non-finite tol or turn angle, and when a count does not fit in
  /// an int (a tolerance too small for the radius).
  HRESULT EvaluateGridLimits(double tol, double &uMin, double &uMax, double &vMin, double &vMax, int &nU, int &nV,
                             double &du, double &dv) const;

  using RKMPolyMathQuadSurface::Evaluate;
  using RKMPolyMathQuadSurface::EvaluatePartialDerivatives;
  /// Null: this kind does not copy itself.
  RKMPolyMathQuadSurface *Clone() const override;
  /// With F the projection of Q(v) on the axis, ρ its distance to it and D the axis direction:
  /// normal = normalise(cos u·(Q − F) + sin u·(D × (Q − F))), point = F + ρ·normal. Nothing without
  /// a profile.
  void Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const override;
  /// Nothing.
  void Evaluate(double u, double v, RKMMathVector &normal) const override;
  /// Nothing.
  void Evaluate(double u, double v, RKMMathPoint &point) const override;
  /// Nothing.
  void EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const override;
  /// Along u, the largest distance of the profile from the axis (u is an angle); along v, the
  /// profile's own bound. (0, 0) without a profile or for a profile kind the grid does not support.
  void GetMaxSecondDerivatives(double &alongU, double &alongV) const override;

private:
  RKMMathLine m_axis;
  const RKMPolyMathCurve *m_profile = nullptr;
  double m_turnAngle = 0.0;
};
