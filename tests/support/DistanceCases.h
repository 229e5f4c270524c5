#pragma once

// Random pairs of primitives for the distance suites. Each case holds two sides of three points (a
// point uses the first, segments, half-lines and lines the first two, a triangle all three) and a
// plane per side. Mixes bring the pairs the closest-point code branches on: nearly parallel, nearly
// coplanar, crossing, sharing vertices, without length or area. Sizes run from 1e-3 to about 1e5,
// centres as far as 1e6 from the origin, so every bound must be relative to the coordinates.
// Exactly parallel, coplanar and collinear inputs are built on a power-of-two grid, where the
// differences and sums the construction takes are exact in doubles.

#include <cmath>
#include <cstdint>
#include <random>

#include "RKMMathPoint.h"

namespace RKMDistanceCases
{
enum class Mix
{
  General,
  NearParallel,
  NearlyCoplanar,
  Crossing,
  SharedVertex,
  Degenerate
};
constexpr Mix kMixes[] = {Mix::General,  Mix::NearParallel, Mix::NearlyCoplanar,
                          Mix::Crossing, Mix::SharedVertex, Mix::Degenerate};

inline const char *MixName(Mix m)
{
  switch (m)
  {
  case Mix::General:
    return "general";
  case Mix::NearParallel:
    return "near-parallel";
  case Mix::NearlyCoplanar:
    return "nearly coplanar";
  case Mix::Crossing:
    return "crossing";
  case Mix::SharedVertex:
    return "shared vertices";
  case Mix::Degenerate:
    return "degenerate";
  }
  return "?";
}

/// Side a and side b; plane a is n·x = c through about a[0] with n the normal of a's triangle (a
/// random unit vector when that is null), plane b likewise. Nearly parallel cases make b's plane
/// (nearly) parallel to a's; crossing ones put b's plane through the crossing point.
struct Case
{
  RKMMathPoint a[3], b[3];
  RKMMathVector na, nb;
  double ca = 0.0, cb = 0.0;
};

/// Deterministic for a seed: callers print the seed with every failure.
class Generator
{
public:
  explicit Generator(std::uint64_t seed) : m_rng(seed) {}

  Case Next(Mix mix)
  {
    Case k;
    m_size = std::pow(10.0, Uniform(-3.0, 5.0));
    m_center = Coin(0.3) ? RKMMathPoint() : RKMMathPoint(Vec(std::pow(10.0, Uniform(-3.0, 6.0))));
    m_unit = std::ldexp(1.0, std::ilogb(m_size) - 10);
    const bool grid = Coin(0.5);
    for (int i = 0; i < 3; ++i)
    {
      k.a[i] = grid ? GridPoint() : m_center + Vec(m_size);
      k.b[i] = grid ? GridPoint() : m_center + Vec(m_size);
    }
    switch (mix)
    {
    case Mix::General:
      break;
    case Mix::NearParallel:
      NearParallel(k, grid);
      break;
    case Mix::NearlyCoplanar:
      NearlyCoplanar(k, grid);
      break;
    case Mix::Crossing:
      Crossing(k);
      break;
    case Mix::SharedVertex:
      k.b[Index()] = k.a[Index()];
      if (Coin(0.4))
        k.b[Index()] = k.a[Index()];
      break;
    case Mix::Degenerate:
      Degenerate(k.a);
      if (Coin(0.5))
        Degenerate(k.b);
      break;
    }
    Plane(k.a, k.na, k.ca);
    Plane(k.b, k.nb, k.cb);
    if (mix == Mix::NearParallel && Coin(0.5))
    {
      // The same normal, or a slightly turned one: planes exactly or nearly parallel.
      k.nb = k.na * (Coin(0.5) ? 1.0 : -2.0) + Perturbation(k.na);
      k.cb = k.nb * k.b[0].AsVector();
    }
    else if (mix == Mix::Crossing)
      k.cb = k.nb * m_cross.AsVector();
    return k;
  }

  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }
  bool Coin(double p) { return Uniform(0.0, 1.0) < p; }
  int Index() { return static_cast<int>(m_rng() % 3); }
  /// Uniform in [−r, r]³.
  RKMMathVector Vec(double r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
  RKMMathVector Unit()
  {
    for (;;)
    {
      const RKMMathVector v = Vec(1.0);
      const double n = v.SquareNorm();
      if (n > 1e-4 && n <= 1.0)
        return v / std::sqrt(n);
    }
  }

private:
  /// Integer multiples of a power of two near the size, offset by a grid-aligned centre: every sum and
  /// difference of such points below 2^53 units is exact.
  double GridValue(double range) { return std::round(Uniform(-range, range)) * m_unit; }
  RKMMathPoint GridPoint()
  {
    const RKMMathVector c = m_center.AsVector() / m_unit;
    return {std::round(c.x) * m_unit + GridValue(1024.0), std::round(c.y) * m_unit + GridValue(1024.0),
            std::round(c.z) * m_unit + GridValue(1024.0)};
  }
  RKMMathVector GridVector(double range) { return {GridValue(range), GridValue(range), GridValue(range)}; }

  /// Nothing (a quarter of the time), or a turn of relative size 1e-9 to 1e-3: large enough that a
  /// squared-sine tolerance of 1e-20 never takes a turned pair for a parallel one.
  RKMMathVector Perturbation(const RKMMathVector &u)
  {
    if (Coin(0.25))
      return {};
    return Unit() * (std::sqrt(u.SquareNorm()) * std::pow(10.0, Uniform(-9.0, -3.0)));
  }

  void NearParallel(Case &k, bool grid)
  {
    const RKMMathVector u = k.a[1] - k.a[0], w = k.a[2] - k.a[0];
    if (grid)
    {
      // A translated copy, exactly parallel, possibly overlapping.
      const RKMMathVector t = Coin(0.3) ? (k.a[1] - k.a[0]) * 0.5 : GridVector(1024.0);
      for (int i = 0; i < 3; ++i)
        k.b[i] = k.a[i] + t;
      return;
    }
    const double f = Coin(0.5) ? (Coin(0.5) ? 1.0 : -1.0) : Uniform(-3.0, 3.0);
    k.b[1] = k.b[0] + (u + Perturbation(u)) * f;
    k.b[2] = k.b[0] + w + Perturbation(w);
  }

  void NearlyCoplanar(Case &k, bool grid)
  {
    const RKMMathVector e1 = k.a[1] - k.a[0], e2 = k.a[2] - k.a[0];
    if (grid)
    {
      // Small integer combinations of a's edges: exactly on a's plane.
      for (RKMMathPoint &p : k.b)
        p = k.a[0] + e1 * std::round(Uniform(-3.0, 3.0)) + e2 * std::round(Uniform(-3.0, 3.0));
      return;
    }
    RKMMathVector n = e1 ^ e2;
    const double nn = n.SquareNorm();
    if (!(nn > 0.0))
      return;
    n = n / std::sqrt(nn);
    for (RKMMathPoint &p : k.b)
    {
      const RKMMathPoint q = k.a[0] + e1 * Uniform(-1.5, 1.5) + e2 * Uniform(-1.5, 1.5);
      const double off = Coin(0.3) ? 0.0 : m_size * std::pow(10.0, Uniform(-12.0, -4.0)) * (Coin(0.5) ? 1 : -1);
      p = q + n * off;
    }
  }

  void Crossing(Case &k)
  {
    // A point of a's segment or triangle, with b's first edge through it.
    const double s = Uniform(0.0, 1.0), t = Coin(0.5) ? 0.0 : Uniform(0.0, 1.0 - s);
    m_cross = k.a[0] + (k.a[1] - k.a[0]) * s + (k.a[2] - k.a[0]) * t;
    const RKMMathVector d = Unit() * m_size;
    k.b[0] = m_cross + d * Uniform(0.1, 1.0);
    k.b[1] = m_cross - d * Uniform(0.1, 1.0);
    k.b[2] = m_cross + Vec(m_size);
  }

  /// A point repeated, or three exactly collinear grid points.
  void Degenerate(RKMMathPoint *p)
  {
    switch (m_rng() % 4)
    {
    case 0:
      p[1] = p[0];
      break;
    case 1:
      p[2] = p[Coin(0.5) ? 0 : 1];
      break;
    case 2:
      p[1] = p[2] = p[0];
      break;
    default:
    {
      const RKMMathVector g = GridVector(256.0);
      p[0] = GridPoint();
      p[1] = p[0] + g;
      p[2] = p[0] + g * (Coin(0.5) ? 3.0 : -2.0);
    }
    }
  }

  void Plane(const RKMMathPoint *p, RKMMathVector &n, double &c)
  {
    n = (p[1] - p[0]) ^ (p[2] - p[0]);
    if (!(n.SquareNorm() > 0.0))
      n = Unit();
    c = n * p[0].AsVector();
  }

  std::mt19937_64 m_rng;
  double m_size = 1.0, m_unit = 1.0;
  RKMMathPoint m_center, m_cross;
};
} // namespace RKMDistanceCases
