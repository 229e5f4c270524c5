#pragma once

#include "RKMExport.h"
#include "RKMPolyBVConstVisitor.h"

class RKMMathPoint;
class RKMMathTransformation;

/// Whether a volume, placed by a transformation (null: none) and grown by a tolerance, holds a point.
/// Answered when the constructor returns. A box is tested in its own frame (the point mapped back by
/// the inverse placement; a placement that cannot be inverted answers true). Every oriented box answers
/// true, every cylinder false.
class RKM_EXPORT RKMPolyBVPointIntersector : private RKMPolyBVConstVisitor
{
public:
  /// The inputs must outlive the constructor only.
  RKMPolyBVPointIntersector(const RKMPolyBoundingVolume &volume, const RKMMathPoint &point, double tolerance,
                            const RKMMathTransformation *placement);
  RKMPolyBVPointIntersector(const RKMPolyBVPointIntersector &other) = default;
  unsigned char Intersect() const { return m_result; }

private:
  HRESULT VisitConcrete(const RKMPolyBoundingCylinder &bv) override;
  HRESULT VisitConcrete(const RKMPolyBoundingPlane &bv) override;
  HRESULT VisitConcrete(const RKMPolyOBB &bv) override;
  HRESULT VisitConcrete(const RKMPolyAABB &bv) override;
  HRESULT VisitConcrete(const RKMPolyBoundingSphere &bv) override;

  const RKMPolyBoundingVolume *m_volume;
  const RKMMathPoint *m_point;
  double m_tolerance;
  const RKMMathTransformation *m_placement;
  unsigned char m_result = 0;
};
