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

/// A descent on φ = ½|Q − S|², for the starts where the iteration above fails: its gradient is
/// −(F, G) and its Hessian −J, so near the focal sheet, where det J vanishes, Newton steps on (F, G)
/// are huge or head for a saddle while φ still has a well-defined downhill. Each step solves
/// (H + λI)·p = (F, G), H the symmetric part of −J and λ ≥ 0 the least shift that lifts H's smaller
/// eigenvalue to a thousandth of its larger one: p is then a descent direction whatever the
/// curvature, and the plain Newton step wherever H is positive definite and not ill-conditioned, so
/// the descent ends quadratically on a minimum. p is capped in length, then halved until φ drops by
/// an Armijo fraction; x moves only to such points, so its distance never grows.
///
/// eval and isNull are those of SafeNewton2D; dist2(x, d2) gives |Q − S(x)|², false when not
/// finite. Returns kConverged on a zero, kStalled when no step lowers φ or after 100 steps,
/// kNotFinite when a value at an accepted point is not finite; x holds the last accepted point.
template <class Eval, class Dist2, class Null>
int Descent2D(double *x, const Eval &eval, const Dist2 &dist2, const Null &isNull)
{
  double f = 0.0, g = 0.0, j[4], d2 = 0.0;
  if (!eval(x, f, g, j) || !dist2(x, d2))
    return kNotFinite;
  for (int steps = 0; steps < 100; ++steps)
  {
    if (isNull(f, g, j, x))
      return kConverged;
    const double a = -j[0], b = -0.5 * (j[1] + j[2]), c = -j[3];
    const double mean = 0.5 * (a + c), radius = std::hypot(0.5 * (a - c), b);
    const double low = mean - radius, high = mean + radius;
    const double scale = std::fmax(std::fabs(low), std::fabs(high)), floor = 1e-3 * scale;
    const double lambda = low < floor ? floor - low : 0.0;
    const double a2 = a + lambda, c2 = c + lambda, det = a2 * c2 - b * b;
    if (!(det > 0.0))
      return kStalled;
    double p[2] = {(c2 * f - b * g) / det, (a2 * g - b * f) / det};
    // A step that moves S by more than 2|Q − S| cannot come nearer; √scale stands for |∂S| per unit
    // of parameter. The cap keeps the weak direction's long steps from wrapping round a periodic
    // surface or running far down an extrapolated one.
    const double reach = 2.0 * std::sqrt(d2 / scale), length = std::hypot(p[0], p[1]);
    if (length > reach)
      p[0] *= reach / length, p[1] *= reach / length;
    // −∇φ·p, positive since H + λI is positive definite.
    const double slope = f * p[0] + g * p[1];
    bool lower = false;
    double t = 1.0;
    for (int tries = 0; tries < 40 && !lower; ++tries, t *= 0.5)
    {
      const double cand[2] = {x[0] + t * p[0], x[1] + t * p[1]};
      double e = 0.0;
      if (!dist2(cand, e) || !(e <= d2 - 2e-4 * t * slope) || (cand[0] == x[0] && cand[1] == x[1]))
        continue;
      x[0] = cand[0], x[1] = cand[1], d2 = e;
      lower = true;
    }
    if (!lower)
      return kStalled;
    if (!eval(x, f, g, j))
      return kNotFinite;
  }
  return isNull(f, g, j, x) ? kConverged : kStalled;
}
} // namespace rkmprojection
