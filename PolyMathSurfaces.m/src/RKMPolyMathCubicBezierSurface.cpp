/*
 * A bicubic Bézier patch whose 16 control points sit in 48 doubles, with point (i, j) at offset
 * 3(4j + i) and i running along u. Points, both partial derivatives and the unit normal are
 * computed together by tensor-product Bernstein sums. The four sides are numbered around the
 * patch: 1 at v = 0, 2 at u = 1, 3 at v = 1 and 4 at u = 0. Side evaluations map a side parameter
 * to (u, v) through SideToUV, and GetBoundary copies the control points of one side into a new
 * cubic Bézier curve.
 */
#include "RKMPolyMathCubicBezierSurface.h"

#include "RKMPolyMathCubicBezierCurve.h"

#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMSysServices.h"

#include <algorithm>
#include <new>

namespace
{
// Bernstein weights of degree 3 at t and their derivatives.
void Bernstein(double t, double *w, double *dw)
{
  const double s = 1.0 - t;
  w[0] = s * s * s, w[1] = 3.0 * t * s * s, w[2] = 3.0 * t * t * s, w[3] = t * t * t;
  // dw[1] is the derivative of 3t·s², which is 3s² − 6ts = 3s(s − 2t); the other entries follow
  // the same way.
  dw[0] = -3.0 * s * s, dw[1] = 3.0 * s * (s - 2.0 * t), dw[2] = 3.0 * t * (2.0 * s - t), dw[3] = 3.0 * t * t;
}
} // namespace

RKMPolyMathCubicBezierSurface::RKMPolyMathCubicBezierSurface(const double *points)
{
  // Expects 48 doubles: 16 points of three coordinates each.
  std::copy(points, points + 48, m_points);
}

RKMPolyMathCubicBezierSurface::~RKMPolyMathCubicBezierSurface() = default;

void RKMPolyMathCubicBezierSurface::GetPoint(unsigned int index, RKMMathPoint &point) const
{
  if (index < 1 || index > 4)
    return;
  // Corners 1 to 4 are (0,0), (3,0), (3,3) and (0,3) in (i, j), the same order as the sides.
  const int i = index == 2 || index == 3 ? 3 : 0, j = index >= 3 ? 3 : 0;
  const double *p = m_points + 3 * (4 * j + i);
  point = RKMMathPoint(p[0], p[1], p[2]);
}

void RKMPolyMathCubicBezierSurface::EvalUpToFirstDeriv(double u, double v, RKMMathPoint &point, double *du,
                                                       double *dv) const
{
  double wu[4], dwu[4], wv[4], dwv[4];
  Bernstein(u, wu, dwu);
  Bernstein(v, wv, dwv);
  // For each coordinate, every row j is summed with the u weights, and with their derivatives for
  // du; those row sums are then combined with the v weights for the point and du, and with the v
  // derivatives for dv.
  for (int c = 0; c < 3; ++c)
  {
    double p = 0.0, pu = 0.0, pv = 0.0;
    for (int j = 0; j < 4; ++j)
    {
      double row = 0.0, rowU = 0.0;
      for (int i = 0; i < 4; ++i)
      {
        const double x = m_points[3 * (4 * j + i) + c];
        row += wu[i] * x;
        rowU += dwu[i] * x;
      }
      p += wv[j] * row;
      pu += wv[j] * rowU;
      pv += dwv[j] * row;
    }
    point[c] = p;
    du[c] = pu;
    dv[c] = pv;
  }
}

void RKMPolyMathCubicBezierSurface::Evaluate(double u, double v, RKMMathPoint &point) const
{
  double du[3], dv[3];
  EvalUpToFirstDeriv(u, v, point, du, dv);
}

void RKMPolyMathCubicBezierSurface::Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const
{
  double du[3], dv[3];
  EvalUpToFirstDeriv(u, v, point, du, dv);
  // The normal is du × dv scaled to unit length, so its orientation follows the order of u and v.
  normal = RKMMathVector(du[0], du[1], du[2]) ^ RKMMathVector(dv[0], dv[1], dv[2]);
  normal.Normalize();
}

void RKMPolyMathCubicBezierSurface::EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const
{
  RKMMathPoint point;
  EvalUpToFirstDeriv(u, v, point, du, dv);
}

// Sides 1 and 2 run with increasing u or v, and sides 3 and 4 run backwards; for example, side 3
// with t = 0.25 gives (0.75, 1). Any other side returns false and leaves u and v unset.
bool RKMPolyMathCubicBezierSurface::SideToUV(int side, double t, double &u, double &v)
{
  switch (side)
  {
  case 1: u = t, v = 0.0; return true;
  case 2: u = 1.0, v = t; return true;
  case 3: u = 1.0 - t, v = 1.0; return true;
  case 4: u = 0.0, v = 1.0 - t; return true;
  default: return false;
  }
}

void RKMPolyMathCubicBezierSurface::EvaluateAlongSide(int side, double t, RKMMathPoint &point) const
{
  double u, v;
  if (SideToUV(side, t, u, v))
    Evaluate(u, v, point);
}

void RKMPolyMathCubicBezierSurface::EvaluateAlongSide(int side, double t, RKMMathPoint &point,
                                                      RKMMathVector &normal) const
{
  double u, v;
  if (SideToUV(side, t, u, v))
    Evaluate(u, v, point, normal);
}

void RKMPolyMathCubicBezierSurface::EvaluateDerivativeAlongSide(int side, double t, double *d) const
{
  double u, v;
  if (!SideToUV(side, t, u, v))
    return;
  double du[3], dv[3];
  EvaluatePartialDerivatives(u, v, du, dv);
  // Odd sides run along u and even sides along v. Sides 3 and 4 decrease their parameter as t
  // grows, so the sign flips; on side 4, for example, v = 1 − t gives dv/dt = −1.
  const double *along = side % 2 == 1 ? du : dv;
  const double sign = side <= 2 ? 1.0 : -1.0;
  for (int c = 0; c < 3; ++c)
    d[c] = sign * along[c];
}

RKMPolyMathCubicBezierCurve *RKMPolyMathCubicBezierSurface::GetBoundary(int side) const
{
  if (side < 1 || side > 4)
    return nullptr;
  const bool alongU = side % 2 == 1;
  RKMMathPoint points[4];
  for (int k = 0; k < 4; ++k)
  {
    // The points are taken with k increasing, so on every side the curve runs in increasing u or
    // v.
    const int i = alongU ? k : (side == 2 ? 3 : 0), j = alongU ? (side == 3 ? 3 : 0) : k;
    const double *p = m_points + 3 * (4 * j + i);
    points[k] = RKMMathPoint(p[0], p[1], p[2]);
  }
  // The caller owns the returned curve; running out of memory is fatal through RKMQNVnull.
  auto *curve = new (std::nothrow) RKMPolyMathCubicBezierCurve(points);
  if (!curve)
    RKMQNVnull();
  return curve;
}
