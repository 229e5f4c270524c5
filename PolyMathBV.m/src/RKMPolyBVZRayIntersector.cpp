/*
 * Tests whether a ray from a point parallel to z, up for a positive sense and down for a negative
 * one, meets a bounding volume grown by a tolerance. The constructor lets the volume call the
 * VisitConcrete for its kind, which sets m_result; only boxes are tested, other kinds report a hit
 * with E_NOTIMPL.
 */
#include "RKMPolyBVZRayIntersector.h"

#include "RKMPolyAABB.h"

#include "RKMMathPoint.h"

RKMPolyBVZRayIntersector::RKMPolyBVZRayIntersector(const RKMPolyBoundingVolume &volume, const RKMMathPoint &origin,
                                                   int sense, double tolerance)
    : m_volume(&volume), m_point(&origin), m_sense(sense), m_tolerance(tolerance)
{
  volume.Accept(*this);
}

HRESULT RKMPolyBVZRayIntersector::VisitConcrete(const RKMPolyAABB &bv)
{
  double x0, x1, y0, y1, z0, z1;
  // A zero sense or unreadable limits leave m_result as it was.
  if (m_sense == 0 || FAILED(bv.GetBoxf().GetLimits(x0, x1, y0, y1, z0, z1)))
    return S_OK;
  const RKMMathPoint &p = *m_point;
  const double tol = m_tolerance;
  const bool alongZ = m_sense < 0 ? p.z >= z0 - tol : p.z <= z1 + tol;
  m_result = alongZ && x0 - tol <= p.x && p.x <= x1 + tol && y0 - tol <= p.y && p.y <= y1 + tol;
  return S_OK;
}

HRESULT RKMPolyBVZRayIntersector::VisitConcrete(const RKMPolyOBB &)
{
  m_result = 1;
  return E_NOTIMPL;
}

HRESULT RKMPolyBVZRayIntersector::VisitConcrete(const RKMPolyBoundingSphere &)
{
  m_result = 1;
  return E_NOTIMPL;
}

HRESULT RKMPolyBVZRayIntersector::VisitConcrete(const RKMPolyBoundingPlane &)
{
  m_result = 1;
  return E_NOTIMPL;
}

HRESULT RKMPolyBVZRayIntersector::VisitConcrete(const RKMPolyBoundingCylinder &)
{
  m_result = 1;
  return E_NOTIMPL;
}
