#pragma once

#include "RKMPolyMathSurfaceConstVisitor.h"

class RKMPolyMathSurface;

/// Bounds of how far a PN triangle rises above and sinks below its flat triangle, along the flat
/// triangle's unit normal N (from (P2 − P1) × (P3 − P1)), from the control points alone: with hi the
/// heights (bi − P1)·N of the seven control points off the corners, the minimum bound is
/// (8/9)·min(0, min hi) and the maximum bound (8/9)·max(0, max hi). The factor is the largest total
/// weight the cubic's Bernstein basis gives those seven points together, reached at the centre.
class RKM_EXPORT RKMPolyMathSurfaceThicknessOper : public RKMPolyMathSurfaceConstVisitor
{
public:
  RKMPolyMathSurfaceThicknessOper() = default;
  RKMPolyMathSurfaceThicknessOper(const RKMPolyMathSurfaceThicknessOper &) = default;
  RKMPolyMathSurfaceThicknessOper &operator=(const RKMPolyMathSurfaceThicknessOper &) = default;
  ~RKMPolyMathSurfaceThicknessOper() override;

  /// Both bounds, first reset to 0: S_OK for a PN triangle; E_FAIL (bounds 0) for one whose corners
  /// give no normal (ComputeTriangleNormal fails: coincident or aligned corners) or whose heights are
  /// not finite, as its bulge cannot then be measured; E_NOTIMPL for every other kind of surface.
  HRESULT Run(const RKMPolyMathSurface &surface);
  /// At most 0; meaningful after S_OK only.
  double GetBoundToMinimumHeight() const { return m_minHeight; }
  /// At least 0; meaningful after S_OK only.
  double GetBoundToMaximumHeight() const { return m_maxHeight; }

  HRESULT VisitConcrete(const RKMPolyMathPNTriangleSurface &surface) override;
  using RKMPolyMathSurfaceConstVisitor::VisitConcrete;

private:
  double m_minHeight = 0.0;
  double m_maxHeight = 0.0;
};
