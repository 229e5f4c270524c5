/*
 * A circular cylinder about the axis m_w through m_origin, where u is arc length around the circle
 * and v is distance along m_w. The constructor leaves the base axes m_u and m_v to be set
 * elsewhere, and AreBaseAxisSet checks that they form a right-handed frame with m_w. Every
 * evaluation derives the angle as u / m_radius.
 */
#include "RKMPolyMathCylinderSurface.h"

#include "RKMPolyMathSurfaceConstVisitor.h"
#include "RKMPolyMathSurfaceVisitor.h"

#include <cmath>
#include <new>

RKMPolyMathCylinderSurface::RKMPolyMathCylinderSurface(const RKMMathPoint &origin, const RKMMathVector &axis,
                                                       double radius)
    : m_radius(radius), m_origin(origin), m_w(axis)
{
}

RKMPolyMathCylinderSurface::~RKMPolyMathCylinderSurface() = default;

HRESULT RKMPolyMathCylinderSurface::Accept(RKMPolyMathSurfaceVisitor &visitor) { return visitor.VisitConcrete(*this); }
HRESULT RKMPolyMathCylinderSurface::Accept(RKMPolyMathSurfaceConstVisitor &visitor) const
{
  return visitor.VisitConcrete(*this);
}

// A zero or left-handed frame gives a triple product of 0 or less and fails.
bool RKMPolyMathCylinderSurface::AreBaseAxisSet() const { return m_w * (m_u ^ m_v) > 0.0; }

RKMPolyMathQuadSurface *RKMPolyMathCylinderSurface::Clone() const
{
  // Returns null on allocation failure instead of throwing; the caller owns the copy.
  return new (std::nothrow) RKMPolyMathCylinderSurface(*this);
}

void RKMPolyMathCylinderSurface::Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const
{
  // u is arc length: u = π·m_radius gives θ = π, the side opposite m_u.
  const double theta = u / m_radius;
  normal = m_u * std::cos(theta) + m_v * std::sin(theta);
  point = m_origin + (normal * m_radius + m_w * v);
}

void RKMPolyMathCylinderSurface::Evaluate(double u, double, RKMMathVector &normal) const
{
  const double theta = u / m_radius;
  normal = m_u * std::cos(theta) + m_v * std::sin(theta);
}

void RKMPolyMathCylinderSurface::Evaluate(double u, double v, RKMMathPoint &point) const
{
  RKMMathVector normal;
  Evaluate(u, v, point, normal);
}

void RKMPolyMathCylinderSurface::EvaluatePartialDerivatives(double u, double, double *du, double *dv) const
{
  const double theta = u / m_radius;
  // d/du of m_radius·(cos θ·m_u + sin θ·m_v) is this vector, as dθ/du = 1/m_radius cancels the
  // radius; it has unit length for an orthonormal frame.
  const RKMMathVector t = m_v * std::cos(theta) - m_u * std::sin(theta);
  for (int i = 0; i < 3; ++i)
  {
    du[i] = t[i];
    dv[i] = m_w[i];
  }
}

void RKMPolyMathCylinderSurface::GetMaxSecondDerivatives(double &alongU, double &alongV) const
{
  // A circle of radius r traced at unit speed has acceleration 1/r, and the lines along v are
  // straight.
  alongU = 1.0 / m_radius;
  alongV = 0.0;
}
