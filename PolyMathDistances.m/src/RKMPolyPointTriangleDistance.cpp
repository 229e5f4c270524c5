/*
 * Checks the inputs for NaN, then gets the squared distance, the parameters s and t and a location
 * from RKMPolyDistanceKernel::PointTriangle. The second Run calls the first and then snaps that
 * location to a vertex or edge when a barycentric weight is within the snap tolerance. It fills
 * Result with the snapped location and the weights (1 − s − t, s, t) of a, b and c.
 */
#include "RKMPolyPointTriangleDistance.h"

#include "RKMMathPoint.h"
#include "RKMPolyDistanceKernel.h"

#include <cmath>

namespace
{
// Only NaN is rejected; infinite coordinates pass.
bool IsNumber(const RKMMathPoint &p) { return !std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z); }
} // namespace

RKMPolyPointTriangleDistance::RKMPolyPointTriangleDistance(double snapTolerance, double flatTolerance)
    : m_snapTolerance(snapTolerance), m_flatTolerance(flatTolerance)
{
}

HRESULT RKMPolyPointTriangleDistance::Run(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b,
                                          const RKMMathPoint &c, double &s, double &t, double &d2,
                                          Result::Location &location) const
{
  if (!IsNumber(p) || !IsNumber(a) || !IsNumber(b) || !IsNumber(c))
    return E_FAIL;
  int raw;
  RKMMathPoint q;
  d2 = RKMPolyDistanceKernel::PointTriangle(p, a, b, c, m_flatTolerance, s, t, raw, q);
  location = static_cast<Result::Location>(raw);
  return S_OK;
}

HRESULT RKMPolyPointTriangleDistance::Run(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b,
                                          const RKMMathPoint &c, Result &result) const
{
  double s = 2.0, t = 2.0, d2 = -1.0;
  Result::Location raw = Result::NotComputed;
  const HRESULT hr = Run(p, a, b, c, s, t, d2, raw);
  if (FAILED(hr))
  {
    // On failure only the location is written; squareDistance and weights keep their previous
    // values.
    result.location = Result::NotComputed;
    return hr;
  }
  const double tau = m_snapTolerance;
  Result::Location location = raw;
  switch (raw)
  {
  // Here s weighs b and t weighs c. A small s puts the point on CA, a small t on AB and a small 1
  // − s − t on BC, and two small weights make a vertex. Example: tau = 0.01, s = 0.005 and t = 0.3
  // give EdgeCA.
  case Result::Interior:
    if (s < tau)
      location = t < tau ? Result::VertexA : (1.0 - t < tau ? Result::VertexC : Result::EdgeCA);
    else if (t < tau)
      location = 1.0 - s < tau ? Result::VertexB : Result::EdgeAB;
    else
      location = 1.0 - s - t < tau ? Result::EdgeBC : Result::Interior;
    break;
  case Result::EdgeAB:
    location = s < tau ? Result::VertexA : (1.0 - s < tau ? Result::VertexB : Result::EdgeAB);
    break;
  // On BC the weight of a is zero, so a small s leaves only c and a small t only b.
  case Result::EdgeBC:
    location = s < tau ? Result::VertexC : (t < tau ? Result::VertexB : Result::EdgeBC);
    break;
  case Result::EdgeCA:
    location = t < tau ? Result::VertexA : (1.0 - t < tau ? Result::VertexC : Result::EdgeCA);
    break;
  default:
    break;
  }
  result.squareDistance = d2;
  result.location = location;
  // The weights come straight from the kernel's s and t and are not moved by the snapping.
  result.weights[0] = 1.0 - s - t;
  result.weights[1] = s;
  result.weights[2] = t;
  return S_OK;
}
