#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMPolyMathGeoDistanceUtil.h"
#include "RKMPolyMathGeoUtil.h"
#include "RKMTolerance.h"

#include <cmath>

namespace
{
// Where the contact test keeps its edge vectors, normals and plane distances: the caller's stack for the
// plain test, the accelerator for the fast one.
struct Scratch
{
  RKMMathVector *edges;   // 6: t1's ab, bc, ca, then t2's
  RKMMathVector *normals; // 2
  double *side;           // 6: t2's vertices against t1's plane, then t1's against t2's
};

// What the plane of one triangle says about the other.
struct PlaneVerdict
{
  bool usable = false;   // the plane exists (its normal is longer than the threshold)
  bool apart = false;    // the other triangle lies strictly on one side, farther than the range
  bool oneSide = false;  // the other triangle lies on one side, touching allowed
  bool crosses = false;  // the other triangle has vertices strictly on both sides
  int nearest = 0;       // the other's vertex nearest the plane
  double nearestSq = 0;  // its squared distance to the plane
};

// The plane of t (normal n = (b − a) × (c − a)) against the vertices of u. Only signs and squares of the
// unnormalised distances s = n·(v − a) are needed, so no square root is taken.
PlaneVerdict TestPlane(const RKMMathPoint *t, const RKMMathVector &n, const RKMMathPoint *u, double maxSq,
                       double skip2, double *s)
{
  PlaneVerdict v;
  const double nn = n * n;
  if (!(nn > skip2))
    return v;
  v.usable = true;
  int below = 0, above = 0;
  for (int i = 0; i < 3; ++i)
  {
    s[i] = n * (u[i] - t[0]);
    below += s[i] < 0.0;
    above += s[i] > 0.0;
    if (std::fabs(s[i]) < std::fabs(s[v.nearest]))
      v.nearest = i;
  }
  v.nearestSq = s[v.nearest] * s[v.nearest] / nn;
  v.oneSide = below == 0 || above == 0;
  v.crosses = below > 0 && above > 0;
  // Every point of u is at least as far from the plane as its nearest vertex when u lies on one side.
  v.apart = (below == 3 || above == 3) && v.nearestSq > maxSq;
  return v;
}

// Whether x, in the plane of t (normal n), lies in the closed triangle; rounding may answer no for a
// point on an edge, and the callers then fall back on the full distance search.
bool Inside(const RKMMathPoint *t, const RKMMathVector &n, const RKMMathPoint &x)
{
  for (int i = 0; i < 3; ++i)
    if (((t[(i + 1) % 3] - t[i]) ^ (x - t[i])) * n < 0.0)
      return false;
  return true;
}

// Where the edges of t cross triangle u (normal n, the distances of t's vertices to its plane in s),
// appended to found (at most two distinct points kept).
void EdgeCrossings(const RKMMathPoint *t, const double *s, const RKMMathPoint *u, const RKMMathVector &n,
                   double tolDet, double same2, RKMMathPoint *found, int &count)
{
  for (int i = 0; i < 3 && count < 2; ++i)
  {
    const int j = (i + 1) % 3;
    if (!((s[i] <= 0.0 && s[j] >= 0.0) || (s[i] >= 0.0 && s[j] <= 0.0)))
      continue;
    const double det = s[i] - s[j];
    if (!(std::fabs(det) > tolDet))
      continue;
    const RKMMathPoint x = t[i] + (t[j] - t[i]) * (s[i] / det);
    if (!Inside(u, n, x))
      continue;
    // An end found from both triangles (an edge through an edge) counts once.
    if (count == 1 && (x - found[0]).SquareNorm() <= same2)
      continue;
    found[count++] = x;
  }
}

// The staged test shared by the plain and the fast forms: plane separations, a vertex over a face, the
// crossing, then the full distance search.
unsigned char Contact(const RKMMathPoint *t1, const RKMMathPoint *t2, double maxSq, double &d2, RKMMathPoint &p1,
                      RKMMathPoint &p2, bool crossing, double length, double tolDet, const Scratch &w)
{
  if (!t1 || !t2)
    return 0;
  for (int i = 0; i < 3; ++i)
  {
    w.edges[i] = t1[(i + 1) % 3] - t1[i];
    w.edges[3 + i] = t2[(i + 1) % 3] - t2[i];
  }
  w.normals[0] = w.edges[0] ^ (t1[2] - t1[0]);
  w.normals[1] = w.edges[3] ^ (t2[2] - t2[0]);
  const double skip2 = length * length;
  const PlaneVerdict by1 = TestPlane(t1, w.normals[0], t2, maxSq, skip2, w.side);
  if (by1.apart)
    return 0;
  const PlaneVerdict by2 = TestPlane(t2, w.normals[1], t1, maxSq, skip2, w.side + 3);
  if (by2.apart)
    return 0;

  // A vertex over a face: the exit holds only when the other triangle lies on one side of the plane, where
  // its nearest vertex is nearest of all its points.
  const PlaneVerdict *verdicts[2] = {&by1, &by2};
  const RKMMathPoint *faces[2] = {t1, t2}, *others[2] = {t2, t1};
  for (int k = 0; k < 2; ++k)
  {
    const PlaneVerdict &v = *verdicts[k];
    if (!v.usable || !v.oneSide || v.nearestSq > maxSq)
      continue;
    const RKMMathVector &n = w.normals[k];
    const RKMMathPoint &vertex = others[k][v.nearest];
    const RKMMathPoint foot = vertex - n * (w.side[3 * k + v.nearest] / (n * n));
    if (!Inside(faces[k], n, foot))
      continue;
    d2 = v.nearestSq;
    p1 = k == 0 ? foot : vertex;
    p2 = k == 0 ? vertex : foot;
    return 1;
  }

  if (crossing && by1.crosses && by2.crosses)
  {
    RKMMathPoint ends[2];
    int count = 0;
    EdgeCrossings(t1, w.side + 3, t2, w.normals[1], tolDet, skip2, ends, count);
    EdgeCrossings(t2, w.side, t1, w.normals[0], tolDet, skip2, ends, count);
    if (count == 2)
    {
      d2 = 0.0;
      p1 = ends[0];
      p2 = ends[1];
      return 1;
    }
  }

  RKMPolyMathGeoDistanceUtil::SqDistanceMin_TriangleTriangle(t1, t2, d2, p1, p2, skip2, tolDet);
  return d2 <= maxSq;
}
} // namespace

RKMPolyMathGeoUtil::FastTriangleContactAccelerator::FastTriangleContactAccelerator(const RKMTolerance &tolerance)
    : m_scratch{}, m_reserved{0.0, 0.0}
{
  const RKMTolerance &usable = FAILED(RKMToleranceError(tolerance)) ? RKMGetDefaultTolerance() : tolerance;
  m_epsilon = usable.GetSmallLength();
  m_epsilon2 = m_epsilon * m_epsilon;
  m_tolDet = m_epsilon2 * m_epsilon;
}

unsigned char RKMPolyMathGeoUtil::FastTriangleContactAccelerator::FastTestPlaneContact(const RKMMathPoint *t1,
                                                                                       const RKMMathPoint *t2,
                                                                                       double maxSq, double &d2,
                                                                                       RKMMathPoint &p1,
                                                                                       RKMMathPoint &p2)
{
  const Scratch w{m_edges, m_normals, m_scratch};
  return Contact(t1, t2, maxSq, d2, p1, p2, false, m_epsilon, m_tolDet, w);
}

unsigned char RKMPolyMathGeoUtil::TriangleToTriangleContact(const RKMMathPoint *t1, const RKMMathPoint *t2,
                                                            double maxSq, double &d2, RKMMathPoint &p1,
                                                            RKMMathPoint &p2, unsigned char crossing, double tol)
{
  RKMMathVector edges[6], normals[2];
  double side[6];
  const Scratch w{edges, normals, side};
  return Contact(t1, t2, maxSq, d2, p1, p2, crossing != 0, tol, tol * tol * tol, w);
}

unsigned char RKMPolyMathGeoUtil::FastTriangleToTriangleContact(const RKMMathPoint *t1, const RKMMathPoint *t2,
                                                                double maxSq, double &d2, RKMMathPoint &p1,
                                                                RKMMathPoint &p2,
                                                                FastTriangleContactAccelerator &accelerator)
{
  return accelerator.FastTestPlaneContact(t1, t2, maxSq, d2, p1, p2);
}
