#pragma once

#include "RKMExport.h"
#include "RKMPolyBVConstVisitor.h"

class RKMMathLine;

/// The largest squared distance from a line to the points of a volume, never understated.
class RKM_EXPORT RKMPolyBVToLineDistanceMax : public RKMPolyBVConstVisitor
{
public:
  RKMPolyBVToLineDistanceMax() = default;
  RKMPolyBVToLineDistanceMax(const RKMPolyBVToLineDistanceMax &other) = default;
  RKMPolyBVToLineDistanceMax &operator=(const RKMPolyBVToLineDistanceMax &other) = default;

  /// S_OK with the distance in squareDistance. E_FAIL, output untouched, for a slab, a cylinder, an
  /// empty box or sphere. The line is kept by address after the call (it may dangle).
  HRESULT GetMaxSquareDistance(const RKMPolyBoundingVolume &volume, const RKMMathLine &line,
                               double &squareDistance);

  /// The visits work on the line given to GetMaxSquareDistance (E_FAIL with none).
  HRESULT VisitConcrete(const RKMPolyBoundingCylinder &bv) override;
  HRESULT VisitConcrete(const RKMPolyBoundingPlane &bv) override;
  HRESULT VisitConcrete(const RKMPolyOBB &bv) override;
  HRESULT VisitConcrete(const RKMPolyAABB &bv) override;
  HRESULT VisitConcrete(const RKMPolyBoundingSphere &bv) override;

private:
  const RKMMathLine *m_line = nullptr;
  double m_squareDistance = 0.0;
};
