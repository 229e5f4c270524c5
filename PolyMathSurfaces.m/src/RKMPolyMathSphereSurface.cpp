/*
 * Evaluates a sphere parameterised by arc length. u / r is the angle turned about W from U towards
 * V, and v / r is the angle climbed from that meridian's equator point towards W. Frame builds the
 * meridian direction D and the radial direction N, and the point, normal and tangents all follow
 * from them. The normal flips when the orientation is negative.
 */
#include "RKMPolyMathSphereSurface.h"

#include "RKMPolyMathSurfaceConstVisitor.h"
#include "RKMPolyMathSurfaceVisitor.h"

#include "RKMPolyMathUnitVector.h"

#include <cmath>
#include <new>

namespace
{
/// D, the unit direction of the meridian of u, and N, the unit radial direction at (u, v).
struct SphereFrame
{
  RKMMathVector d, n;
  double cosPhi;
};

SphereFrame Frame(double u, double v, double r, const RKMMathVector &axisU, const RKMMathVector &axisV,
                  const RKMMathVector &axisW)
{
  SphereFrame f;
  // Example: u = πr/2 gives θ = π/2, so D is V, and v = 0 puts N on D.
  const double theta = u / r, phi = v / r;
  f.d = axisU * std::cos(theta) + axisV * std::sin(theta);
  RKMPolyMathMakeUnit(f.d);
  f.cosPhi = std::cos(phi);
  f.n = f.d * f.cosPhi + axisW * std::sin(phi);
  return f;
}
} // namespace

RKMPolyMathSphereSurface::~RKMPolyMathSphereSurface() = default;

HRESULT RKMPolyMathSphereSurface::Accept(RKMPolyMathSurfaceVisitor &visitor) { return visitor.VisitConcrete(*this); }
HRESULT RKMPolyMathSphereSurface::Accept(RKMPolyMathSurfaceConstVisitor &visitor) const
{
  return visitor.VisitConcrete(*this);
}

RKMPolyMathQuadSurface *RKMPolyMathSphereSurface::Clone() const
{
  return new (std::nothrow) RKMPolyMathSphereSurface(*this);
}

void RKMPolyMathSphereSurface::Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const
{
  const SphereFrame f = Frame(u, v, m_radius, m_u, m_v, m_w);
  point = m_center + f.n * m_radius;
  normal = m_orientation < 0 ? -f.n : f.n;
}

void RKMPolyMathSphereSurface::Evaluate(double u, double v, RKMMathVector &normal) const
{
  const SphereFrame f = Frame(u, v, m_radius, m_u, m_v, m_w);
  normal = m_orientation < 0 ? -f.n : f.n;
}

void RKMPolyMathSphereSurface::Evaluate(double u, double v, RKMMathPoint &point) const
{
  point = m_center + Frame(u, v, m_radius, m_u, m_v, m_w).n * m_radius;
}

void RKMPolyMathSphereSurface::EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const
{
  const SphereFrame f = Frame(u, v, m_radius, m_u, m_v, m_w);
  const RKMMathVector t = m_w ^ f.d;
  // With U, V, W orthonormal and W = U × V, t is ∂D/∂θ and N × t is ∂N/∂φ. ∂S/∂u shrinks with cos
  // φ and vanishes at the poles.
  const RKMMathVector alongU = t * f.cosPhi, alongV = f.n ^ t;
  for (int i = 0; i < 3; ++i)
  {
    du[i] = alongU[i];
    dv[i] = alongV[i];
  }
}

void RKMPolyMathSphereSurface::GetMaxSecondDerivatives(double &alongU, double &alongV) const
{
  alongU = 0.0;
  alongV = 0.0;
}
