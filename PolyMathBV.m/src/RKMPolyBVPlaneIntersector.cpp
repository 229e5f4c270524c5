/*
 * Decides whether a bounding volume, optionally placed by a transformation, meets a plane within a
 * tolerance. The constructor stores the inputs and calls volume.Accept, which dispatches to the
 * VisitConcrete overload for the volume's concrete type, and that overload writes m_result. Boxes
 * are turned into placed corners, and the test checks that the corners reach both sides of the
 * plane. Spheres, slabs and cylinders are placed first and then compared by distance or direction.
 * All tests except the slab one widen the comparison by a rounding slack, so borderline cases
 * count as touching.
 */
#include "RKMPolyBVPlaneIntersector.h"

#include "RKMPolyAABB.h"
#include "RKMPolyBVOperations.h"
#include "RKMPolyBVPlacedCorners.h"
#include "RKMPolyBoundingCylinder.h"
#include "RKMPolyBoundingPlane.h"
#include "RKMPolyBoundingSphere.h"
#include "RKMPolyOBB.h"

#include "RKMMathPlane.h"
#include "RKMMathTransformation.h"

#include <cfloat>
#include <cmath>

namespace
{
double Norm1(const RKMMathPoint &p) { return std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z); }

// Bound on the rounding of n·(x − o) for |x|₁ ≤ size and a unit n.
double SideSlack(double size, const RKMMathPoint &o) { return 8 * DBL_EPSILON * (size + Norm1(o)); }

// Whether the corners' hull, grown by the tolerance, reaches both sides of the plane (or touches it).
unsigned char Straddles(const RKMPolyBVPlacedCorners &corners, const RKMMathPlane &plane, double tolerance)
{
  const RKMMathVector n = plane.GetNormal();
  const RKMMathPoint &o = plane.GetOrigin();
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const RKMMathPoint &x : corners.corner)
  {
    const double s = n * (x - o);
    lo = std::fmin(lo, s);
    hi = std::fmax(hi, s);
  }
  // The slack covers the rounding of each signed distance plus twice the corners' error. With zero
  // slack, distances from −1 to 3 straddle the plane, but distances from 2 to 3 with tolerance 0.5
  // do not, since 2 − 0.5 exceeds 0.
  const double slack = SideSlack(corners.size, o) + 2 * corners.error;
  return lo - tolerance <= slack && hi + tolerance >= -slack;
}
}

RKMPolyBVPlaneIntersector::RKMPolyBVPlaneIntersector(const RKMPolyBoundingVolume &volume, const RKMMathPlane &plane,
                                                     double tolerance, const RKMMathTransformation *placement)
    : m_volume(&volume), m_plane(&plane), m_tolerance(tolerance), m_placement(placement)
{
  volume.Accept(*this);
}

HRESULT RKMPolyBVPlaneIntersector::VisitConcrete(const RKMPolyAABB &bv)
{
  RKMPolyBVPlacedCorners corners;
  // Set fails on an empty or undefined box, and the && then skips Straddles and leaves the result
  // false.
  m_result = corners.Set(bv, m_placement) && Straddles(corners, *m_plane, m_tolerance);
  return S_OK;
}

HRESULT RKMPolyBVPlaneIntersector::VisitConcrete(const RKMPolyOBB &bv)
{
  RKMPolyBVPlacedCorners corners;
  m_result = corners.Set(bv, m_placement) && Straddles(corners, *m_plane, m_tolerance);
  return S_OK;
}

HRESULT RKMPolyBVPlaneIntersector::VisitConcrete(const RKMPolyBoundingSphere &bv)
{
  RKMPolyBoundingSphere s(bv);
  if (m_placement)
    RKMPolyBVOperations::Transform(s, *m_placement);
  const RKMMathPoint &c = s.GetCenter();
  m_result = m_plane->DistanceTo(c) <= s.GetRadius() + m_tolerance + SideSlack(Norm1(c), m_plane->GetOrigin());
  return S_OK;
}

HRESULT RKMPolyBVPlaneIntersector::VisitConcrete(const RKMPolyBoundingPlane &bv)
{
  RKMPolyBoundingPlane slab = m_placement ? *m_placement * bv : bv;
  slab.Inflate(m_tolerance);
  const RKMMathVector c = slab.GetNormal() ^ m_plane->GetNormal();
  // Planes whose normals are not nearly parallel always cross. For near-parallel ones, the
  // inflated slab must hold the plane's origin, which means a distance of 0 or less.
  m_result = c.SquareNorm() >= 1e-6 || slab.DistanceTo(m_plane->GetOrigin()) <= 0.0;
  return S_OK;
}

HRESULT RKMPolyBVPlaneIntersector::VisitConcrete(const RKMPolyBoundingCylinder &bv)
{
  RKMPolyBoundingCylinder c(bv);
  if (m_placement)
    RKMPolyBVOperations::Transform(c, *m_placement);
  const RKMMathVector n = m_plane->GetNormal();
  const RKMMathPoint &o = m_plane->GetOrigin();
  // along grows as the cylinder's axis points more directly across the plane.
  const double along = std::fabs(n * c.GetDirection());
  const double slack = SideSlack(Norm1(c.GetCenter()), o);
  // With a limit of 0 or more, the axis reaches along·limit toward the plane on either side of the
  // centre, and the radius is added whole. A negative limit leaves the axis unbounded, so any axis
  // not nearly parallel to the plane crosses it, and otherwise the centre's distance decides.
  if (c.GetLimit() >= 0.0)
    m_result = std::fabs(n * (c.GetCenter() - o)) - along * c.GetLimit() - m_tolerance - c.GetRadius() <= slack;
  else
    m_result = along >= 1e-8 || m_plane->DistanceTo(c.GetCenter()) <= c.GetRadius() + m_tolerance + slack;
  return S_OK;
}
