/*
 * Small vector helpers built around triangle normals. The double version reports degenerate or
 * non-finite input with E_FAIL and a zero normal. The float version turns the normal toward a
 * reference and zeroes tiny coordinates before normalising. Coordinate tolerance, determinant sign
 * and ratio comparison complete the set.
 */
#include "RKMPolyMathBasicTools.h"

#include <cmath>

#include "RKMMath3x3Matrix.h"
#include "RKMMathPoint.h"
#include "RKMMathTransformation.h"
#include "RKMMathVector.h"

HRESULT RKMPolyMathBasicTools::ComputeTriangleNormal(const RKMMathPoint &a, const RKMMathPoint &b,
                                                     const RKMMathPoint &c, RKMMathVector &normal)
{
  RKMMathVector n = (b - a) ^ (c - a);
  // A NaN fails every comparison and so would pass "|n|² < 1e-15" as non-degenerate; a non-finite
  // product has no direction either. |n|² may overflow for a finite n: Normalize scales first.
  const bool finite = std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z);
  if (!finite || n.SquareNorm() < 1e-15 || FAILED(n.Normalize()))
  {
    normal = RKMMathVector(0.0, 0.0, 0.0);
    return E_FAIL;
  }
  normal = n;
  return S_OK;
}

void RKMPolyMathBasicTools::ComputeTriangleNormal(const float *a, const float *b, const float *c,
                                                  const float *reference, float *normal)
{
  if (!a || !b || !c || !normal)
    return;
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  // The normal is flipped so that its dot product with reference is not negative; with no
  // reference it follows the winding a, b, c.
  if (reference && n[0] * reference[0] + n[1] * reference[1] + n[2] * reference[2] < 0.0f)
  {
    n[0] = -n[0];
    n[1] = -n[1];
    n[2] = -n[2];
  }
  // A cross product that becomes all zero stays zero, because VectorNormalize leaves a zero length
  // unchanged.
  VectorApplyCoordTol(n, 1e-15);
  VectorNormalize(n);
  normal[0] = n[0];
  normal[1] = n[1];
  normal[2] = n[2];
}

void RKMPolyMathBasicTools::ApplyToleranceToCoordinates(RKMMathVector &v, double tol)
{
  // A tolerance of exactly 0 means 1e-15; a coordinate equal to t is kept here, unlike in
  // VectorApplyCoordTol.
  const double t = tol == 0.0 ? 1e-15 : tol;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(v[i]) < t)
      v[i] = 0.0;
}

void RKMPolyMathBasicTools::VectorApplyCoordTol(float *v, double tol)
{
  if (!v)
    return;
  const double t = tol == 0.0 ? 1e-15 : tol;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(static_cast<double>(v[i])) <= t)
      v[i] = 0.0f;
}

void RKMPolyMathBasicTools::VectorNormalize(float *v)
{
  if (!v)
    return;
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0f)
    return;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
}

int RKMPolyMathBasicTools::GetSignOfDeterminant(const RKMMathTransformation &t)
{
  const double d = t.GetMatrix().Determinant();
  // A NaN determinant fails both tests and gives 0.
  return d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
}

bool RKMPolyMathBasicTools::TestSameFloatsFromRatio(double a, double b, double tol)
{
  // When a is 0, only b = 0 matches, and only for a tolerance that is not negative.
  if (a == 0.0)
    return b == 0.0 && tol >= 0.0;
  const double r = b / a;
  // A zero ratio (b = 0 while a ≠ 0) never matches, and a NaN from non-finite inputs is rejected.
  if (r == 0.0 || std::isnan(r))
    return false;
  // Only magnitudes are compared: a = 2 and b = −2 give r = −1, which passes any tol ≥ 0.
  return tol >= std::fabs(1.0 - std::fabs(r));
}
