#pragma once

#include "RKMExport.h"
#include "RKMPolyBVConstVisitor.h"

class RKMMathPoint;

/// Whether the ray from a point along −z (sense < 0) or +z (sense > 0) meets a box grown by a tolerance.
/// Answered when the constructor returns. Only boxes are tested: every other kind answers true; sense 0
/// never meets anything.
class RKM_EXPORT RKMPolyBVZRayIntersector : private RKMPolyBVConstVisitor
{
public:
  /// The inputs must outlive the constructor only.
  RKMPolyBVZRayIntersector(const RKMPolyBoundingVolume &volume, const RKMMathPoint &origin, int sense,
                           double tolerance);
  RKMPolyBVZRayIntersector(const RKMPolyBVZRayIntersector &other) = default;
  unsigned char Intersect() const { return m_result; }

private:
  HRESULT VisitConcrete(const RKMPolyBoundingCylinder &bv) override;
  HRESULT VisitConcrete(const RKMPolyBoundingPlane &bv) override;
  HRESULT VisitConcrete(const RKMPolyOBB &bv) override;
  HRESULT VisitConcrete(const RKMPolyAABB &bv) override;
  HRESULT VisitConcrete(const RKMPolyBoundingSphere &bv) override;

  const RKMPolyBoundingVolume *m_volume;
  const RKMMathPoint *m_point;
  int m_sense;
  double m_tolerance;
  unsigned char m_result = 0;
};
