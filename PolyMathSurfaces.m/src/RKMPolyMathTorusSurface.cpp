/*
 * Evaluates a torus around m_origin with axis m_w, major radius m_majorRadius and minor radius
 * m_minorRadius, in the in-plane axes m_u and m_v. The parameters are arc lengths: θ = u / R on
 * the major circle and φ = v / r on the minor circle. Point builds both the position and the unit
 * tube normal, and the Evaluate overloads share it. The normal is scaled by the triple product W ·
 * (U ^ V) and flipped when m_orientation is negative.
 */
#include "RKMPolyMathTorusSurface.h"

#include "RKMPolyMathSurfaceConstVisitor.h"
#include "RKMPolyMathSurfaceVisitor.h"

#include "RKMPolyMathUnitVector.h"

#include <cmath>
#include <new>

RKMPolyMathTorusSurface::RKMPolyMathTorusSurface(const RKMMathPoint &origin, const RKMMathVector &axis,
                                                 double majorRadius, double minorRadius)
    : m_majorRadius(majorRadius), m_minorRadius(minorRadius), m_origin(origin), m_w(axis)
{
}

RKMPolyMathTorusSurface::~RKMPolyMathTorusSurface() = default;

HRESULT RKMPolyMathTorusSurface::Accept(RKMPolyMathSurfaceVisitor &visitor) { return visitor.VisitConcrete(*this); }
HRESULT RKMPolyMathTorusSurface::Accept(RKMPolyMathSurfaceConstVisitor &visitor) const
{
  return visitor.VisitConcrete(*this);
}

RKMPolyMathQuadSurface *RKMPolyMathTorusSurface::Clone() const
{
  // Returns null if the allocation fails, since nothrow new is used.
  return new (std::nothrow) RKMPolyMathTorusSurface(*this);
}

void RKMPolyMathTorusSurface::Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const
{
  RKMMathVector n;
  point = Point(u, v, n);
  // The sign of this triple product, together with m_orientation, decides whether the normal
  // points out of or into the tube.
  const double s = m_w * (m_u ^ m_v);
  normal = n * (m_orientation < 0 ? -s : s);
}

void RKMPolyMathTorusSurface::Evaluate(double u, double v, RKMMathVector &normal) const
{
  RKMMathPoint point;
  // The point is computed and dropped; only the normal is written.
  Evaluate(u, v, point, normal);
}

void RKMPolyMathTorusSurface::Evaluate(double u, double v, RKMMathPoint &point) const
{
  // The point alone skips the normal's orientation factor, a cross product per call.
  RKMMathVector n;
  point = Point(u, v, n);
}

RKMMathPoint RKMPolyMathTorusSurface::Point(double u, double v, RKMMathVector &n) const
{
  // With R = 2, u = 2π gives θ = π, half way round the major circle.
  const double theta = u / m_majorRadius, phi = v / m_minorRadius;
  const RKMMathVector q = (m_u * std::cos(theta) + m_v * std::sin(theta)) * m_majorRadius;
  RKMMathVector d = q;
  // The unit direction from the axis towards the tube centre; the minor circle turns in the plane
  // of d and W.
  RKMPolyMathMakeUnit(d);
  n = d * std::cos(phi) + m_w * std::sin(phi);
  // Tube centre q plus r along the unit normal n.
  return m_origin + (q + n * m_minorRadius);
}

void RKMPolyMathTorusSurface::EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const
{
  const double theta = u / m_majorRadius, phi = v / m_minorRadius;
  const double c = std::cos(theta), s = std::sin(theta);
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  RKMMathVector d = (m_u * c + m_v * s) * m_majorRadius;
  RKMPolyMathMakeUnit(d);
  // D is ±(cos θ·U + sin θ·V) with the sign of R, so the minor circle's share of ∂u scales with 1 / |R|.
  const RKMMathVector alongU = (m_v * c - m_u * s) * (1.0 + m_minorRadius * cosPhi / std::fabs(m_majorRadius));
  // This is the derivative of r·n in v: r·(−sin φ·d + cos φ·W) / r.
  const RKMMathVector alongV = m_w * cosPhi - d * sinPhi;
  // Both du and dv must have room for three values.
  for (int i = 0; i < 3; ++i)
  {
    du[i] = alongU[i];
    dv[i] = alongV[i];
  }
}

void RKMPolyMathTorusSurface::GetMaxSecondDerivatives(double &alongU, double &alongV) const
{
  // Worked numbers: R = 2 and r = 0.5 give alongU = 2.5 / 4 = 0.625 and alongV = 1 / 0.5 = 2.
  alongU = (m_majorRadius + m_minorRadius) / (m_majorRadius * m_majorRadius);
  alongV = 1.0 / m_minorRadius;
}
