/*
 * Finds the squared distance from p to segment a b, and where it is reached: at a (location 1, t =
 * 0), at b (location 2, t = 1) or inside (location 0, t the parameter). A foot within the
 * tolerance of an end snaps to it, and a segment shorter than the tolerance is flagged degenerate
 * and measured from a.
 */
#include "RKMPolyPointSegmentDistance.h"

#include "RKMMathPoint.h"

RKMPolyPointSegmentDistance::RKMPolyPointSegmentDistance(double tolerance) : m_squareTolerance(tolerance * tolerance) {}

HRESULT RKMPolyPointSegmentDistance::Run(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b,
                                         Result &result) const
{
  result.t = 0.0;
  result.squareDistance = -1.0;
  result.degenerate = 0;
  const RKMMathVector u = b - a;
  const double L = u * u;
  // A null segment is degenerate whatever the tolerance: t would be 0/0.
  if (m_squareTolerance > L || !(L > 0.0))
  {
    result.degenerate = 1;
    result.location = 1;
    result.squareDistance = (p - a).SquareNorm();
    return S_OK;
  }
  const double t = ((p - a) * u) / L, rho = m_squareTolerance / L;
  const bool within = t >= 0.0 && t <= 1.0;
  // t² < rho means the foot lies closer than the tolerance to a; both flags hold only when the
  // segment is shorter than twice the tolerance, and then the end nearer p wins, b on ties.
  bool nearA = t < 0.0 || (within && rho > t * t);
  bool nearB = t > 1.0 || (within && rho > (1.0 - t) * (1.0 - t));
  if (nearA && nearB)
  {
    if ((p - b).SquareNorm() > (p - a).SquareNorm())
      nearB = false;
    else
      nearA = false;
  }
  // Example: a = (0,0,0), b = (1,0,0), tolerance 0.1 and p = (0.05,1,0) give t² = 0.0025 < rho =
  // 0.01, so location 1 and squareDistance 1.0025.
  if (nearA)
  {
    result.location = 1;
    result.squareDistance = (p - a).SquareNorm();
  }
  else if (nearB)
  {
    result.location = 2;
    result.t = 1.0;
    result.squareDistance = (p - b).SquareNorm();
  }
  else
  {
    result.location = 0;
    result.t = t;
    result.squareDistance = (p - (a + u * t)).SquareNorm();
  }
  return S_OK;
}
