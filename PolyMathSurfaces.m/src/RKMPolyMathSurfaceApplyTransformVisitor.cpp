/*
 * Applies the stored transformation to an analytic surface through the visitor's double dispatch,
 * either in place or on a fresh copy. Target picks the object to write to: the visited surface
 * itself, or, in copy mode, a new one kept in m_result and handed to the caller, who then owns it.
 * Each visit reads the frame points and vectors from that object, transforms them and writes them
 * back through its setters.
 */
#include "RKMPolyMathSurfaceApplyTransformVisitor.h"

#include "RKMMathTransformation.h"
#include "RKMPolyMathConeSurface.h"
#include "RKMPolyMathCylinderSurface.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathTorusSurface.h"

#include <new>

RKMPolyMathSurfaceApplyTransformVisitor::~RKMPolyMathSurfaceApplyTransformVisitor() = default;

HRESULT RKMPolyMathSurfaceApplyTransformVisitor::ApplyToItself(RKMPolyMathSurface &surface)
{
  // Cleared on every call so that a previous copy-mode call cannot leave the visits still copying.
  m_copy = false;
  return surface.Accept(*this);
}

HRESULT RKMPolyMathSurfaceApplyTransformVisitor::ApplyToACopy(const RKMPolyMathSurface &surface,
                                                              RKMPolyMathSurface *&copy)
{
  m_copy = true;
  // Reset both before and after the visit. This keeps copy null when the visit makes no copy, and
  // a later call never sees a pointer that was already handed out.
  m_result = nullptr;
  // In copy mode every visit copies before it writes, so the surface itself is only read: the cast
  // only lets it through the non-const dispatch.
  const HRESULT hr = const_cast<RKMPolyMathSurface &>(surface).Accept(*this);
  copy = m_result;
  m_result = nullptr;
  m_copy = false;
  return hr;
}

template <class S> S *RKMPolyMathSurfaceApplyTransformVisitor::Target(S &surface)
{
  if (!m_copy)
    return &surface;
  // Null if allocation fails; the visits then return E_OUTOFMEMORY and copy stays null.
  S *copy = new (std::nothrow) S(surface);
  m_result = copy;
  return copy;
}

HRESULT RKMPolyMathSurfaceApplyTransformVisitor::VisitConcrete(RKMPolyMathPlaneSurface &surface)
{
  RKMPolyMathPlaneSurface *s = Target(surface);
  if (!s)
    return E_OUTOFMEMORY;
  const RKMMathTransformation &T = m_transformation;
  // Every value is read from the target, which in copy mode holds the original's values.
  s->InitAxisSystem(T * s->GetOrigin(), T * s->GetU(), T * s->GetV(), T * s->GetW());
  return S_OK;
}

HRESULT RKMPolyMathSurfaceApplyTransformVisitor::VisitConcrete(RKMPolyMathCylinderSurface &surface)
{
  RKMPolyMathCylinderSurface *s = Target(surface);
  if (!s)
    return E_OUTOFMEMORY;
  const RKMMathTransformation &T = m_transformation;
  s->SetOrigin(T * s->GetOrigin());
  s->SetBaseAxis(T * s->GetU(), T * s->GetV());
  s->SetAxis(T * s->GetW());
  return S_OK;
}

HRESULT RKMPolyMathSurfaceApplyTransformVisitor::VisitConcrete(RKMPolyMathSphereSurface &surface)
{
  RKMPolyMathSphereSurface *s = Target(surface);
  if (!s)
    return E_OUTOFMEMORY;
  const RKMMathTransformation &T = m_transformation;
  s->SetCenter(T * s->GetCenter());
  s->SetBaseAxis(T * s->GetU(), T * s->GetV(), T * s->GetW());
  return S_OK;
}

HRESULT RKMPolyMathSurfaceApplyTransformVisitor::VisitConcrete(RKMPolyMathTorusSurface &surface)
{
  RKMPolyMathTorusSurface *s = Target(surface);
  if (!s)
    return E_OUTOFMEMORY;
  const RKMMathTransformation &T = m_transformation;
  s->SetOrigin(T * s->GetOrigin());
  s->SetBaseAxis(T * s->GetU(), T * s->GetV());
  s->SetAxis(T * s->GetW());
  return S_OK;
}

HRESULT RKMPolyMathSurfaceApplyTransformVisitor::VisitConcrete(RKMPolyMathConeSurface &surface)
{
  RKMPolyMathConeSurface *s = Target(surface);
  if (!s)
    return E_OUTOFMEMORY;
  const RKMMathTransformation &T = m_transformation;
  s->SetApex(T * s->GetApex());
  s->SetBaseAxis(T * s->GetOrigin(), T * s->GetU(), T * s->GetV());
  s->SetAxis(T * s->GetW());
  return S_OK;
}
