#pragma once

#include "RKMPolyMathSurfaceVisitor.h"

class RKMMathVector;

/// Moves plane, cylinder, sphere, cone and torus surfaces by a vector, in place or on a copy: every
/// stored point (for the cone both the apex and the base origin) is moved, vectors, radii, angles and
/// orientations are kept. Every other kind answers E_NOTIMPL and is left alone.
class RKM_EXPORT RKMPolyMathSurfaceApplyTranslationVisitor : public RKMPolyMathSurfaceVisitor
{
public:
  /// The vector is referred to, not copied: it must outlive the visitor.
  explicit RKMPolyMathSurfaceApplyTranslationVisitor(const RKMMathVector &translation) : m_translation(translation) {}
  /// Refers to the same vector.
  RKMPolyMathSurfaceApplyTranslationVisitor(const RKMPolyMathSurfaceApplyTranslationVisitor &) = default;
  ~RKMPolyMathSurfaceApplyTranslationVisitor() override;

  /// Moves the surface itself. E_NOTIMPL for the kinds not listed above.
  HRESULT ApplyToItself(RKMPolyMathSurface &surface);
  /// A new moved surface, owned by the caller, into copy; the original is only read. Null copy with
  /// E_NOTIMPL for the kinds not listed above and with E_OUTOFMEMORY when the copy cannot be
  /// allocated.
  HRESULT ApplyToACopy(const RKMPolyMathSurface &surface, RKMPolyMathSurface *&copy);

  HRESULT VisitConcrete(RKMPolyMathPlaneSurface &surface) override;
  HRESULT VisitConcrete(RKMPolyMathCylinderSurface &surface) override;
  HRESULT VisitConcrete(RKMPolyMathSphereSurface &surface) override;
  HRESULT VisitConcrete(RKMPolyMathTorusSurface &surface) override;
  HRESULT VisitConcrete(RKMPolyMathConeSurface &surface) override;
  using RKMPolyMathSurfaceVisitor::VisitConcrete;

private:
  /// The surface to change: the visited one, or in copy mode a new copy recorded as the result.
  template <class S> S *Target(S &surface);

  const RKMMathVector &m_translation;
  /// The copy made by the last visit in copy mode, until ApplyToACopy hands it over.
  RKMPolyMathSurface *m_result = nullptr;
  bool m_copy = false;
};
