#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathPoint;

/// Distance from a point to a triangle, with the closest point's feature and barycentric weights. The
/// first tolerance snaps the feature (a weight below it counts as 0); the second is the relative size
/// under which the triangle counts as without area and is measured through its edges.
class RKM_EXPORT RKMPolyPointTriangleDistance
{
public:
  struct Result
  {
    enum Location
    {
      Interior = 0,
      EdgeAB = 1,
      EdgeBC = 2,
      EdgeCA = 3,
      VertexA = 4,
      VertexB = 5,
      VertexC = 6,
      NotComputed = 7
    };

    double squareDistance = -1.0;
    Location location = NotComputed;
    /// Barycentric weights of the closest point for a, b and c; they sum to 1.
    double weights[3] = {1.0, 0.0, 0.0};
  };

  RKMPolyPointTriangleDistance(double snapTolerance, double flatTolerance);

  /// S_OK, or E_FAIL with location NotComputed when a coordinate is not a number.
  HRESULT Run(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
              Result &result) const;

protected:
  /// The closest point a + s·(b − a) + t·(c − a) and its raw location (edges and vertices only where
  /// the region method puts it).
  HRESULT Run(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c, double &s,
              double &t, double &d2, Result::Location &location) const;

private:
  double m_snapTolerance;
  double m_flatTolerance;
};
