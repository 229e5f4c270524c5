#pragma once

#include "RKMPolyMathSurfaceVisitor.h"

class RKMMathTransformation;

/// Places plane, cylinder, sphere, cone and torus surfaces by a transformation, in place or on a
/// copy: stored points go through the point product, stored vectors (U, V, W, normal, axis) through
/// the vector product. The transformation is meant to be rigid: radii, angles and orientations are
/// copied unchanged, so a scaling or a reflection gives a surface that is not the image of the
/// original. Every other kind answers E_NOTIMPL and is left alone.
class RKM_EXPORT RKMPolyMathSurfaceApplyTransformVisitor : public RKMPolyMathSurfaceVisitor
{
public:
  /// The transformation is referred to, not copied: it must outlive the visitor.
  explicit RKMPolyMathSurfaceApplyTransformVisitor(const RKMMathTransformation &transformation)
      : m_transformation(transformation)
  {
  }
  /// Refers to the same transformation.
  RKMPolyMathSurfaceApplyTransformVisitor(const RKMPolyMathSurfaceApplyTransformVisitor &) = default;
  ~RKMPolyMathSurfaceApplyTransformVisitor() override;

  /// Changes the surface itself. E_NOTIMPL for the kinds not listed above.
  HRESULT ApplyToItself(RKMPolyMathSurface &surface);
  /// A new transformed surface, owned by the caller, into copy; the original is only read. Null copy
  /// with E_NOTIMPL for the kinds not listed above and with E_OUTOFMEMORY when the copy cannot be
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

  const RKMMathTransformation &m_transformation;
  /// The copy made by the last visit in copy mode, until ApplyToACopy hands it over.
  RKMPolyMathSurface *m_result = nullptr;
  bool m_copy = false;
};
