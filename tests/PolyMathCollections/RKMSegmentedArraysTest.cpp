/*
 * Tests containers built on chunked storage, a bit set and a merge sort. The bucket, point and
 * index-point containers are checked for 1-based bounds, zero padding, refusal of bad indices, and
 * addresses that stay put while the table grows. The bit set runs against a std::vector<bool> that
 * grows in whole 32-bit words. The segmented array template is checked for table growth, deep copy
 * and shrinking. The merge sort must match std::stable_sort on keys with many ties for any thread
 * count, including when every worker is refused.
 */
#include "RKM2DIndexPointsList.h"
#include "RKMBucketsOfDouble.h"
#include "RKMBucketsOfInt.h"
#include "RKMBucketsOfPoints.h"
#include "RKMBucketsOfPtr.h"
#include "RKMCompareElements.h"
#include "RKMMergeSort.h"
#include "RKMPolyBitSet.h"
#include "RKMSegmentedArray.h"
#include "RKMThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

namespace
{
// Indices start at 1: setting index 5 on an empty table makes Size 5 and pads 1 to 4 with zero,
// while index 0 and negatives are refused.
template <class B, class V> void CheckBuckets(V value, V zero)
{
  B b;
  EXPECT_FALSE(b.Set(0, value));
  EXPECT_FALSE(b.Set(-7, value));
  EXPECT_EQ(b.Size(), 0);
  ASSERT_TRUE(b.Set(5, value));
  ASSERT_EQ(b.Size(), 5);
  V out = value;
  for (int i = 1; i <= 4; ++i)
    EXPECT_TRUE(b.Get(i, out) && out == zero);
  EXPECT_TRUE(b.Get(5, out) && out == value);
  // A failed Get resets the output to zero, shown again for index 6 after out is reloaded with
  // value.
  EXPECT_FALSE(b.Get(0, out));
  EXPECT_EQ(out, zero);
  out = value;
  EXPECT_FALSE(b.Get(6, out));
  EXPECT_EQ(out, zero);
  // Addresses taken in the first chunks survive the growth of the table over many more.
  ASSERT_TRUE(b.Set(300, value));
  std::vector<const V *> first;
  for (int i = 1; i <= 300; ++i)
    first.push_back(&b[i]);
  ASSERT_TRUE(b.Set(20000, value));
  for (int i = 1; i <= 300; ++i)
    EXPECT_EQ(first[i - 1], &b[i]);
  b.Clear();
  EXPECT_EQ(b.Size(), 0);
  EXPECT_TRUE(b.Set(1, value));
}
} // namespace

TEST(RKMSegmentedArrays, BucketsPadBoundAndKeepAddresses)
{
  CheckBuckets<RKMBucketsOfInt>(9, 0);
  CheckBuckets<RKMBucketsOfDouble>(2.5, 0.0);
  int x = 0;
  CheckBuckets<RKMBucketsOfPtr>(static_cast<void *>(&x), static_cast<void *>(nullptr));
  // After 256 entries, adding a 257th must not move the address of entry 1.
  RKMBucketsOfInt b;
  for (int i = 1; i <= 256; ++i)
    ASSERT_TRUE(b.Set(i, i));
  const int *p = &b[1];
  ASSERT_TRUE(b.Set(257, 257));
  EXPECT_EQ(p, &b[1]);
}

TEST(RKMSegmentedArrays, PointsAreCheckedByIndex)
{
  RKMBucketsOfPoints pts;
  int index = -1;
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(pts.Add(i, 2.0 * i, -i, index), S_OK);
  // Add returns the new point's 1-based index.
  EXPECT_EQ(index, 100);
  const double *c7 = pts.GetCoordinates(7);
  ASSERT_EQ(pts.Add(RKMMathPoint(1, 2, 3), index), S_OK);
  EXPECT_EQ(c7, pts.GetCoordinates(7));
  RKMMathPoint p(9, 9, 9);
  EXPECT_EQ(pts.Get(101, p), S_OK);
  EXPECT_EQ(p, RKMMathPoint(1, 2, 3));
  // Point 7 came from i = 6, so its first coordinate is 6.
  EXPECT_EQ(c7[0], 6.0);
  // 0, negatives and one past the last point (here 102) give null and E_FAIL.
  for (int bad : {0, -1, 102})
  {
    EXPECT_EQ(pts.GetCoordinates(bad), nullptr);
    EXPECT_EQ(pts.Get(bad, p), E_FAIL);
  }
  pts.RemoveAll();
  EXPECT_EQ(pts.GetCoordinates(1), nullptr);
}

TEST(RKMSegmentedArrays, BitSetAgainstVectorOfBool)
{
  RKMPolyBitSet bits;
  ASSERT_EQ(bits.Set(70, true), S_OK);
  // Bits are kept in 32-bit words: bit 70 lies in word 2, so three words exist.
  EXPECT_EQ(bits.GetNbWords(), 3);
  EXPECT_TRUE(bits.Test(70));
  EXPECT_FALSE(bits.Test(69));
  EXPECT_FALSE(bits.Test(1000));
  EXPECT_EQ(bits.Set(-1, true), E_FAIL);
  EXPECT_FALSE(bits.Test(-1));
  EXPECT_EQ(bits.Set(200, false), S_OK); // clearing still appends the word
  // Bit 200 lies in word 6, so there are now seven words.
  EXPECT_EQ(bits.GetNbWords(), 7);
  bits.Clear();
  EXPECT_EQ(bits.GetNbWords(), 0);

  const unsigned seed = 20240530;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  std::vector<bool> model;
  for (int step = 0; step < 200000; ++step)
  {
    // Op 0 resets, ops below 500 set or clear by parity, and the rest test.
    const int bit = static_cast<int>(rng() % 70000), op = static_cast<int>(rng() % 1000);
    if (op == 0)
    {
      // Reset clears the bits but keeps the words, which assign mirrors by keeping the model's
      // length; Clear above drops the words.
      bits.Reset();
      model.assign(model.size(), false);
    }
    else if (op < 500)
    {
      ASSERT_EQ(bits.Set(bit, op & 1), S_OK);
      if (static_cast<size_t>(bit) >= model.size())
        model.resize((bit / 32 + 1) * 32, false);
      model[bit] = op & 1;
    }
    else
      ASSERT_EQ(bits.Test(bit), static_cast<size_t>(bit) < model.size() && model[bit]) << "step " << step;
  }
  EXPECT_EQ(static_cast<size_t>(bits.GetNbWords()) * 32, model.size());
}

TEST(RKMSegmentedArrays, IndexPointsListShrinksOnly)
{
  RKM2DIndexPointsList list;
  RKM2DIndexPoint p;
  for (int i = 1; i <= 100; ++i)
  {
    p.Set(i, -i, i * 10);
    // PushBack returns the 1-based position.
    ASSERT_EQ(list.PushBack(p), i);
  }
  // 100 points fill a table of 128.
  EXPECT_EQ(list.Capacity(), 128);
  EXPECT_EQ(list[101].GetIndex(), 0); // chunks are created zeroed
  // Resize ignores a negative size and any size above the current one.
  list.Resize(-1);
  list.Resize(500);
  EXPECT_EQ(list.Size(), 100);
  list.Resize(40);
  EXPECT_EQ(list.Size(), 40);
  // Cutting to 40 elements lowers the capacity to 64.
  EXPECT_EQ(list.Capacity(), 64);
  EXPECT_EQ(list.Get(41, p), E_FAIL);
  EXPECT_EQ(list.Set(0, p), E_FAIL);
  ASSERT_EQ(list.Get(40, p), S_OK);
  // The third argument of p.Set is what GetIndex reads back: element 40 was given 400.
  EXPECT_EQ(p.GetIndex(), 400);
  p.SetPosition(0.5, 1.5);
  // Set writes the whole point, so element 1 now has position 0.5, 1.5.
  ASSERT_EQ(list.Set(1, p), S_OK);
  EXPECT_EQ(list[1].GetX(), 0.5);
  EXPECT_EQ(list[1].GetY(), 1.5);
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.PushBack(p), 1); // growth starts again from an empty table
}

TEST(RKMSegmentedArrays, TableGrowthCopiesAndCuts)
{
  RKMSegmentedArray<int, 2> a, b;
  for (int i = 1; i <= 9; ++i)
    ASSERT_NE(a.Append(i), nullptr);
  EXPECT_EQ(a.NbSlots(), 4); // 2, then doubled when the third chunk of 4 opened
  // CopyFrom makes a deep copy: changing a afterwards leaves b as it was.
  ASSERT_TRUE(b.CopyFrom(a));
  a[1] = 42;
  EXPECT_EQ(b[1], 1);
  EXPECT_EQ(b[9], 9);
  // Shrinking to 5 elements drops the table to 2 slots and shrinking to 0 drops it entirely;
  // appending again starts with 2.
  b.Shrink(5);
  EXPECT_EQ(b.NbSlots(), 2);
  b.Shrink(0);
  EXPECT_EQ(b.NbSlots(), 0);
  ASSERT_NE(b.Append(7), nullptr);
  EXPECT_EQ(b.NbSlots(), 2);
}

namespace
{
struct Item
{
  int key;
  int order;
};
class ByKey : public RKMCompareElements
{
public:
  int Compare(const void *a, const void *b) const override
  {
    // The subtraction stays within int range because the keys here are small non-negative numbers.
    return static_cast<const Item *>(a)->key - static_cast<const Item *>(b)->key;
  }
  unsigned int Hash(const void *e) const override { return static_cast<const Item *>(e)->key; }
};
// One comparison object serves every sort and the reference sort.
const ByKey kByKey;

// Counts the workers, or refuses every one so that the calling thread sorts their halves.
class WatchedSort : public RKMMergeSort
{
public:
  WatchedSort(int threads, bool refuse) : RKMMergeSort(&kByKey, threads), m_refuse(refuse) {}
  mutable std::atomic<int> started{0};

protected:
  // Returning E_FAIL refuses the worker; otherwise the count goes up before the base class starts
  // it.
  HRESULT StartWorker(RKMThreads &worker) const override
  {
    if (m_refuse)
      return E_FAIL;
    started.fetch_add(1);
    return RKMMergeSort::StartWorker(worker);
  }

private:
  bool m_refuse;
};

// Keys with many ties; the result must be std::stable_sort's, ties in input order.
void CheckSort(const RKMMergeSort &sort, int n, unsigned seed)
{
  SCOPED_TRACE(testing::Message() << "n " << n << " seed " << seed);
  std::mt19937 rng(seed);
  std::vector<Item> items(n);
  std::vector<void *> array(n), expected;
  for (int i = 0; i < n; ++i)
  {
    // Keys fall in 0 to n/8 + 1, about eight items per key, and order records the input position.
    items[i] = {static_cast<int>(rng() % (n / 8 + 2)), i};
    array[i] = &items[i];
  }
  expected = array;
  // Equal keys compare as 0, so the stable reference keeps ties in input order; comparing the
  // pointer arrays checks that RKMMergeSort does the same.
  std::stable_sort(expected.begin(), expected.end(), [](void *a, void *b) { return kByKey.Compare(a, b) < 0; });
  ASSERT_EQ(sort.Sort(array.data(), n), S_OK);
  EXPECT_EQ(array, expected);
}
} // namespace

TEST(RKMSegmentedArrays, MergeSortIsStableOnAnyThreadCount)
{
  // 0, negative and very large thread counts must come out within 1 to kMaxThreads.
  for (int threads : {1, 2, 4, 7, 0, -3, 1000000})
  {
    RKMMergeSort sort(&kByKey, threads);
    EXPECT_GE(sort.GetThreadCount(), 1);
    EXPECT_LE(sort.GetThreadCount(), RKMMergeSort::kMaxThreads);
    // Sizes 15, 16 and 17 straddle 16, next to empty, single-element and large inputs.
    for (int n : {0, 1, 2, 15, 16, 17, 1000, 100000})
      CheckSort(sort, n, 7 + n);
  }
  RKMMergeSort sort(&kByKey, 4);
  EXPECT_EQ(sort.Sort(nullptr, 0), S_OK);
  // A null array is accepted only when there is nothing to sort.
  EXPECT_EQ(sort.Sort(nullptr, 2), E_INVALIDARG);
  // Without a comparison object, pointers are ordered by value.
  std::vector<int> cells(50);
  std::vector<void *> byAddress;
  for (int i = 49; i >= 0; --i)
    byAddress.push_back(&cells[i]);
  // Pointers given in falling address order must come out rising.
  ASSERT_EQ(RKMMergeSort(nullptr, 2).Sort(byAddress.data(), 50), S_OK);
  EXPECT_TRUE(std::is_sorted(byAddress.begin(), byAddress.end()));
}

TEST(RKMSegmentedArrays, MergeSortWorkers)
{
  WatchedSort one(1, false), four(4, false), refused(4, true);
  EXPECT_EQ(one.GetDepthLimit(1000), 2);
  EXPECT_EQ(four.GetDepthLimit(1000), 4);
  EXPECT_EQ(four.GetDepthLimit(40), 3); // t = 40 / 16
  CheckSort(one, 1000, 11);
  CheckSort(four, 1000, 12);
  EXPECT_EQ(one.started.load(), 0);
  // Four threads start three workers for 1000 elements, and a single thread starts none.
  EXPECT_EQ(four.started.load(), 3);
  CheckSort(refused, 1000, 13); // halves whose worker did not start are sorted all the same
}
