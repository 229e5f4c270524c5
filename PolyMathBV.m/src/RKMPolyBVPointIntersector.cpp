/*
 * Decides whether a point lies in a bounding volume within a tolerance. The constructor calls
 * volume.Accept, which dispatches to the VisitConcrete overload for the volume's type, and that
 * overload writes m_result. For the axis-aligned box, the point is pulled back by the inverse
 * placement instead of the box being pushed forward, and the containment interval is widened by a
 * bound on the error of that pull-back. Spheres and slabs are placed and then tested directly
 * against the point.
 */
#include "RKMPolyBVPointIntersector.h"

#include "RKMPolyAABB.h"
#include "RKMPolyBVOperations.h"
#include "RKMPolyBoundingCylinder.h"
#include "RKMPolyBoundingPlane.h"
#include "RKMPolyBoundingSphere.h"
#include "RKMPolyOBB.h"

#include "RKMMathTransformation.h"

#include <cfloat>
#include <cmath>

RKMPolyBVPointIntersector::RKMPolyBVPointIntersector(const RKMPolyBoundingVolume &volume, const RKMMathPoint &point,
                                                     double tolerance, const RKMMathTransformation *placement)
    : m_volume(&volume), m_point(&point), m_tolerance(tolerance), m_placement(placement)
{
  volume.Accept(*this);
}

HRESULT RKMPolyBVPointIntersector::VisitConcrete(const RKMPolyAABB &bv)
{
  double lo[3], hi[3];
  // An empty box returns S_OK and leaves m_result as it was.
  if (FAILED(bv.GetBoxf().GetLimits(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2])))
    return S_OK;
  RKMMathPoint p = *m_point;
  double slack = 0.0;
  if (m_placement)
  {
    // A copy is inverted in place, so the placement itself stays intact for computing the residual
    // below.
    RKMMathTransformation inverse(*m_placement);
    if (FAILED(inverse.ComputeInverse()))
    {
      // A placement that flattens space cannot be undone: the point may be anywhere in the box.
      m_result = 1;
      return S_OK;
    }
    p = inverse * *m_point;
    // The computed preimage p misses the exact one by M⁻¹·r, r = T·p − point the residual (itself
    // computed to a few units of the magnitudes that enter it), and the row sums of the computed
    // inverse bound M⁻¹ (doubled for its own error).
    const RKMMath3x3Matrix &M = m_placement->GetMatrix();
    const RKMMathVector &t = m_placement->GetTranslation();
    const RKMMathVector r = *m_placement * p - *m_point;
    double largest = 0.0, rows = 0.0;
    for (int i = 0; i < 3; ++i)
    {
      const RKMMathVector row = inverse.GetMatrix().GetRow(i);
      rows = std::fmax(rows, std::fabs(row.x) + std::fabs(row.y) + std::fabs(row.z));
      for (int j = 0; j < 3; ++j)
        largest = std::fmax(largest, std::fabs(M(i, j)));
    }
    const double size = std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
    const double residual = std::fmax(std::fabs(r.x), std::fmax(std::fabs(r.y), std::fabs(r.z))) +
                            8 * DBL_EPSILON *
                                (largest * size + std::fabs(t.x) + std::fabs(t.y) + std::fabs(t.z) +
                                 std::fabs(m_point->x) + std::fabs(m_point->y) + std::fabs(m_point->z));
    // Each coordinate of the preimage can be off by at most rows·residual, which is doubled for
    // the inverse's own rounding, plus the rounding of p. If this bound overflows it gives no
    // usable test, so the point then counts as inside.
    slack = 2 * rows * residual + 8 * DBL_EPSILON * size;
    if (!std::isfinite(slack))
    {
      m_result = 1;
      return S_OK;
    }
  }
  // The point is inside when every coordinate of p falls in [lo − tolerance − slack, hi +
  // tolerance + slack]. For example, lo = 0, hi = 1, tolerance 0.1 and slack 0 accept p = 1.05 but
  // reject 1.2.
  m_result = 1;
  for (int i = 0; i < 3; ++i)
    m_result = m_result && lo[i] - m_tolerance - slack <= p[i] && p[i] <= hi[i] + m_tolerance + slack;
  return S_OK;
}

HRESULT RKMPolyBVPointIntersector::VisitConcrete(const RKMPolyBoundingSphere &bv)
{
  RKMPolyBoundingSphere s(bv);
  if (m_placement)
    RKMPolyBVOperations::Transform(s, *m_placement);
  m_result = s.GetRadius() + m_tolerance >= s.GetCenter().DistanceTo(*m_point);
  return S_OK;
}

HRESULT RKMPolyBVPointIntersector::VisitConcrete(const RKMPolyBoundingPlane &bv)
{
  RKMPolyBoundingPlane slab = m_placement ? *m_placement * bv : bv;
  // Inflating the slab by the tolerance first turns the tolerance test into exact containment, so
  // the point counts only at squared distance 0.
  slab.Inflate(m_tolerance);
  m_result = slab.SquareDistanceTo(*m_point) == 0.0;
  return S_OK;
}

HRESULT RKMPolyBVPointIntersector::VisitConcrete(const RKMPolyOBB &)
{
  m_result = 1;
  return S_OK;
}

HRESULT RKMPolyBVPointIntersector::VisitConcrete(const RKMPolyBoundingCylinder &) { return E_NOTIMPL; }
