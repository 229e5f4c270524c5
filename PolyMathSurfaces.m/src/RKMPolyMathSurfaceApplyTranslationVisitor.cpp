/*
 * Moves a surface by m_translation, either in place or on a new heap copy that the caller
 * receives. ApplyToItself and ApplyToACopy set the m_copy mode and then dispatch through Accept,
 * so the overload for the surface's concrete type runs. Each overload asks Target which object to
 * write: the surface itself, or a nothrow copy of the same type that is also recorded in m_result.
 * Only positions move. Axis vectors are passed back unchanged, so orientation and radii are kept.
 */
#include "RKMPolyMathSurfaceApplyTranslationVisitor.h"

#include "RKMPolyMathConeSurface.h"
#include "RKMPolyMathCylinderSurface.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathTorusSurface.h"

#include <new>

RKMPolyMathSurfaceApplyTranslationVisitor::~RKMPolyMathSurfaceApplyTranslationVisitor() = default;

HRESULT RKMPolyMathSurfaceApplyTranslationVisitor::ApplyToItself(RKMPolyMathSurface &surface)
{
  // Reset here because the mode outlives a call; a visit in copy mode would otherwise allocate
  // instead of moving the surface.
  m_copy = false;
  return surface.Accept(*this);
}

HRESULT RKMPolyMathSurfaceApplyTranslationVisitor::ApplyToACopy(const RKMPolyMathSurface &surface,
                                                                RKMPolyMathSurface *&copy)
{
  m_copy = true;
  m_result = nullptr;
  // In copy mode every visit copies before it writes, so the surface itself is only read: the cast
  // only lets it through the non-const dispatch.
  const HRESULT hr = const_cast<RKMPolyMathSurface &>(surface).Accept(*this);
  // Stays null if no overload reached Target or the copy could not be allocated; the caller owns
  // any non-null copy.
  copy = m_result;
  // Cleared so the visitor keeps no pointer to an object the caller now owns.
  m_result = nullptr;
  m_copy = false;
  return hr;
}

template <class S> S *RKMPolyMathSurfaceApplyTranslationVisitor::Target(S &surface)
{
  if (!m_copy)
    return &surface;
  // Copy-constructed as the static type S, so the copy has the same concrete class as the visited
  // surface.
  S *copy = new (std::nothrow) S(surface);
  m_result = copy;
  return copy;
}

HRESULT RKMPolyMathSurfaceApplyTranslationVisitor::VisitConcrete(RKMPolyMathPlaneSurface &surface)
{
  RKMPolyMathPlaneSurface *s = Target(surface);
  if (!s)
    return E_OUTOFMEMORY;
  // The frame is rebuilt with a moved origin and the same U, V and W, because a translation does
  // not turn the axes.
  s->InitAxisSystem(s->GetOrigin() + m_translation, s->GetU(), s->GetV(), s->GetW());
  return S_OK;
}

HRESULT RKMPolyMathSurfaceApplyTranslationVisitor::VisitConcrete(RKMPolyMathCylinderSurface &surface)
{
  RKMPolyMathCylinderSurface *s = Target(surface);
  if (!s)
    return E_OUTOFMEMORY;
  s->SetOrigin(s->GetOrigin() + m_translation);
  return S_OK;
}

HRESULT RKMPolyMathSurfaceApplyTranslationVisitor::VisitConcrete(RKMPolyMathSphereSurface &surface)
{
  RKMPolyMathSphereSurface *s = Target(surface);
  if (!s)
    return E_OUTOFMEMORY;
  s->SetCenter(s->GetCenter() + m_translation);
  return S_OK;
}

HRESULT RKMPolyMathSurfaceApplyTranslationVisitor::VisitConcrete(RKMPolyMathTorusSurface &surface)
{
  RKMPolyMathTorusSurface *s = Target(surface);
  if (!s)
    return E_OUTOFMEMORY;
  s->SetOrigin(s->GetOrigin() + m_translation);
  return S_OK;
}

HRESULT RKMPolyMathSurfaceApplyTranslationVisitor::VisitConcrete(RKMPolyMathConeSurface &surface)
{
  RKMPolyMathConeSurface *s = Target(surface);
  if (!s)
    return E_OUTOFMEMORY;
  s->SetApex(s->GetApex() + m_translation);
  // Apex and base origin move by the same vector, so the cone keeps its shape.
  s->SetBaseAxis(s->GetOrigin() + m_translation, s->GetU(), s->GetV());
  return S_OK;
}
