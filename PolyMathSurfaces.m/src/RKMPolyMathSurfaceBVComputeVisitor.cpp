/*
 * Computes one bounding volume of a surface (axis-aligned box, oriented box, sphere, cylinder or
 * plane), optionally placed by a transformation, then grows it by m_d. Each Compute method rejects
 * a non-finite m_d and uses SlotScope to point the matching slot at the caller's output for that
 * one call. It then dispatches through VisitPlaced and grows the result only on S_OK. A
 * VisitConcrete overload writes into whichever slot is set. It returns S_FALSE when its surface
 * kind cannot fill that slot, which leaves the output as the caller passed it and skips growth.
 */
#include "RKMPolyMathSurfaceBVComputeVisitor.h"

#include "RKMMathBox.h"
#include "RKMMathOBBBase.h"
#include "RKMMathTransformation.h"
#include "RKMPolyAABB.h"
#include "RKMPolyBoundingCylinder.h"
#include "RKMPolyBoundingPlane.h"
#include "RKMPolyBoundingSphere.h"
#include "RKMPolyMathCylinderSurface.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathSurfaceApplyTransformVisitor.h"
#include "RKMPolyOBB.h"

#include <cmath>

namespace
{
/// Points the slot at the output for the length of one computation, null again afterwards, on every
/// path, so that no later visit writes into a volume it was not asked for.
template <class V> class SlotScope
{
public:
  SlotScope(V *&slot, V &output) : m_slot(slot) { m_slot = &output; }
  ~SlotScope() { m_slot = nullptr; }
  SlotScope(const SlotScope &) = delete;
  SlotScope &operator=(const SlotScope &) = delete;

private:
  // A reference to the visitor's own pointer member, so the destructor clears the member itself,
  // even on an early return.
  V *&m_slot;
};
} // namespace

RKMPolyMathSurfaceBVComputeVisitor::~RKMPolyMathSurfaceBVComputeVisitor() = default;

// Relative below size 1, absolute from there on: with m_d = 0.1, size 0.5 grows by 0.05 and size 4
// grows by 0.1. A negative m_d shrinks.
double RKMPolyMathSurfaceBVComputeVisitor::Growth(double size) const { return size < 1.0 ? m_d * size : m_d; }

HRESULT RKMPolyMathSurfaceBVComputeVisitor::VisitPlaced(const RKMPolyMathSurface &surface,
                                                        const RKMMathTransformation *T)
{
  // Without a transformation the surface is visited as it stands, and nothing is copied.
  if (!T)
    return surface.Accept(*this);
  RKMPolyMathSurface *placed = nullptr;
  // The transform is applied to a temporary copy, so the caller's surface is only read.
  HRESULT hr = RKMPolyMathSurfaceApplyTransformVisitor(*T).ApplyToACopy(surface, placed);
  if (FAILED(hr))
    return hr;
  hr = placed->Accept(*this);
  // The temporary copy is released whatever the visit returned.
  RKMPolyMathObject::Release(placed);
  return hr;
}

HRESULT RKMPolyMathSurfaceBVComputeVisitor::ComputeAABB(const RKMPolyMathSurface &surface,
                                                        const RKMMathTransformation *T, RKMMathBox &box)
{
  // Checked before the slot is set, so a rejected call leaves the output untouched.
  if (!std::isfinite(m_d))
    return E_INVALIDARG;
  SlotScope<RKMMathBox> scope(m_box, box);
  const HRESULT hr = VisitPlaced(surface, T);
  // Grows by Growth of half the diagonal. For a box from (0,0,0) to (2,0,0), that is Growth(1) =
  // m_d on every side. An empty box is left empty.
  if (hr == S_OK && m_d != 0.0 && !box.IsEmpty())
    box.Inflate(Growth(0.5 * (box.GetHigh() - box.GetLow()).Norm()));
  return hr;
}

HRESULT RKMPolyMathSurfaceBVComputeVisitor::ComputeAABB(const RKMPolyMathSurface &surface,
                                                        const RKMMathTransformation *T, RKMPolyAABB &box)
{
  RKMMathBox exact;
  const HRESULT hr = ComputeAABB(surface, T, exact);
  // On failure or S_FALSE the caller's box keeps its earlier value.
  if (hr == S_OK)
    box.SetMathBox(exact);
  return hr;
}

HRESULT RKMPolyMathSurfaceBVComputeVisitor::ComputeOBB(const RKMPolyMathSurface &surface,
                                                       const RKMMathTransformation *T, RKMMathOBBBase &box)
{
  if (!std::isfinite(m_d))
    return E_INVALIDARG;
  SlotScope<RKMMathOBBBase> scope(m_obb, box);
  const HRESULT hr = VisitPlaced(surface, T);
  // Sized by the whole diagonal, where the axis-aligned box uses half of it.
  if (hr == S_OK && m_d != 0.0)
    box.Inflate(Growth(box.Diagonal().Norm()));
  return hr;
}

HRESULT RKMPolyMathSurfaceBVComputeVisitor::ComputeOBB(const RKMPolyMathSurface &surface,
                                                       const RKMMathTransformation *T, RKMMathOBB &box)
{
  return ComputeOBB(surface, T, static_cast<RKMMathOBBBase &>(box));
}

HRESULT RKMPolyMathSurfaceBVComputeVisitor::ComputeOBB(const RKMPolyMathSurface &surface,
                                                       const RKMMathTransformation *T, RKMPolyOBB &box)
{
  return ComputeOBB(surface, T, box.GetBase());
}

HRESULT RKMPolyMathSurfaceBVComputeVisitor::ComputeSphere(const RKMPolyMathSurface &surface,
                                                          const RKMMathTransformation *T, RKMPolyBoundingSphere &sphere)
{
  if (!std::isfinite(m_d))
    return E_INVALIDARG;
  SlotScope<RKMPolyBoundingSphere> scope(m_sphere, sphere);
  const HRESULT hr = VisitPlaced(surface, T);
  if (hr == S_OK && m_d != 0.0)
    sphere.Set(sphere.GetCenter(), sphere.GetRadius() + Growth(sphere.GetRadius()));
  return hr;
}

HRESULT RKMPolyMathSurfaceBVComputeVisitor::ComputeCylinder(const RKMPolyMathSurface &surface,
                                                            const RKMMathTransformation *T,
                                                            RKMPolyBoundingCylinder &cylinder)
{
  if (!std::isfinite(m_d))
    return E_INVALIDARG;
  SlotScope<RKMPolyBoundingCylinder> scope(m_cylinder, cylinder);
  const HRESULT hr = VisitPlaced(surface, T);
  if (hr == S_OK && m_d != 0.0)
  {
    const double r = cylinder.GetRadius();
    // Rebuilt with the same centre, direction and limit; only the radius changes.
    cylinder = RKMPolyBoundingCylinder(cylinder.GetCenter(), cylinder.GetDirection(), r + Growth(r), cylinder.GetLimit());
  }
  return hr;
}

HRESULT RKMPolyMathSurfaceBVComputeVisitor::ComputePlane(const RKMPolyMathSurface &surface,
                                                         const RKMMathTransformation *T, RKMPolyBoundingPlane &plane)
{
  if (!std::isfinite(m_d))
    return E_INVALIDARG;
  SlotScope<RKMPolyBoundingPlane> scope(m_plane, plane);
  const HRESULT hr = VisitPlaced(surface, T);
  if (hr == S_OK && m_d != 0.0)
  {
    // A shrink past zero turns over rather than stopping at zero: the slab keeps |t + growth|.
    const double t = plane.GetThickness();
    plane.SetThickness(t + Growth(t));
  }
  return hr;
}

HRESULT RKMPolyMathSurfaceBVComputeVisitor::VisitConcrete(const RKMPolyMathSphereSurface &surface)
{
  const RKMMathPoint &c = surface.GetCenter();
  const double r = surface.GetRadius();
  // The slots are checked in the order sphere, box, oriented box, and the first one set gets the
  // result.
  if (m_sphere)
  {
    m_sphere->Set(c, r);
    return S_OK;
  }
  // Limits in order, not the two corners: a negative radius must give an empty box, as it gives an
  // empty sphere, rather than the box of its absolute value.
  const RKMMathBox box(c.x - r, c.x + r, c.y - r, c.y + r, c.z - r, c.z + r);
  if (m_box)
  {
    *m_box = box;
    return S_OK;
  }
  if (m_obb)
  {
    *m_obb = RKMMathOBBBase(box);
    return S_OK;
  }
  // A sphere has no bounding cylinder or plane here, so those requests end with S_FALSE.
  return S_FALSE;
}

HRESULT RKMPolyMathSurfaceBVComputeVisitor::VisitConcrete(const RKMPolyMathPlaneSurface &surface)
{
  // A plane surface fills only a bounding plane: its origin and its W axis as the normal. The
  // thickness stays as the caller set it.
  if (!m_plane)
    return S_FALSE;
  m_plane->SetOrigin(surface.GetOrigin());
  m_plane->SetNormal(surface.GetW());
  return S_OK;
}

HRESULT RKMPolyMathSurfaceBVComputeVisitor::VisitConcrete(const RKMPolyMathCylinderSurface &surface)
{
  // A cylinder surface fills only a bounding cylinder; every other request gets S_FALSE.
  if (!m_cylinder)
    return S_FALSE;
  // Set keeps the caller's limit for a limit ≤ 0; the surface is endless, so the cylinder is rebuilt.
  *m_cylinder = RKMPolyBoundingCylinder(surface.GetOrigin(), surface.GetW(), surface.GetRadius(), -1.0);
  return S_OK;
}
