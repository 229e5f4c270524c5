/*
 * Evaluates a cone with apex m_apex and axis m_w, whose half angle SetHalfAngle caches as sine,
 * cosine and tangent. u is arc length on a circle of radius m_refRadius, turned into the angle u /
 * m_refRadius around the axis in the m_u, m_v plane. v is distance along a generating line, moving
 * a point sin(half angle)·v outward and cos(half angle)·v along the axis.
 */
#include "RKMPolyMathConeSurface.h"

#include "RKMPolyMathSurfaceConstVisitor.h"
#include "RKMPolyMathSurfaceVisitor.h"

#include <cmath>
#include <new>

RKMPolyMathConeSurface::RKMPolyMathConeSurface(const RKMMathPoint &apex, const RKMMathVector &axis, double halfAngle)
    : m_apex(apex), m_w(axis)
{
  SetHalfAngle(halfAngle);
}

// The evaluators read only the cached values, so the half angle must change through this method to
// keep them in step.
void RKMPolyMathConeSurface::SetHalfAngle(double halfAngle)
{
  m_halfAngle = halfAngle;
  m_sinHalf = std::sin(halfAngle);
  m_cosHalf = std::cos(halfAngle);
  m_tanHalf = std::tan(halfAngle);
}

RKMPolyMathConeSurface::~RKMPolyMathConeSurface() = default;

HRESULT RKMPolyMathConeSurface::Accept(RKMPolyMathSurfaceVisitor &visitor) { return visitor.VisitConcrete(*this); }
HRESULT RKMPolyMathConeSurface::Accept(RKMPolyMathSurfaceConstVisitor &visitor) const
{
  return visitor.VisitConcrete(*this);
}

RKMPolyMathQuadSurface *RKMPolyMathConeSurface::Clone() const
{
  return new (std::nothrow) RKMPolyMathConeSurface(*this);
}

void RKMPolyMathConeSurface::Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const
{
  Evaluate(u, v, point);
  Evaluate(u, v, normal);
}

void RKMPolyMathConeSurface::Evaluate(double u, double, RKMMathVector &normal) const
{
  const double theta = u / m_refRadius;
  const RKMMathVector d = m_u * std::cos(theta) + m_v * std::sin(theta);
  const double s = m_w * (m_u ^ m_v);
  // The sign of the triple product m_w · (m_u × m_v), together with m_orientation, chooses the
  // side the normal faces.
  normal = (d * m_cosHalf - m_w * m_sinHalf) * (m_orientation < 0 ? -s : s);
}

void RKMPolyMathConeSurface::Evaluate(double u, double v, RKMMathPoint &point) const
{
  const double theta = u / m_refRadius;
  const double sinA = m_sinHalf, cosA = m_cosHalf;
  // Radius at v: tangent of the half angle times the axial distance of m_origin from the apex,
  // plus sin(half angle)·v.
  const double rho = m_tanHalf * ((m_origin - m_apex) * m_w) + sinA * v;
  const RKMMathVector d = m_u * std::cos(theta) + m_v * std::sin(theta);
  point = m_origin + (d * rho + m_w * (cosA * v));
}

void RKMPolyMathConeSurface::EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const
{
  const double theta = u / m_refRadius;
  const double c = std::cos(theta), s = std::sin(theta);
  const double sinA = m_sinHalf, cosA = m_cosHalf;
  const double rho = m_tanHalf * ((m_origin - m_apex) * m_w) + sinA * v;
  // Chain rule through theta = u / m_refRadius: the radial direction turns at rho / m_refRadius
  // per unit of u.
  const RKMMathVector alongU = (m_v * c - m_u * s) * (rho / m_refRadius);
  const RKMMathVector alongV = (m_u * c + m_v * s) * sinA + m_w * cosA;
  for (int i = 0; i < 3; ++i)
  {
    du[i] = alongU[i];
    dv[i] = alongV[i];
  }
}

void RKMPolyMathConeSurface::GetMaxSecondDerivatives(double &alongU, double &alongV) const
{
  alongU = 0.0;
  alongV = 0.0;
}
