/*
 * Represents a plane as an origin, two direction vectors and a normal. These come either from an
 * RKMMathPlane or all together from InitAxisSystem. Points are linear in (u, v), so the tangents
 * are the constant direction vectors and both second-derivative bounds are zero. The normal does
 * not depend on (u, v) and only flips when the orientation is negative.
 */
#include "RKMPolyMathPlaneSurface.h"

#include "RKMMathPlane.h"
#include "RKMPolyMathSurfaceConstVisitor.h"
#include "RKMPolyMathSurfaceVisitor.h"

#include <new>

RKMPolyMathPlaneSurface::RKMPolyMathPlaneSurface(const RKMMathPlane &plane)
    : m_origin(plane.GetOrigin()), m_w(plane.GetNormal())
{
  // Evaluate multiplies u and v by these vectors, so a parameter equals a distance only when its
  // vector has unit length.
  plane.GetDirections(m_u, m_v);
}

RKMPolyMathPlaneSurface::~RKMPolyMathPlaneSurface() = default;

HRESULT RKMPolyMathPlaneSurface::Accept(RKMPolyMathSurfaceVisitor &visitor) { return visitor.VisitConcrete(*this); }
HRESULT RKMPolyMathPlaneSurface::Accept(RKMPolyMathSurfaceConstVisitor &visitor) const
{
  return visitor.VisitConcrete(*this);
}

void RKMPolyMathPlaneSurface::InitAxisSystem(const RKMMathPoint &origin, const RKMMathVector &u, const RKMMathVector &v,
                                             const RKMMathVector &w)
{
  m_origin = origin;
  m_u = u;
  m_v = v;
  m_w = w;
}

RKMPolyMathQuadSurface *RKMPolyMathPlaneSurface::Clone() const
{
  // Returns null if allocation fails; otherwise the caller owns the copy.
  return new (std::nothrow) RKMPolyMathPlaneSurface(*this);
}

void RKMPolyMathPlaneSurface::Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const
{
  Evaluate(u, v, point);
  Evaluate(u, v, normal);
}

void RKMPolyMathPlaneSurface::Evaluate(double, double, RKMMathVector &normal) const
{
  normal = m_orientation < 0 ? -m_w : m_w;
}

void RKMPolyMathPlaneSurface::Evaluate(double u, double v, RKMMathPoint &point) const
{
  // Example: origin (0,0,0), m_u (1,0,0), m_v (0,2,0) and (u, v) = (3, 1) give the point (3, 2,
  // 0).
  point = m_origin + (m_u * u + m_v * v);
}

void RKMPolyMathPlaneSurface::EvaluatePartialDerivatives(double, double, double *du, double *dv) const
{
  for (int i = 0; i < 3; ++i)
  {
    du[i] = m_u[i];
    dv[i] = m_v[i];
  }
}

void RKMPolyMathPlaneSurface::GetMaxSecondDerivatives(double &alongU, double &alongV) const
{
  alongU = 0.0;
  alongV = 0.0;
}
