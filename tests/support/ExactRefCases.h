#pragma once

// Exact references for the orientation predicates (the determinants written once, exact over
// integers), and seeded random and degenerate cases for them, on the grid and over doubles.

#include "RKMMathPoint.h"
#include "RKMPolyExactArithmetic.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <utility>

namespace exactref
{
enum class Predicate
{
  Orientation2D,
  Orientation3D,
  InCircle
};
constexpr Predicate kPredicates[] = {Predicate::Orientation2D, Predicate::Orientation3D, Predicate::InCircle};
inline const char *Name(Predicate p)
{
  return std::array{"Orientation2D", "Orientation3D", "InCircle"}[static_cast<int>(p)];
}
inline void PrintTo(Predicate p, std::ostream *os) { *os << Name(p); }
inline int Dimension(Predicate p) { return p == Predicate::Orientation3D ? 3 : 2; }
inline int PointCount(Predicate p) { return p == Predicate::Orientation2D ? 3 : 4; }

// Up to four points of up to three coordinates; what a predicate does not read stays zero.
template <class T> using Points = std::array<std::array<T, 3>, 4>;
using Case = Points<double>;
using GridPoints = Points<std::int64_t>;

template <class T> int Sign(const T &v) { return (v > 0) - (v < 0); }

// Orientation2D: sign of (a − c) × (b − c). Orientation3D: ((b − a) × (c − a)) · (d − a).
// InCircle: the lifted determinant of a, b, c relative to d, positive for d inside when a, b, c
// turn counter-clockwise, made independent of their turn; collinear a, b, c keep the raw sign.
template <class T> int Reference(Predicate p, const Points<T> &v)
{
  if (p == Predicate::Orientation2D)
    return Sign(T((v[0][0] - v[2][0]) * (v[1][1] - v[2][1]) - (v[1][0] - v[2][0]) * (v[0][1] - v[2][1])));
  if (p == Predicate::Orientation3D)
  {
    const T bx = v[1][0] - v[0][0], by = v[1][1] - v[0][1], bz = v[1][2] - v[0][2];
    const T cx = v[2][0] - v[0][0], cy = v[2][1] - v[0][1], cz = v[2][2] - v[0][2];
    const T dx = v[3][0] - v[0][0], dy = v[3][1] - v[0][1], dz = v[3][2] - v[0][2];
    return Sign(T((by * cz - bz * cy) * dx + (bz * cx - bx * cz) * dy + (bx * cy - by * cx) * dz));
  }
  const T ax = v[0][0] - v[3][0], ay = v[0][1] - v[3][1];
  const T bx = v[1][0] - v[3][0], by = v[1][1] - v[3][1];
  const T cx = v[2][0] - v[3][0], cy = v[2][1] - v[3][1];
  const T al = ax * ax + ay * ay, bl = bx * bx + by * by, cl = cx * cx + cy * cy;
  const int s = Sign(T(ax * (by * cl - bl * cy) - ay * (bx * cl - bl * cx) + al * (bx * cy - by * cx)));
  return Reference(Predicate::Orientation2D, v) < 0 ? -s : s;
}

template <class T, class U> Points<T> Convert(const Points<U> &in)
{
  Points<T> out{};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k)
      out[i][k] = static_cast<T>(in[i][k]);
  return out;
}

// Exact signs over finite doubles: one power-of-two scaling makes every coordinate an integer.
inline int ExactSign(Predicate p, const Case &c)
{
  static Points<mpz_class> z; // kept to spare the allocations
  int low = INT_MAX, e;
  for (const auto &point : c)
    for (const double v : point)
      if (v != 0.0)
        low = std::min(low, (std::frexp(v, &e), e - 53));
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k)
    {
      const double f = std::frexp(c[i][k], &e);
      z[i][k] = static_cast<long>(std::ldexp(f, 53));
      if (f != 0.0)
        mpz_mul_2exp(z[i][k].get_mpz_t(), z[i][k].get_mpz_t(), static_cast<mp_bitcnt_t>(e - 53 - low));
    }
  return Reference(p, z);
}

inline std::string Hex(double v)
{
  std::ostringstream s;
  s << std::hexfloat << v;
  return s.str();
}

// The points a predicate reads, in hex floats that reproduce them exactly.
inline std::string Format(Predicate p, const Case &c)
{
  std::string s = Name(p);
  for (int i = 0; i < PointCount(p); ++i)
    s += "(" + Hex(c[i][0]) + ", " + Hex(c[i][1]) + (Dimension(p) == 3 ? ", " + Hex(c[i][2]) : "") + ")";
  return s;
}

// A tenth in sanitized builds, a fifth in unoptimised ones; RKM_EXACT_TEST_SCALE multiplies the counts.
inline long Count(long normal)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  double scale = 0.1;
#elif !defined(NDEBUG)
  double scale = 0.2;
#else
  double scale = 1.0;
#endif
  if (const char *env = std::getenv("RKM_EXACT_TEST_SCALE"); env && std::atof(env) > 0.0)
    scale *= std::atof(env);
  return std::max(1L, std::lround(static_cast<double>(normal) * scale));
}

// Deterministic on every standard library, unlike the std distributions.
struct Rng
{
  explicit Rng(std::uint64_t seed) : m_engine(seed) {}
  std::int64_t Int(std::int64_t lo, std::int64_t hi)
  {
    return lo + static_cast<std::int64_t>(m_engine() % (static_cast<std::uint64_t>(hi - lo) + 1));
  }
  double Unit() { return static_cast<double>(m_engine() >> 11) * 0x1p-53; }
  double Symmetric() { return 2.0 * Unit() - 1.0; }
  double Sign() { return (m_engine() & 1) ? 1.0 : -1.0; }
  bool OneIn(int n) { return Int(0, n - 1) == 0; }
  double Pow2(int lo, int hi) { return std::ldexp(1.0, static_cast<int>(Int(lo, hi))); }
  std::mt19937_64 m_engine;
};

inline double Nudge(double v, int ulps)
{
  for (; ulps != 0; ulps += ulps > 0 ? -1 : 1)
    v = std::nextafter(v, ulps > 0 ? HUGE_VAL : -HUGE_VAL);
  return v;
}

constexpr std::int64_t kGridMax = std::int64_t(1) << 22;
inline std::int64_t ClampToGrid(std::int64_t k) { return std::clamp(k, -kGridMax, kGridMax); }

// base + Σ m·v over `span` random directions with small integer multipliers: exactly collinear
// (span 1), coplanar (2) or coincident (0), the base drawn so that every point stays in range.
inline bool SpannedGridPoints(Rng &rng, int dim, int count, int span, GridPoints &out)
{
  std::int64_t dir[2][3] = {}, mult[4][2] = {};
  const std::int64_t reach = std::int64_t(1) << rng.Int(0, 21);
  for (int s = 0; s < span; ++s)
    for (int k = 0; k < dim; ++k)
      dir[s][k] = rng.Int(-reach, reach);
  for (int i = 1; i < count; ++i)
    for (int s = 0; s < span; ++s)
      mult[i][s] = rng.Int(-3, 3);
  out = {};
  for (int k = 0; k < dim; ++k)
  {
    std::int64_t lo = -kGridMax, hi = kGridMax, offset[4] = {};
    for (int i = 0; i < count; ++i)
    {
      for (int s = 0; s < span; ++s)
        offset[i] += mult[i][s] * dir[s][k];
      lo = std::max(lo, -kGridMax - offset[i]);
      hi = std::min(hi, kGridMax - offset[i]);
    }
    if (lo > hi)
      return false;
    const std::int64_t base = rng.Int(lo, hi);
    for (int i = 0; i < count; ++i)
      out[i][k] = base + offset[i];
  }
  return true;
}

// |g·h| = |g·conj(h)|: sign changes and swaps of both products give up to 16 lattice points on one
// circle; four distinct ones are drawn.
inline bool CocircularGridPoints(Rng &rng, GridPoints &out)
{
  const std::int64_t g1 = rng.Int(-2048, 2048), g2 = rng.Int(-2048, 2048);
  const std::int64_t h1 = rng.Int(-1024, 1024), h2 = rng.Int(-1024, 1024);
  const std::int64_t p[2][2] = {{g1 * h1 - g2 * h2, g1 * h2 + g2 * h1}, {g1 * h1 + g2 * h2, g2 * h1 - g1 * h2}};
  std::int64_t on[16][2], radius = 0;
  for (int j = 0; j < 16; ++j)
  {
    const std::int64_t *q = p[j >> 3];
    const std::int64_t x = q[(j >> 2) & 1], y = q[1 - ((j >> 2) & 1)];
    on[j][0] = (j & 1) ? -x : x;
    on[j][1] = (j & 2) ? -y : y;
    radius = std::max({radius, std::abs(x), std::abs(y)});
  }
  if (radius == 0 || radius > kGridMax)
    return false;
  const std::int64_t cx = rng.Int(radius - kGridMax, kGridMax - radius);
  const std::int64_t cy = rng.Int(radius - kGridMax, kGridMax - radius);
  out = {};
  for (int i = 0; i < 4; ++i)
  {
    const std::int64_t *q = on[rng.Int(0, 15)];
    for (int j = 0; j < i; ++j)
      if (out[j][0] == cx + q[0] && out[j][1] == cy + q[1])
        return false;
    out[i][0] = cx + q[0];
    out[i][1] = cy + q[1];
  }
  return true;
}

// Grid cases: uniform, at the extremes (a 24-bit coordinate's most bits), one step apart, degenerate
// (often moved by a unit or two), or random doubles snapped by the library.
enum class GridGenerator
{
  Uniform,
  Extremes,
  Neighbours,
  Degenerate,
  Snapped
};
constexpr GridGenerator kGridGenerators[] = {GridGenerator::Uniform, GridGenerator::Extremes, GridGenerator::Neighbours,
                                             GridGenerator::Degenerate, GridGenerator::Snapped};
inline const char *Name(GridGenerator g)
{
  return std::array{"uniform", "extremes", "one step apart", "degenerate", "snapped"}[static_cast<int>(g)];
}

inline std::int64_t ExtremeGridCoordinate(Rng &rng)
{
  constexpr std::int64_t picks[] = {kGridMax, kGridMax - 1, -kGridMax, 1 - kGridMax, 0, 1, -1};
  const std::int64_t i = rng.Int(0, 7);
  return i < 7 ? picks[i] : rng.Int(-kGridMax, kGridMax);
}

// Fills k with grid units and returns the points k·unit; `snapper` snaps the Snapped kind.
inline Case GenerateGrid(Rng &rng, Predicate p, GridGenerator g, const RKMPolyExactArithmetic &snapper, double unit,
                         GridPoints &k)
{
  const int dim = Dimension(p), count = PointCount(p);
  k = {};
  if (g == GridGenerator::Uniform || g == GridGenerator::Extremes)
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < dim; ++j)
        k[i][j] = g == GridGenerator::Uniform ? rng.Int(-kGridMax, kGridMax) : ExtremeGridCoordinate(rng);
  else if (g == GridGenerator::Neighbours)
    for (int j = 0; j < dim; ++j)
    {
      const std::int64_t base = rng.OneIn(2) ? ExtremeGridCoordinate(rng) : rng.Int(-kGridMax, kGridMax);
      for (int i = 0; i < count; ++i)
        k[i][j] = ClampToGrid(base + rng.Int(-1, 1));
    }
  else if (g == GridGenerator::Degenerate)
  {
    for (bool made = false; !made;)
      made = p == Predicate::InCircle && !rng.OneIn(4)
                 ? CocircularGridPoints(rng, k)
                 : SpannedGridPoints(rng, dim, count, std::max(0, dim - 1 - (rng.OneIn(8) ? 1 : 0)), k);
    if (!rng.OneIn(3))
    {
      std::int64_t &v = k[rng.Int(0, count - 1)][rng.Int(0, dim - 1)];
      v = ClampToGrid(v + (rng.OneIn(2) ? 1 : -1) * rng.Int(1, 2));
    }
  }
  else
    for (int i = 0; i < count; ++i)
    {
      RKMMathPoint point(rng.Symmetric() * 0x1p22 * unit, rng.Symmetric() * 0x1p22 * unit,
                         rng.Symmetric() * 0x1p22 * unit);
      snapper.Normalize(point);
      for (int j = 0; j < dim; ++j)
        k[i][j] = static_cast<std::int64_t>(point[j] / unit);
    }
  Case c = Convert<double>(k);
  for (auto &point : c)
    for (double &v : point)
      v *= unit;
  return c;
}

// Double coordinates: [-1, 1], 2^±40, near ±1e15 beside small ones (inexact differences),
// 2^660..2^700 (products overflow), subnormal to 2^-660 (products underflow), or all.
enum class Spread
{
  Unit,
  Wide,
  Far,
  Huge,
  Tiny,
  Mixed
};
inline const char *Name(Spread s)
{
  return std::array{"unit", "wide", "far", "huge", "tiny", "mixed"}[static_cast<int>(s)];
}

inline double Coordinate(Rng &rng, Spread s)
{
  switch (s)
  {
  case Spread::Unit:
    return rng.Symmetric();
  case Spread::Wide:
    return rng.Sign() * (1.0 + rng.Unit()) * rng.Pow2(-40, 40);
  case Spread::Far:
    if (rng.OneIn(2))
      return rng.Sign() * 1e15 + rng.Symmetric() * rng.Pow2(-10, 20);
    return Coordinate(rng, rng.OneIn(2) ? Spread::Unit : Spread::Wide);
  case Spread::Huge:
    return rng.Sign() * (1.0 + rng.Unit()) * rng.Pow2(660, 700);
  case Spread::Tiny:
    if (rng.OneIn(3))
      return rng.Sign() * std::ldexp(static_cast<double>(rng.Int(1, (std::int64_t(1) << 52) - 1)), -1074);
    return rng.Sign() * (1.0 + rng.Unit()) * rng.Pow2(-700, -660);
  case Spread::Mixed:
  {
    constexpr Spread parts[] = {Spread::Unit, Spread::Far, Spread::Huge, Spread::Tiny};
    return Coordinate(rng, parts[rng.Int(0, 3)]);
  }
  }
  return 0.0;
}

// Double cases: uniform; degenerate in real arithmetic, rounded and moved by up to three ulps; or
// exactly degenerate lattice points scaled and shifted exactly, usually moved by one ulp.
enum class DoubleGenerator
{
  Uniform,
  Rounded,
  FineGrid
};
constexpr DoubleGenerator kDoubleGenerators[] = {DoubleGenerator::Uniform, DoubleGenerator::Rounded,
                                                 DoubleGenerator::FineGrid};
inline const char *Name(DoubleGenerator g)
{
  return std::array{"uniform", "rounded degenerate", "fine grid"}[static_cast<int>(g)];
}

inline void RoundedDegenerate(Rng &rng, Predicate p, Spread s, Case &c)
{
  const int dim = Dimension(p), count = PointCount(p);
  if (p == Predicate::InCircle)
  {
    const double cx = Coordinate(rng, s), cy = Coordinate(rng, s);
    double r = 0.0;
    while (r == 0.0)
      r = std::fabs(Coordinate(rng, s));
    for (int i = 0; i < 4; ++i)
    {
      const double t = 6.283185307179586 * rng.Unit();
      c[i][0] = cx + r * std::cos(t);
      c[i][1] = cy + r * std::sin(t);
    }
  }
  else
  {
    for (int i = 0; i < count - 1; ++i)
      for (int k = 0; k < dim; ++k)
        c[i][k] = Coordinate(rng, s);
    const double u = 4.0 * rng.Unit() - 1.5, v = 4.0 * rng.Unit() - 1.5;
    for (int k = 0; k < dim; ++k)
      c[count - 1][k] = c[0][k] + u * (c[1][k] - c[0][k]) + (dim == 3 ? v * (c[2][k] - c[0][k]) : 0.0);
  }
  for (int k = 0; k < dim; ++k)
    c[count - 1][k] = Nudge(c[count - 1][k], static_cast<int>(rng.Int(-3, 3)));
  if (rng.OneIn(2))
  {
    double &v = c[rng.Int(0, count - 2)][rng.Int(0, dim - 1)];
    v = Nudge(v, static_cast<int>(rng.Int(-3, 3)));
  }
  std::swap(c[count - 1], c[rng.Int(0, count - 1)]);
}

inline void FineGridDegenerate(Rng &rng, Predicate p, Spread s, Case &c)
{
  const int dim = Dimension(p), count = PointCount(p);
  GridPoints k;
  for (bool made = false; !made;)
    made = p == Predicate::InCircle ? CocircularGridPoints(rng, k) : SpannedGridPoints(rng, dim, count, dim - 1, k);
  // Per spread: the power-of-two scale's range and the common offset's.
  static const struct
  {
    int lo, hi;
    std::int64_t shift;
  } scales[] = {{-40, -10, 0}, {-100, 100, 0},   {-20, 10, std::int64_t(1) << 36},
                {640, 960, 0}, {-1074, -640, 0}, {-1074, 960, (std::int64_t(1) << 52) - kGridMax}};
  const auto &sc = scales[static_cast<int>(s)];
  const int e = static_cast<int>(rng.Int(sc.lo, sc.hi));
  std::int64_t offset[3];
  for (int j = 0; j < dim; ++j)
    offset[j] = rng.Int(-sc.shift, sc.shift);
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < dim; ++j)
      c[i][j] = std::ldexp(static_cast<double>(k[i][j] + offset[j]), e);
  if (!rng.OneIn(4))
  {
    double &v = c[rng.Int(0, count - 1)][rng.Int(0, dim - 1)];
    v = Nudge(v, rng.OneIn(2) ? 1 : -1);
  }
}

// A finite case of the given kind (cases that overflowed are drawn again).
inline void GenerateDoubles(Rng &rng, Predicate p, DoubleGenerator g, Spread s, Case &c)
{
  for (bool finite = false; !finite;)
  {
    c = {};
    if (g == DoubleGenerator::Uniform)
      for (int i = 0; i < PointCount(p); ++i)
        for (int k = 0; k < Dimension(p); ++k)
          c[i][k] = Coordinate(rng, s);
    else if (g == DoubleGenerator::Rounded)
      RoundedDegenerate(rng, p, s, c);
    else
      FineGridDegenerate(rng, p, s, c);
    finite = true;
    for (const auto &point : c)
      for (const double v : point)
        finite = finite && std::isfinite(v);
  }
}

// Reports a disagreement with its inputs, the first five times.
struct Tally
{
  std::string context;
  int mismatches = 0;
  void Check(Predicate p, int expected, int got, const Case &c, const char *what)
  {
    if (expected != got && ++mismatches <= 5)
      ADD_FAILURE() << context << ", " << what << ": expected " << expected << ", got " << got << " for "
                    << Format(p, c);
  }
};
} // namespace exactref
