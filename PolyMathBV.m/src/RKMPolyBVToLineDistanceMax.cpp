/*
 * Bounds from above the squared distance from a line to the farthest point of a bounding volume,
 * by visiting it. GetMaxSquareDistance resets the result, keeps the line for the visit and copies
 * the result out only on success. Boxes take their farthest corner and spheres the centre's
 * distance plus radius, each grown for rounding; planes and cylinders fail.
 */
#include "RKMPolyBVToLineDistanceMax.h"

#include "RKMPolyAABB.h"
#include "RKMPolyBVPlacedCorners.h"
#include "RKMPolyBoundingSphere.h"
#include "RKMPolyOBB.h"

#include "RKMMathLine.h"

#include <cfloat>
#include <cmath>

namespace
{
// The largest squared distance from the line to the corners, grown so that neither the rounding of the
// corners nor that of the distance makes it short.
double CornersMax(const RKMMathLine &line, const RKMPolyBVPlacedCorners &corners)
{
  // fmax drops a NaN distance, so the largest starts and may stay at zero.
  double largest = 0.0;
  for (const RKMMathPoint &p : corners.corner)
    largest = std::fmax(largest, line.SquareDistanceTo(p));
  const RKMMathPoint &o = line.GetOrigin();
  // The padding terms are distances, so they are added to the root before squaring again.
  const double reach = std::sqrt(largest) + corners.error +
                       16 * DBL_EPSILON * (corners.size + std::fabs(o.x) + std::fabs(o.y) + std::fabs(o.z));
  // The last factor covers the rounding of the product itself.
  return reach * reach * (1 + 8 * DBL_EPSILON);
}
}

HRESULT RKMPolyBVToLineDistanceMax::GetMaxSquareDistance(const RKMPolyBoundingVolume &volume,
                                                         const RKMMathLine &line, double &squareDistance)
{
  // Reset so a visit that ends early leaves no value from an earlier call; the caller's output
  // changes only on success.
  m_squareDistance = 0.0;
  m_line = &line;
  const HRESULT hr = Visit(volume);
  if (SUCCEEDED(hr))
    squareDistance = m_squareDistance;
  return hr;
}

HRESULT RKMPolyBVToLineDistanceMax::VisitConcrete(const RKMPolyAABB &bv)
{
  RKMPolyBVPlacedCorners corners;
  // No placement is applied: the corners stay in the volume's own coordinates.
  if (!m_line || !corners.Set(bv, nullptr))
    return E_FAIL;
  m_squareDistance = CornersMax(*m_line, corners);
  return S_OK;
}

HRESULT RKMPolyBVToLineDistanceMax::VisitConcrete(const RKMPolyOBB &bv)
{
  RKMPolyBVPlacedCorners corners;
  if (!m_line || !corners.Set(bv, nullptr))
    return E_FAIL;
  m_squareDistance = CornersMax(*m_line, corners);
  return S_OK;
}

HRESULT RKMPolyBVToLineDistanceMax::VisitConcrete(const RKMPolyBoundingSphere &bv)
{
  if (!m_line || !(bv.GetRadius() >= 0.0))
    return E_FAIL;
  const RKMMathPoint &c = bv.GetCenter();
  const RKMMathPoint &o = m_line->GetOrigin();
  // Example: radius 1 and a centre at distance 3 give a reach just over 4, a square just over 16.
  const double reach = bv.GetRadius() + m_line->DistanceTo(c) +
                       16 * DBL_EPSILON * (std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z) + std::fabs(o.x) +
                                           std::fabs(o.y) + std::fabs(o.z));
  m_squareDistance = reach * reach * (1 + 8 * DBL_EPSILON);
  return S_OK;
}

HRESULT RKMPolyBVToLineDistanceMax::VisitConcrete(const RKMPolyBoundingPlane &) { return E_FAIL; }

HRESULT RKMPolyBVToLineDistanceMax::VisitConcrete(const RKMPolyBoundingCylinder &) { return E_FAIL; }
