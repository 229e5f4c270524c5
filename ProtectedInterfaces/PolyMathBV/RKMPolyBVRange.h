#pragma once

#include "RKMExport.h"
#include "RKMPolyBVConstVisitor.h"

class RKMMathTransformation;

/// One interval covering every coordinate (x, y and z alike) of a volume placed by a transformation
/// (null: none), computed by the constructor and rounded outward. An empty volume leaves the interval
/// empty (min +RKMMathInfinite, max −RKMMathInfinite); a slab or an infinite cylinder makes it
/// (−RKMMathInfinite, +RKMMathInfinite).
class RKM_EXPORT RKMPolyBVRange : private RKMPolyBVConstVisitor
{
public:
  /// The inputs must outlive the constructor only.
  RKMPolyBVRange(const RKMPolyBoundingVolume &volume, const RKMMathTransformation *placement);
  RKMPolyBVRange(const RKMPolyBVRange &other) = default;
  double MinLimit() const { return m_minLimit; }
  double MaxLimit() const { return m_maxLimit; }

private:
  HRESULT VisitConcrete(const RKMPolyBoundingCylinder &bv) override;
  HRESULT VisitConcrete(const RKMPolyBoundingPlane &bv) override;
  HRESULT VisitConcrete(const RKMPolyOBB &bv) override;
  HRESULT VisitConcrete(const RKMPolyAABB &bv) override;
  HRESULT VisitConcrete(const RKMPolyBoundingSphere &bv) override;
  /// Widens the interval to hold [lo, hi].
  void Widen(double lo, double hi);
  void Everything();

  const RKMPolyBoundingVolume *m_volume;
  const RKMMathTransformation *m_placement;
  double m_minLimit;
  double m_maxLimit;
};
