/*
 * A curve that follows one isoparametric line of a cubic B-spline surface: its parameter t runs
 * along one surface direction while the other stays fixed at m_parameter. With direction 0, u is
 * fixed and t runs over v; any nonzero direction is stored as 1, which fixes v and runs t over u.
 * The surface is either borrowed (shared nonzero, never deleted here) or a private clone that the
 * isopar owns and deletes. Copying and assignment keep that mode and clone again when not shared.
 * Points and first derivatives go to the surface after Locate maps t to (u, v).
 */
#include "RKMPolyMathCubicBSplineSurfaceIsopar.h"

#include "RKMPolyMathCubicBSplineSurface.h"
#include "RKMPolyMathCurveConstVisitor.h"
#include "RKMPolyMathCurveVisitor.h"

#include "RKMMathPoint.h"

#include <cmath>
#include <utility>

namespace
{
// Clones through the quad-surface Clone and casts the copy back to a cubic B-spline; a null
// surface gives null, and the caller owns the result.
const RKMPolyMathCubicBSplineSurface *CopyOf(const RKMPolyMathCubicBSplineSurface *surface)
{
  RKMPolyMathQuadSurface *copy = surface ? surface->Clone() : nullptr;
  return copy ? copy->CastAsCubicBSpline() : nullptr;
}
} // namespace

// Nonzero shared keeps the caller's pointer as is; otherwise the isopar works on its own clone, so
// later changes to the caller's surface do not reach it.
RKMPolyMathCubicBSplineSurfaceIsopar::RKMPolyMathCubicBSplineSurfaceIsopar(
    const RKMPolyMathCubicBSplineSurface *surface, int direction, double parameter, int shared)
    : m_surface(shared ? surface : CopyOf(surface)), m_shared(shared), m_direction(direction != 0 ? 1 : 0),
      m_parameter(parameter)
{
}

RKMPolyMathCubicBSplineSurfaceIsopar::RKMPolyMathCubicBSplineSurfaceIsopar(
    const RKMPolyMathCubicBSplineSurfaceIsopar &other)
    : RKMPolyMathCurve(other), m_surface(other.m_shared ? other.m_surface : CopyOf(other.m_surface)),
      m_shared(other.m_shared), m_direction(other.m_direction), m_parameter(other.m_parameter)
{
}

// The pointer is taken and the source left null, so the source's destructor deletes nothing.
RKMPolyMathCubicBSplineSurfaceIsopar::RKMPolyMathCubicBSplineSurfaceIsopar(
    RKMPolyMathCubicBSplineSurfaceIsopar &&other) noexcept
    : RKMPolyMathCurve(other), m_surface(std::exchange(other.m_surface, nullptr)), m_shared(other.m_shared),
      m_direction(other.m_direction), m_parameter(other.m_parameter)
{
}

RKMPolyMathCubicBSplineSurfaceIsopar &
RKMPolyMathCubicBSplineSurfaceIsopar::operator=(const RKMPolyMathCubicBSplineSurfaceIsopar &other)
{
  if (this != &other)
  {
    // The new pointer is obtained before ReleaseSurface runs, so the old surface is only dropped
    // once its replacement is in hand.
    const RKMPolyMathCubicBSplineSurface *surface = other.m_shared ? other.m_surface : CopyOf(other.m_surface);
    ReleaseSurface();
    m_surface = surface;
    m_shared = other.m_shared;
    m_direction = other.m_direction;
    m_parameter = other.m_parameter;
  }
  return *this;
}

RKMPolyMathCubicBSplineSurfaceIsopar &
RKMPolyMathCubicBSplineSurfaceIsopar::operator=(RKMPolyMathCubicBSplineSurfaceIsopar &&other) noexcept
{
  if (this != &other)
  {
    // Swapping hands this object's previous surface, with its own sharing flag, to other, whose
    // destructor then releases it correctly.
    std::swap(m_surface, other.m_surface);
    std::swap(m_shared, other.m_shared);
    m_direction = other.m_direction;
    m_parameter = other.m_parameter;
  }
  return *this;
}

RKMPolyMathCubicBSplineSurfaceIsopar::~RKMPolyMathCubicBSplineSurfaceIsopar() { ReleaseSurface(); }

// Deletes the surface only when it is owned, and nulls the pointer in both cases.
void RKMPolyMathCubicBSplineSurfaceIsopar::ReleaseSurface()
{
  if (!m_shared)
    delete m_surface;
  m_surface = nullptr;
}

// For example, direction 0 with m_parameter 0.25 and t 0.7 gives u 0.25, v 0.7.
void RKMPolyMathCubicBSplineSurfaceIsopar::Locate(double t, double &u, double &v) const
{
  u = m_direction == 0 ? m_parameter : t;
  v = m_direction == 0 ? t : m_parameter;
}

// Index 1 is the start and 2 the end, evaluated at the first and last knot of the running
// direction (the V knots for direction 0); any other index, or a surface without polynomials,
// leaves point unchanged.
void RKMPolyMathCubicBSplineSurfaceIsopar::GetPoint(unsigned int index, RKMMathPoint &point) const
{
  if (!m_surface || (index != 1 && index != 2) || !m_surface->GetPolynomials())
    return;
  const double *knots = m_direction == 0 ? m_surface->GetKnotsV() : m_surface->GetKnotsU();
  const int count = m_direction == 0 ? m_surface->GetNbKnotsV() : m_surface->GetNbKnotsU();
  Evaluate(index == 1 ? knots[0] : knots[count - 1], point);
}

void RKMPolyMathCubicBSplineSurfaceIsopar::Evaluate(double t, RKMMathPoint &point) const
{
  // A surface pointer left null, as after a move, yields NaN coordinates.
  if (!m_surface)
  {
    point = RKMMathPoint(NAN, NAN, NAN);
    return;
  }
  double u, v;
  Locate(t, u, v);
  m_surface->Evaluate(u, v, point);
}

void RKMPolyMathCubicBSplineSurfaceIsopar::EvaluateDerivative(double t, double *d) const
{
  if (!m_surface)
  {
    d[0] = d[1] = d[2] = NAN;
    return;
  }
  double u, v, du[3], dv[3];
  Locate(t, u, v);
  m_surface->EvaluatePartialDerivatives(u, v, du, dv);
  // Keeps the partial derivative along the running direction: dv for direction 0, du otherwise.
  const double *along = m_direction == 0 ? dv : du;
  d[0] = along[0], d[1] = along[1], d[2] = along[2];
}

void RKMPolyMathCubicBSplineSurfaceIsopar::EvaluateSecondDerivative(double, double *) const {}

HRESULT RKMPolyMathCubicBSplineSurfaceIsopar::Accept(RKMPolyMathCurveVisitor &visitor)
{
  return visitor.VisitConcrete(*this);
}

HRESULT RKMPolyMathCubicBSplineSurfaceIsopar::Accept(RKMPolyMathCurveConstVisitor &visitor) const
{
  return visitor.VisitConcrete(*this);
}
