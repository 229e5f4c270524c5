#pragma once

// The damped Newton iteration shared by the quad and the triangle projectors, on two equations
// (F, G) in two parameters x, with the Jacobian J = (∂F/∂x0, ∂F/∂x1, ∂G/∂x0, ∂G/∂x1).

#include <cmath>

namespace rkmprojection
{
/// The codes of RKMPolyMathCurveProjectOper::NewtonCode.
enum Newton2DCode
{
  kNullAtFlatSlope = 2,
  kConverged = 1,
  kStalled = 0,
  kFlatSlope = -1,
  kStoppedAtEnd = -2,
  kNotFinite = -3
};

/// One evaluated parameter pair.
struct Newton2DPoint
{
  double x[2];
  double f, g;
  double j[4];
  bool null;
  double Size() const { return std::fabs(f) + std::fabs(g); }
};

/// eval(x, f, g, j) → false when a value is not finite; isNull(f, g, j, x); cut(x, step, cutStep) →
/// true when x − step leaves the domain, cutStep then being the step that stays on it. Every "not
/// smaller" test is written !(a < b), so that a NaN counts as not smaller.
template <class Eval, class Null, class Cut>
int SafeNewton2D(double *x, double eta, const Eval &eval, const Null &isNull, const Cut &cut)
{
  Newton2DPoint cur;
  cur.x[0] = x[0];
  cur.x[1] = x[1];
  if (!eval(cur.x, cur.f, cur.g, cur.j))
    return kNotFinite;
  cur.null = isNull(cur.f, cur.g, cur.j, cur.x);
  // Accepted steps strictly lower |F| + |G|, so the current point is the best so far; the best is
  // kept apart all the same for the end treatment, which may take a point that is not lower.
  Newton2DPoint best = cur;
  double endX[2] = {0.0, 0.0};
  bool toEnd = false;
  for (int accepted = 0;;)
  {
    const double det = cur.j[0] * cur.j[3] - cur.j[1] * cur.j[2];
    if (!(std::fabs(det) >= eta))
    {
      if (cur.null)
      {
        x[0] = cur.x[0], x[1] = cur.x[1];
        return kNullAtFlatSlope;
      }
      if (best.null)
      {
        x[0] = best.x[0], x[1] = best.x[1];
        return kConverged;
      }
      x[0] = cur.x[0], x[1] = cur.x[1];
      return kFlatSlope;
    }
    double step[2] = {(cur.j[3] * cur.f - cur.j[1] * cur.g) / det, (cur.j[0] * cur.g - cur.j[2] * cur.f) / det};
    double cutStep[2];
    if (cut(cur.x, step, cutStep))
    {
      const double cut2 = cutStep[0] * cutStep[0] + cutStep[1] * cutStep[1];
      const double newton2 = step[0] * step[0] + step[1] * step[1];
      if (cut2 >= 2e-10 && cut2 < 0.25 * newton2)
      {
        endX[0] = cur.x[0] - cutStep[0];
        endX[1] = cur.x[1] - cutStep[1];
        toEnd = true;
        break;
      }
      step[0] = cutStep[0];
      step[1] = cutStep[1];
    }
    bool lower = false;
    for (int tries = 0; tries < 10 && !lower; ++tries)
    {
      Newton2DPoint cand;
      cand.x[0] = cur.x[0] - step[0];
      cand.x[1] = cur.x[1] - step[1];
      if (!eval(cand.x, cand.f, cand.g, cand.j))
        return kNotFinite;
      cand.null = isNull(cand.f, cand.g, cand.j, cand.x);
      if (cand.Size() < cur.Size())
      {
        cur = cand;
        lower = true;
      }
      else if (cand.null)
      {
        x[0] = cur.x[0], x[1] = cur.x[1];
        return kConverged;
      }
      step[0] *= 0.5;
      step[1] *= 0.5;
    }
    if (!lower)
    {
      const Newton2DPoint &end = best.null ? best : cur;
      x[0] = end.x[0], x[1] = end.x[1];
      return best.null ? kConverged : kStalled;
    }
    if (cur.Size() < best.Size())
      best = cur;
    if (++accepted >= 50)
    {
      const Newton2DPoint &end = best.null ? best : cur;
      x[0] = end.x[0], x[1] = end.x[1];
      return best.null ? kConverged : kStalled;
    }
  }
  // The end treatment: the Newton step would leave the domain by far more than it may move inside.
  if (toEnd)
  {
    if (best.null)
    {
      x[0] = best.x[0], x[1] = best.x[1];
      return kConverged;
    }
    Newton2DPoint end;
    end.x[0] = endX[0];
    end.x[1] = endX[1];
    if (!eval(end.x, end.f, end.g, end.j))
      return kNotFinite;
    end.null = isNull(end.f, end.g, end.j, end.x);
    if (end.Size() < cur.Size())
      cur = end;
  }
  x[0] = cur.x[0], x[1] = cur.x[1];
  return cur.null ? kConverged : kStoppedAtEnd;
}
} // namespace rkmprojection
