#include "RKMPolyBVComputeTools.h"

#include "RKMPolyAABB.h"
#include "RKMPolyBVOperations.h"
#include "RKMPolyBoundingSphere.h"
#include "RKMPolyDebugStackTrace.h"
#include "RKMPolyOBB.h"

#include "RKMMath3x3SymMatrix.h"
#include "RKMMathBox.h"
#include "RKMMathOBBBase.h"
#include "RKMMathTransformation.h"

#include <cfloat>
#include <cmath>

namespace
{
using Iterator = RKMPolyBVComputeTools::VertexCoordIterator;

// Unit roundoff of a double.
constexpr double kUnit = DBL_EPSILON / 2;

double Norm1(const RKMMathVector &v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

// The current vertex; a coordinate that is not finite is a failed read.
inline HRESULT Read(Iterator &it, RKMMathPoint &p)
{
  const HRESULT hr = it.GetCoord(p);
  if (FAILED(hr))
    return hr;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
    return E_INVALIDARG;
  return hr;
}

inline RKMMathPoint Place(const RKMMathTransformation *T, const RKMMathPoint &p) { return T ? *T * p : p; }

// Completes a single axis A to a right-handed frame. B crosses A with a coordinate axis picked by A's
// signed components; when that axis is parallel to A (A = −x, −y or −z) the product vanishes, and the
// axis of A's smallest |component|, which never is, takes its place.
void CompleteFrame(const RKMMathVector &A, RKMMathVector e[3])
{
  static const RKMMathVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  RKMMathVector B = A.y > A.x && A.z > A.x ? A ^ X : A.z > A.y ? A ^ Y : A ^ Z;
  if (FAILED(B.Normalize()))
  {
    const double ax = std::fabs(A.x), ay = std::fabs(A.y), az = std::fabs(A.z);
    B = A ^ (ax <= ay && ax <= az ? X : ay <= az ? Y : Z);
    B.Normalize();
  }
  e[0] = A;
  e[1] = B;
  e[2] = A ^ B;
}

// The principal axes of the covariance, as a right-handed orthonormal frame.
void PrincipalAxes(const RKMMath3x3SymMatrix &covariance, RKMMathVector e[3])
{
  int count = 0;
  double values[3];
  unsigned char simple[3], accurate;
  // Input that is not finite gives the coordinate axes, which still make a valid box.
  covariance.EigenVectors(count, values, simple, e, accurate);
  if (count == 2)
  {
    // The simple eigenvector is kept and moved ahead of the plane of the double eigenvalue.
    for (int i = 0; i < 2; ++i)
      if (!simple[i])
      {
        e[i] = e[i + 1];
        simple[i + 1] = 0;
      }
    e[2] = e[0] ^ e[1];
  }
  else if (count == 1)
  {
    CompleteFrame(simple[0] ? e[0] : simple[1] ? e[1] : e[2], e);
  }
}
}

RKMPolyBVComputeTools::VertexCoordIterator::~VertexCoordIterator() = default;

HRESULT RKMPolyBVComputeTools::ComputeAABB(VertexCoordIterator &vertices, const RKMMathTransformation *T,
                                           RKMMathBox &box)
{
  vertices.Begin();
  if (vertices.IsDone())
    return E_INVALIDARG;
  RKMMathPoint p;
  HRESULT hr = Read(vertices, p);
  if (FAILED(hr))
    return hr;
  p = Place(T, p);
  double lo[3] = {p.x, p.y, p.z}, hi[3] = {p.x, p.y, p.z};
  for (vertices.Next(); !vertices.IsDone(); vertices.Next())
  {
    // The point of a failed read may never have been written: it stays out of the box.
    if (FAILED(hr = Read(vertices, p)))
      break;
    p = Place(T, p);
    for (int i = 0; i < 3; ++i)
    {
      if (p[i] < lo[i])
        lo[i] = p[i];
      if (p[i] > hi[i])
        hi[i] = p[i];
    }
  }
  box.SetExtremities(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
  return hr;
}

HRESULT RKMPolyBVComputeTools::ComputeAABB(VertexCoordIterator &vertices, const RKMMathTransformation *T,
                                           RKMPolyAABB &aabb)
{
  RKMMathBox box;
  const HRESULT hr = ComputeAABB(vertices, T, box);
  if (!box.IsEmpty())
    aabb.SetMathBox(box);
  return hr;
}

HRESULT RKMPolyBVComputeTools::ComputeOBB(VertexCoordIterator &vertices, const RKMMathTransformation *T,
                                          RKMMathOBBBase &obb, RKMMathBox *box)
{
  RKMPolyDebugStackTrace scope(
      R"(RKMPolyBVComputeTools::ComputeOBB [RezazizuviVaveverodiz\PolyMathBV.m\src\RKMPolyBVComputeTools:67])", 11);
  RKMMathPoint p;
  HRESULT hr = S_OK;
  vertices.Begin();
  if (vertices.IsDone())
    return E_INVALIDARG;
  if (FAILED(hr = Read(vertices, p)))
    return hr;
  // One walk for the count, the mean and the covariance: sums of d = p − p0, p0 the first vertex, and
  // of its products. Taken about a vertex of the cloud, the sums stay of the cloud's size and the
  // covariance Σd·dᵀ/n − m·mᵀ (m = Σd/n) loses no more than a digit or two to cancellation; the fit
  // only needs the directions roughly, containment comes from the projections.
  const RKMMathPoint p0 = p;
  double n = 1, s[3] = {0, 0, 0}, c[6] = {0, 0, 0, 0, 0, 0};
  for (vertices.Next(); !vertices.IsDone(); vertices.Next())
  {
    if (FAILED(hr = Read(vertices, p)))
      return hr;
    const double dx = p.x - p0.x, dy = p.y - p0.y, dz = p.z - p0.z;
    s[0] += dx, s[1] += dy, s[2] += dz;
    c[0] += dx * dx, c[1] += dx * dy, c[2] += dy * dy, c[3] += dx * dz, c[4] += dy * dz, c[5] += dz * dz;
    ++n;
  }
  if (n == 1)
  {
    RKMMathBox single;
    single.AddInside(Place(T, p0));
    obb = RKMMathOBBBase(single);
    if (box)
      *box = single;
    return S_OK;
  }
  const double inv = 1.0 / n, m[3] = {s[0] * inv, s[1] * inv, s[2] * inv};
  const int row[6] = {0, 0, 1, 0, 1, 2}, col[6] = {0, 1, 1, 2, 2, 2};
  for (int k = 0; k < 6; ++k)
    c[k] = c[k] * inv - m[row[k]] * m[col[k]];
  RKMMathVector e[3];
  PrincipalAxes(RKMMath3x3SymMatrix(c), e);

  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, largest = 0;
  double boxLo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, boxHi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (vertices.Begin(); !vertices.IsDone(); vertices.Next())
  {
    if (FAILED(hr = Read(vertices, p)))
      return hr;
    const double size = Norm1(p.AsVector());
    largest = size > largest ? size : largest;
    for (int j = 0; j < 3; ++j)
    {
      const double u = e[j] * p.AsVector();
      lo[j] = u < lo[j] ? u : lo[j];
      hi[j] = u > hi[j] ? u : hi[j];
    }
    if (box)
    {
      const RKMMathPoint q = Place(T, p);
      for (int i = 0; i < 3; ++i)
      {
        boxLo[i] = q[i] < boxLo[i] ? q[i] : boxLo[i];
        boxHi[i] = q[i] > boxHi[i] ? q[i] : boxHi[i];
      }
    }
  }
  if (lo[0] > hi[0])
    return E_INVALIDARG;

  double middle[3], half[3];
  for (int j = 0; j < 3; ++j)
  {
    half[j] = (hi[j] - lo[j]) * 0.5;
    middle[j] = lo[j] + half[j];
  }
  const RKMMathPoint center(RKMMathPoint(0, 0, 0) + e[0] * middle[0] + e[1] * middle[1] + e[2] * middle[2]);
  // A vertex p lies within half_j of the centre along e_j once the half-sizes cover the rounding of the
  // projections e_j·p and of the centre (a few units of the largest |p|₁ and |middle|₁), and the part of
  // the other middles that e_j picks up because the axes are orthonormal only to rounding.
  const double middles = std::fabs(middle[0]) + std::fabs(middle[1]) + std::fabs(middle[2]);
  RKMMathVector halfSizes;
  for (int j = 0; j < 3; ++j)
  {
    double grow = 64 * kUnit * (largest + middles + Norm1(center.AsVector()));
    for (int k = 0; k < 3; ++k)
      grow += std::fabs(middle[k]) * (std::fabs(e[j] * e[k] - (j == k ? 1.0 : 0.0)) + 8 * kUnit);
    halfSizes[j] = half[j] + grow;
  }
  const RKMMathOBBBase fitted(e, halfSizes, center);
  obb = T ? *T * fitted : fitted;
  if (box)
    box->SetExtremities(boxLo[0], boxHi[0], boxLo[1], boxHi[1], boxLo[2], boxHi[2]);
  return S_OK;
}

HRESULT RKMPolyBVComputeTools::ComputeOBB(VertexCoordIterator &vertices, const RKMMathTransformation *T,
                                          RKMPolyOBB &obb, RKMPolyAABB *aabb)
{
  RKMMathOBBBase base;
  RKMMathBox box;
  const HRESULT hr = ComputeOBB(vertices, T, base, aabb ? &box : nullptr);
  if (FAILED(hr))
    return hr;
  obb.GetBase() = base;
  if (aabb)
    aabb->SetMathBox(box);
  return hr;
}

HRESULT RKMPolyBVComputeTools::ComputeSphere(VertexCoordIterator &vertices, const RKMMathTransformation *T,
                                             RKMPolyBoundingSphere &sphere)
{
  RKMMathBox box;
  const HRESULT hr = ComputeAABB(vertices, nullptr, box);
  if (!box.IsEmpty())
    ComputeSphereFromBox(box, sphere, T);
  return hr;
}

HRESULT RKMPolyBVComputeTools::ComputeSphereFromBox(const RKMMathBox &box, RKMPolyBoundingSphere &sphere,
                                                    const RKMMathTransformation *T)
{
  double x0, x1, y0, y1, z0, z1;
  if (FAILED(box.GetLimits(x0, x1, y0, y1, z0, z1)))
  {
    sphere.Set(RKMMathPoint(0, 0, 0), -1.0);
    return S_FALSE;
  }
  const RKMMathPoint center((x0 + x1) * 0.5, (y0 + y1) * 0.5, (z0 + z1) * 0.5);
  const double dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
  // The corners' distance from the rounded centre exceeds the rounded half-diagonal by a few units of
  // the sizes and of the centre's coordinates. A box of one point still gets a positive radius, since
  // a radius of 0 holds nothing.
  double radius = 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz) * (1 + 16 * kUnit) +
                  8 * kUnit * Norm1(center.AsVector());
  if (!(radius > 0.0))
    radius = DBL_MIN;
  sphere.Set(center, radius);
  if (T)
    RKMPolyBVOperations::Transform(sphere, *T);
  return S_OK;
}
