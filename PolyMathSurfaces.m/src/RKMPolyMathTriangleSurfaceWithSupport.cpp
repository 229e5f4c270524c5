/*
 * Defines a triangle on a support quad surface by the (u, v) of its three corners, stored as pairs
 * in m_uv. It owns a clone of the support and releases it in the destructor. Copying clones the
 * support again; moving hands the pointer over. Barycentric weights map linearly to (u, v) through
 * Locate, with corner 1 weighted by c, corner 2 by a and corner 3 by b. The support is evaluated
 * there, and derivatives follow by the chain rule. Side queries get their weights and (u, v)
 * direction from SideWeights. Without a support, every evaluation leaves its outputs unchanged.
 */
#include "RKMPolyMathTriangleSurfaceWithSupport.h"

#include "RKMMathPoint.h"
#include "RKMPolyMathQuadSurface.h"
#include "RKMPolyMathSurfaceConstVisitor.h"
#include "RKMPolyMathSurfaceVisitor.h"

#include <utility>

namespace
{
// A null support gives null, and a failed Clone also gives null; either way the triangle evaluates
// nothing.
RKMPolyMathQuadSurface *CloneOf(const RKMPolyMathQuadSurface *support) { return support ? support->Clone() : nullptr; }
} // namespace

RKMPolyMathTriangleSurfaceWithSupport::RKMPolyMathTriangleSurfaceWithSupport(const RKMPolyMathQuadSurface *support,
                                                                             double u1, double v1, double u2, double v2,
                                                                             double u3, double v3)
    : m_uv{u1, v1, u2, v2, u3, v3}, m_support(CloneOf(support))
{
}

RKMPolyMathTriangleSurfaceWithSupport::RKMPolyMathTriangleSurfaceWithSupport(
    const RKMPolyMathTriangleSurfaceWithSupport &other)
    : RKMPolyMathTriangleSurface(other), m_support(CloneOf(other.m_support))
{
  SetUV(other.m_uv[0], other.m_uv[1], other.m_uv[2], other.m_uv[3], other.m_uv[4], other.m_uv[5]);
}

RKMPolyMathTriangleSurfaceWithSupport::RKMPolyMathTriangleSurfaceWithSupport(
    RKMPolyMathTriangleSurfaceWithSupport &&other) noexcept
    : RKMPolyMathTriangleSurface(other), m_support(std::exchange(other.m_support, nullptr))
{
  SetUV(other.m_uv[0], other.m_uv[1], other.m_uv[2], other.m_uv[3], other.m_uv[4], other.m_uv[5]);
}

RKMPolyMathTriangleSurfaceWithSupport &
RKMPolyMathTriangleSurfaceWithSupport::operator=(const RKMPolyMathTriangleSurfaceWithSupport &other)
{
  if (this == &other)
    return *this;
  // The clone is made before the old support is released, and it may be null if cloning fails.
  RKMPolyMathQuadSurface *support = CloneOf(other.m_support);
  RKMPolyMathObject::Release(m_support);
  m_support = support;
  SetUV(other.m_uv[0], other.m_uv[1], other.m_uv[2], other.m_uv[3], other.m_uv[4], other.m_uv[5]);
  return *this;
}

RKMPolyMathTriangleSurfaceWithSupport &
RKMPolyMathTriangleSurfaceWithSupport::operator=(RKMPolyMathTriangleSurfaceWithSupport &&other) noexcept
{
  if (this != &other)
  {
    // After the swap, other holds this object's old support and releases it when destroyed.
    std::swap(m_support, other.m_support);
    // The (u, v) pairs are copied; other keeps its own.
    SetUV(other.m_uv[0], other.m_uv[1], other.m_uv[2], other.m_uv[3], other.m_uv[4], other.m_uv[5]);
  }
  return *this;
}

RKMPolyMathTriangleSurfaceWithSupport::~RKMPolyMathTriangleSurfaceWithSupport()
{
  RKMPolyMathObject::Release(m_support);
}

HRESULT RKMPolyMathTriangleSurfaceWithSupport::Accept(RKMPolyMathSurfaceVisitor &visitor)
{
  return visitor.VisitConcrete(*this);
}

HRESULT RKMPolyMathTriangleSurfaceWithSupport::Accept(RKMPolyMathSurfaceConstVisitor &visitor) const
{
  return visitor.VisitConcrete(*this);
}

void RKMPolyMathTriangleSurfaceWithSupport::SetUV(double u1, double v1, double u2, double v2, double u3, double v3)
{
  m_uv[0] = u1;
  m_uv[1] = v1;
  m_uv[2] = u2;
  m_uv[3] = v2;
  m_uv[4] = u3;
  m_uv[5] = v3;
}

void RKMPolyMathTriangleSurfaceWithSupport::GetUV(double &u1, double &v1, double &u2, double &v2, double &u3,
                                                  double &v3) const
{
  u1 = m_uv[0];
  v1 = m_uv[1];
  u2 = m_uv[2];
  v2 = m_uv[3];
  u3 = m_uv[4];
  v3 = m_uv[5];
}

void RKMPolyMathTriangleSurfaceWithSupport::Locate(double a, double b, double c, double &u, double &v) const
{
  // Example: corners (0,0), (2,0), (0,4) with a = 0.5, b = 0.25, c = 0.25 give u = 0.5·2 = 1 and v
  // = 0.25·4 = 1. With a = b = 0, the result is corner 1.
  u = c * m_uv[0] + a * m_uv[2] + b * m_uv[4];
  v = c * m_uv[1] + a * m_uv[3] + b * m_uv[5];
}

bool RKMPolyMathTriangleSurfaceWithSupport::SideWeights(int side, double t, double *abc, double &du, double &dv) const
{
  // The side runs from corner `from` to corner `to`; abc holds (a, b, c), the weights of corners 2, 3, 1.
  int from, to;
  switch (side)
  {
  case 1:
    // t = 0 is corner 1 (c = 1) and t = 1 is corner 2 (a = 1); the weights sum to 1 all along.
    abc[0] = t, abc[1] = 0.0, abc[2] = 1.0 - t;
    from = 0, to = 1;
    break;
  case 2:
    abc[0] = 1.0 - t, abc[1] = t, abc[2] = 0.0;
    from = 1, to = 2;
    break;
  case 3:
    abc[0] = 0.0, abc[1] = 1.0 - t, abc[2] = t;
    from = 2, to = 0;
    break;
  default:
    return false;
  }
  // The (u, v) displacement from the start corner to the end corner is the constant derivative of
  // (u, v) in t. For side 3 it runs from corner 3 back to corner 1.
  du = m_uv[2 * to] - m_uv[2 * from];
  dv = m_uv[2 * to + 1] - m_uv[2 * from + 1];
  return true;
}

void RKMPolyMathTriangleSurfaceWithSupport::GetPoint(unsigned int corner, RKMMathPoint &point) const
{
  if (m_support && corner >= 1 && corner <= 3)
    m_support->Evaluate(m_uv + 2 * (corner - 1), point);
}

void RKMPolyMathTriangleSurfaceWithSupport::GetNormal(unsigned int corner, RKMMathVector &normal) const
{
  if (m_support && corner >= 1 && corner <= 3)
    m_support->Evaluate(m_uv[2 * (corner - 1)], m_uv[2 * (corner - 1) + 1], normal);
}

void RKMPolyMathTriangleSurfaceWithSupport::Evaluate(double a, double b, double c, RKMMathPoint &point,
                                                     RKMMathVector &normal, int) const
{
  if (!m_support)
    return;
  double u, v;
  Locate(a, b, c, u, v);
  m_support->Evaluate(u, v, point, normal);
}

void RKMPolyMathTriangleSurfaceWithSupport::Evaluate(double a, double b, double c, RKMMathPoint &point) const
{
  if (!m_support)
    return;
  double u, v;
  Locate(a, b, c, u, v);
  m_support->Evaluate(u, v, point);
}

void RKMPolyMathTriangleSurfaceWithSupport::EvaluatePartialDerivatives(double a, double b, double c, double *d1,
                                                                       double *d2) const
{
  if (!m_support)
    return;
  double u, v, su[3], sv[3];
  Locate(a, b, c, u, v);
  m_support->EvaluatePartialDerivatives(u, v, su, sv);
  // c = 1 − a − b: moving a (or b) moves uv from corner 1 towards corner 2 (or 3).
  const double du1 = m_uv[2] - m_uv[0], dv1 = m_uv[3] - m_uv[1];
  const double du2 = m_uv[4] - m_uv[0], dv2 = m_uv[5] - m_uv[1];
  for (int i = 0; i < 3; ++i)
  {
    // Chain rule: dS/da = Su·Δu1 + Sv·Δv1. Here c is used only to locate the point, and these
    // partials assume c = 1 − a − b.
    d1[i] = su[i] * du1 + sv[i] * dv1;
    d2[i] = su[i] * du2 + sv[i] * dv2;
  }
}

void RKMPolyMathTriangleSurfaceWithSupport::EvaluateAlongSide(int side, double t, RKMMathPoint &point,
                                                              RKMMathVector &normal, int normalMode) const
{
  double abc[3], du, dv;
  // An unknown side leaves point and normal unchanged.
  if (SideWeights(side, t, abc, du, dv))
    Evaluate(abc[0], abc[1], abc[2], point, normal, normalMode);
}

void RKMPolyMathTriangleSurfaceWithSupport::EvaluateAlongSide(int side, double t, RKMMathPoint &point) const
{
  double abc[3], du, dv;
  if (SideWeights(side, t, abc, du, dv))
    Evaluate(abc[0], abc[1], abc[2], point);
}

void RKMPolyMathTriangleSurfaceWithSupport::EvaluateDerivativeAlongSide(int side, double t, double *d) const
{
  double abc[3], du, dv;
  if (!m_support || !SideWeights(side, t, abc, du, dv))
    return;
  double u, v, su[3], sv[3];
  Locate(abc[0], abc[1], abc[2], u, v);
  m_support->EvaluatePartialDerivatives(u, v, su, sv);
  // (u, v) moves at the constant rate (du, dv) along the side, so the tangent is Su·du + Sv·dv.
  for (int i = 0; i < 3; ++i)
    d[i] = su[i] * du + sv[i] * dv;
}

void RKMPolyMathTriangleSurfaceWithSupport::EvaluateSecondDerivativeAlongSide(int side, double t, double *d) const
{
  double abc[3], du, dv;
  if (!m_support || !SideWeights(side, t, abc, du, dv))
    return;
  double u, v;
  Locate(abc[0], abc[1], abc[2], u, v);
  // Zeroed first: a support that does not provide its second derivatives leaves them so.
  double suu[3] = {}, suv[3] = {}, svv[3] = {};
  m_support->GetSecondDerivatives(u, v, suu, suv, svv);
  for (int i = 0; i < 3; ++i)
    d[i] = du * du * suu[i] + 2.0 * du * dv * suv[i] + dv * dv * svv[i];
}
