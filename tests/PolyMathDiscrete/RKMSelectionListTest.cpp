/*
 * Checks selection on a 1-based point list that carries int indices. After select(lo, hi, k,
 * less), position k must hold the value a sort of positions lo to hi would put there. Positions
 * outside that range must be unchanged, and the whole list must be a permutation of what it was.
 * partitionCheck must accept that split, refuse bad ranges, and end in the fatal hook when the
 * split does not hold.
 */
#include "RKMSelectionListOfPositionInt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Orders by x only, so y and the index travel with each point and show where it came from.
unsigned char ByX(const RKMMathPoint &a, const RKMMathPoint &b) { return a.x < b.x; }

void Fill(RKMSelectionListOfPositionInt &list, const std::vector<double> &xs)
{
  for (size_t i = 0; i < xs.size(); ++i)
    ASSERT_EQ(list.Append(RKMMathPoint(xs[i], double(i), 0), int(i)), S_OK);
}

std::vector<std::pair<double, int>> Contents(const RKMSelectionListOfPositionInt &list)
{
  std::vector<std::pair<double, int>> out;
  RKMMathPoint p;
  int index = 0;
  // Reads from position 1 until either getter fails past the end.
  for (int i = 1; list.GetPoint(i, p) == S_OK && list.GetIndex(i, index) == S_OK; ++i)
    out.emplace_back(p.x, index);
  return out;
}
} // namespace

TEST(RKMSelectionList, MatchesSortOnRandomRanges)
{
  const unsigned seed = 4242;
  std::mt19937 rng(seed);
  for (int iter = 0; iter < 400; ++iter)
  {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " iteration " << iter);
    // The first 200 rounds use lists of 2 to 61 points, the rest up to 3001; odd rounds draw x
    // from 1 to 6 values to force many ties.
    const int n = 2 + int(rng() % (iter < 200 ? 60 : 3000)), distinct = 1 + int(rng() % 6);
    std::vector<double> xs(static_cast<size_t>(n));
    for (double &x : xs)
      x = iter % 2 ? double(rng() % unsigned(distinct)) : double(rng() % 100000);
    RKMSelectionListOfPositionInt list;
    Fill(list, xs);
    // lo lies in 1..n-1 and hi in lo+1..n, so the range always has at least two positions.
    const int lo = 1 + int(rng() % unsigned(n - 1)), hi = lo + 1 + int(rng() % unsigned(n - lo));
    // When hi is the last position, select is given up to two more, which it must cut back to the
    // list size.
    const int k = lo + int(rng() % unsigned(hi - lo + 1)), beyond = hi == n ? int(rng() % 3) : 0;
    const auto before = Contents(list);
    ASSERT_EQ(list.select(lo, hi + beyond, k, ByX), S_OK);
    EXPECT_EQ(list.partitionCheck(lo, hi, k, ByX), S_OK);
    auto after = Contents(list), sorted = before;
    std::sort(sorted.begin() + (lo - 1), sorted.begin() + hi);
    // Only x is compared, because among ties any index may land at k.
    EXPECT_EQ(after[size_t(k - 1)].first, sorted[size_t(k - 1)].first);
    for (int i = 1; i <= n; ++i)
      EXPECT_TRUE((i >= lo && i <= hi) || after[size_t(i - 1)] == before[size_t(i - 1)]) << "position " << i;
    std::sort(after.begin(), after.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(after, sorted);
  }
}

TEST(RKMSelectionList, EdgeCases)
{
  RKMSelectionListOfPositionInt list;
  Fill(list, {3, 1, 2, 4});
  EXPECT_EQ(list.select(1, 4, 1, ByX), S_OK); // the least point lands at lo
  EXPECT_EQ(list.partitionCheck(1, 4, 1, ByX), S_OK);
  RKMMathPoint p;
  ASSERT_EQ(list.GetPoint(1, p), S_OK);
  EXPECT_EQ(p.x, 1.0);
  for (int lo : {0, -3})
  {
    EXPECT_EQ(list.select(lo, 4, 2, ByX), E_FAIL);
    EXPECT_EQ(list.partitionCheck(lo, 4, 2, ByX), E_FAIL);
  }
  // A range of a single position is refused.
  EXPECT_EQ(list.select(2, 2, 2, ByX), E_FAIL);
  EXPECT_EQ(list.select(5, 9, 5, ByX), E_FAIL);      // hi lowered to 4
  EXPECT_EQ(list.select(1, 4, 5, ByX), E_FAIL);
  EXPECT_EQ(list.select(1, 4, 2, nullptr), E_FAIL);
  // k = 5 lies past the four points.
  EXPECT_EQ(list.partitionCheck(1, 9, 5, ByX), E_FAIL);
  EXPECT_EQ(list.GetPoint(5, p), E_FAIL);

  RKMSelectionListOfPositionInt equal;
  Fill(equal, std::vector<double>(100, 2.5));
  const auto before = Contents(equal);
  // With all values equal, selection moves nothing.
  EXPECT_EQ(equal.select(1, 100, 50, ByX), S_OK);
  EXPECT_EQ(Contents(equal), before);
}

TEST(RKMSelectionListDeathTest, ViolatedCheckEndsInTheFatalHook)
{
  RKMSelectionListOfPositionInt list;
  Fill(list, {5, 1, 2});
  // Untouched, position 1 holds 5, the largest, so k = 1 fails; for k = 2, the 5 before position 2
  // also breaks the split.
  EXPECT_DEATH(list.partitionCheck(1, 3, 1, ByX), "required pointer is null");
  EXPECT_DEATH(list.partitionCheck(1, 3, 2, ByX), "required pointer is null");
}
