#pragma once

// The intersector suites' sweep driver, query forms, points as feature pairs and copy checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ExactPlaneOracle.h"

namespace oracle
{
constexpr Mode kGridded = RKMPolyExactArithmetic::Gridded, kAdaptive = RKMPolyExactArithmetic::Adaptive;
constexpr Mode kModes[] = {kGridded, kAdaptive};
constexpr Layout kSmallGrid = Layout::SmallGrid, kLattice = Layout::Lattice, kSkewed = Layout::Skewed;
constexpr Layout kExtreme = Layout::Extreme;

template <int D> class Sweep;

// One parameterised test per sweep case, named after its mode, layout and grid. Run<T, D>(scale, body)
// calls body(inter, run) for each drawn case, on one intersector T over the case's arithmetic.
class SweepTest : public testing::TestWithParam<SweepCase>
{
protected:
  template <class T, int D, class F> void Run(int scale, F &&body)
  {
    Sweep<D> run(GetParam(), scale);
    for (T inter(run.arith); run.Next();)
      body(inter, run);
  }
};
inline std::string SweepTestName(const testing::TestParamInfo<SweepCase> &i) { return SweepName(i.param); }
#define RKM_SWEEPS(Suite, ...)                                                                                         \
  INSTANTIATE_TEST_SUITE_P(Random, Suite, testing::Values(__VA_ARGS__), oracle::SweepTestName)

// `for (Sweep<D> run(c, scale); run.Next();)` draws count / scale cases from run.src, with run.arith in
// the case's mode; run.Check(why) reports the first five failures with the seed and the case number.
template <int D> class Sweep
{
public:
  Sweep(const SweepCase &c, int s) : arith(c.mode), src(c.seed, c.layout, c.k), m_seed(c.seed), m_count(c.count / s) {}
  ~Sweep() { EXPECT_EQ(m_failed, 0) << "failing cases with seed " << m_seed; }
  bool Next()
  {
    if (m_case + 1 >= m_count)
      return false;
    src.NewCase();
    return ++m_case, true;
  }
  void Check(const std::string &why)
  {
    if (!why.empty() && m_failed++ < 5)
      ADD_FAILURE() << "seed " << m_seed << " case " << m_case << ": " << why;
  }
  RKMPolyExactArithmetic arith;
  GridPointSource<D> src;

private:
  std::uint64_t m_seed;
  long m_count, m_case = -1, m_failed = 0;
};

template <class P> std::string Str3(const P *t) { return Str(t[0]) + Str(t[1]) + Str(t[2]); }

// Intersection points as feature pairs: "T0xB2" is the first one's interior at the second's bar 2.
using Pair = std::array<Feature, 2>;
using Pairs = std::vector<Pair>;

inline std::string Str(const Pairs &ps)
{
  std::string s;
  for (const Pair &p : ps)
    s += (s.empty() ? "" : " ") + Str(p[0]) + "x" + Str(p[1]);
  return s;
}

// The last answer's points; a pointer that disagrees with the count reads as one pair of type -1.
template <class T> Pairs Read(const T &inter)
{
  int n = -1;
  const RKMPolyIntersectionPoint *pts = inter.GetIntersectionPoints(n);
  if ((pts == nullptr) != (n == 0) || n < 0 || n > 6)
    return {{Feature{-1, n}, Feature{-1, n}}};
  Pairs out;
  for (int k = 0; k < n; ++k)
    out.push_back({Slot(pts[k], 0), Slot(pts[k], 1)});
  return out;
}

// The features of a segment pair's single point, as the segment intersectors report them.
template <class T> std::string EndFeatures(const T &inter)
{
  Feature f[2];
  for (int i = 0; i < 2; ++i)
    f[i] = {inter.GetEntityType(i), inter.GetEntityType(i) == 1 ? inter.GetVertexIndex(i) : 0};
  return Str(f[0]) + "x" + Str(f[1]);
}

// got against want in the same order, in any order, or (a polygon's corners) cyclic along direction.
enum class Order
{
  Exact,
  Any,
  Cyclic
};

inline std::string Match(Pairs got, Pairs want, Order order, int direction = 1)
{
  if (order == Order::Any)
  {
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
  }
  else if (order == Order::Cyclic && !got.empty())
  {
    if (direction < 0)
      std::reverse(want.begin(), want.end());
    const auto first = std::find(want.begin(), want.end(), got[0]);
    if (first != want.end())
      std::rotate(want.begin(), first, want.end());
  }
  return got == want ? std::string() : "got [" + Str(got) + "], expected [" + Str(want) + "]";
}

// A query from a base pair of triangles, exchanged or not, in vertex orders p1 and p2 (kPerm).
struct View
{
  int swap, p1, p2;
  Pairs Of(const Pairs &base) const
  {
    Pairs w;
    for (const Pair &b : base)
      w.push_back({Renumber(b[swap], p1), Renumber(b[1 - swap], p2)});
    return w;
  }
  // +1 when the base's counter-clockwise corners follow the first query triangle's vertex order.
  int Direction(const int orient[2]) const { return orient[swap] * PermSign(p1); }
  bool SameOrientation(const int orient[2]) const { return Direction(orient) * orient[1 - swap] * PermSign(p2) > 0; }
};

const std::vector<int> kAllOrders{0, 1, 2, 3, 4, 5}, kApexFirst{0, 3};

// query(t1, t2, view) for both argument orders and the given vertex orders; the first failure.
template <class P, class F> std::string ForEachView(const P *b1, const P *b2, const std::vector<int> &orders, F &&query)
{
  const P *b[2] = {b1, b2};
  for (int swap = 0; swap < 2; ++swap)
    for (int p1 : orders)
      for (int p2 : orders)
      {
        const P t1[3] = {b[swap][kPerm[p1][0]], b[swap][kPerm[p1][1]], b[swap][kPerm[p1][2]]};
        const P t2[3] = {b[1 - swap][kPerm[p2][0]], b[1 - swap][kPerm[p2][1]], b[1 - swap][kPerm[p2][2]]};
        const std::string why = query(t1, t2, View{swap, p1, p2});
        if (!why.empty())
          return "t1 " + Str3(t1) + " t2 " + Str3(t2) + ": " + why;
      }
  return {};
}

// query(t, p, q, want) for every vertex order and both directions, want the base ends renumbered.
template <class P, class F>
std::string ForEachSegmentView(const P b[3], const P &bp, const P &bq, const Pairs &ends, F &&query)
{
  for (int perm = 0; perm < 6; ++perm)
    for (int dir = 0; dir < 2; ++dir)
    {
      const P t[3] = {b[kPerm[perm][0]], b[kPerm[perm][1]], b[kPerm[perm][2]]};
      const P &p = dir ? bq : bp, &q = dir ? bp : bq;
      Pairs want;
      for (size_t k = 0; k < ends.size(); ++k)
      {
        Pair f = ends[dir ? ends.size() - 1 - k : k];
        f[0] = Renumber(f[0], perm);
        if (dir && f[1].type == 1)
          f[1].index = 1 - f[1].index;
        want.push_back(f);
      }
      const std::string why = query(t, p, q, want);
      if (!why.empty())
        return "triangle " + Str3(t) + " segment " + Str(p) + "->" + Str(q) + ": " + why;
    }
  return {};
}

// The eight forms of the segment pair (pt0 pt1), (pt2 pt3) as indices a, b, c, d: bit 0 of form
// exchanges the segments, bits 1 and 2 reverse the first and the second segment of the query.
inline std::array<int, 4> SegmentForm(int form)
{
  const int s = form & 1 ? 2 : 0, r0 = form >> 1 & 1, r1 = form >> 2 & 1;
  return {s + r0, s + 1 - r0, 2 - s + r1, 3 - s - r1};
}

// Copies of fresh and assignments (also over a used intersector and to itself) keep the answer of `first`
// in their own storage after the original answers `second` and is dropped; state(x) reads the answer.
template <class T> std::string Points(const T &x) { return Str(Read(x)); }
template <class Q1, class Q2, class T, class State = std::string (*)(const T &)>
void CheckCopies(Q1 first, Q2 second, const T &fresh, State state = Points<T>)
{
  auto orig = std::make_unique<T>(fresh), assigned = std::make_unique<T>(fresh);
  second(*assigned);
  const int r1 = first(*orig);
  const std::string s1 = state(*orig);
  auto copy = std::make_unique<T>(*orig);
  *assigned = *orig;
  T &alias = *assigned;
  *assigned = alias;
  const int r2 = second(*orig);
  const std::string s2 = state(*orig);
  orig.reset();
  EXPECT_TRUE(state(*copy) == s1 && state(*assigned) == s1) << s1;
  EXPECT_TRUE(second(*copy) == r2 && state(*copy) == s2) << s2;
  const T copyOfCopy(*copy);
  copy.reset();
  EXPECT_EQ(state(copyOfCopy), s2);
  EXPECT_TRUE(first(*assigned) == r1 && state(*assigned) == s1) << s1;
}

} // namespace oracle
