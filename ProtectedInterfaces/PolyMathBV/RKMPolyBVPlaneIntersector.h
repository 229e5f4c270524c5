#pragma once

#include "RKMExport.h"
#include "RKMPolyBVConstVisitor.h"

class RKMMathPlane;
class RKMMathTransformation;

/// Whether a volume of any kind, placed by a transformation (null: none) and grown by a tolerance,
/// meets a plane. Answered when the constructor returns; near a touch the answer leans to true.
/// Empty boxes never meet the plane; a slab meets every plane it is not parallel to (|n × m|² ≥ 1e-6),
/// and an infinite cylinder every plane whose normal is not within 1e-8 of perpendicular to its axis.
class RKM_EXPORT RKMPolyBVPlaneIntersector : private RKMPolyBVConstVisitor
{
public:
  /// The inputs must outlive the constructor only.
  RKMPolyBVPlaneIntersector(const RKMPolyBoundingVolume &volume, const RKMMathPlane &plane, double tolerance,
                            const RKMMathTransformation *placement);
  RKMPolyBVPlaneIntersector(const RKMPolyBVPlaneIntersector &other) = default;
  unsigned char Intersect() const { return m_result; }

private:
  HRESULT VisitConcrete(const RKMPolyBoundingCylinder &bv) override;
  HRESULT VisitConcrete(const RKMPolyBoundingPlane &bv) override;
  HRESULT VisitConcrete(const RKMPolyOBB &bv) override;
  HRESULT VisitConcrete(const RKMPolyAABB &bv) override;
  HRESULT VisitConcrete(const RKMPolyBoundingSphere &bv) override;

  const RKMPolyBoundingVolume *m_volume;
  const RKMMathPlane *m_plane;
  double m_tolerance;
  const RKMMathTransformation *m_placement;
  unsigned char m_result = 0;
};
