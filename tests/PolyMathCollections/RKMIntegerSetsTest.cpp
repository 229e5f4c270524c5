/*
 * Tests a pool of int buffers and two containers of integer sets that share it: one addresses sets
 * by number or by handle, the other by key. Small cases cover the size classes of the pool, the
 * reuse of freed buffers and element indices, and the refusal of bad values, sizes, set numbers
 * and handles. A long random run checks many sets against their own multisets after every add,
 * removal by value or by index, and clear. A keyed case checks duplicate keys, growth of the
 * table, set removal and the set iterator.
 */
#include "RKMArrayOfIntegerSets.h"
#include "RKMPoolOfIntBuffers.h"
#include "RKMSetOfIntegerSets.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <vector>

namespace
{
// Collects into a multiset because a set may hold repeated values and the walk order is not
// checked.
std::multiset<int> Walk(RKMIntegerSets::ElementIterator it)
{
  std::multiset<int> out;
  for (; !it.End(); ++it)
    out.insert(*it);
  return out;
}
} // namespace

TEST(RKMPoolOfIntBuffers, SizesAndBadRequests)
{
  const int requests[] = {0, 1, 2, 3, 1024, 1025, -1, INT_MIN, 1 << 30, (1 << 30) + 1, INT_MAX};
  // Sizes round up to a power of two, with 2 as the smallest; 0, negatives and requests above 2^30
  // give 0. For example, 3 gives 4 and 1025 gives 2048.
  const int sizes[] = {0, 2, 2, 4, 1024, 2048, 0, 0, 1 << 30, 0, 0};
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(RKMPoolOfIntBuffers::GetSizeOfBuffer(requests[i]), sizes[i]) << requests[i];
  RKMPoolOfIntBuffers pool;
  int size = 7;
  // Bad requests return null and also set the size output, which started at 7, to 0.
  for (int n : {0, -1, (1 << 30) + 1})
    EXPECT_TRUE(pool.NewBuffer(n, size) == nullptr && size == 0);
  // Small buffers of one class tile their blocks without overlap; a freed one is handed out next.
  std::vector<int *> b;
  for (int i = 0; i < 300; ++i)
  {
    b.push_back(pool.NewBuffer(7, size));
    ASSERT_EQ(size, 8);
    // Each buffer is filled with its own number, so an overlap with a later buffer would change
    // slot 7 before the check below.
    for (int j = 0; j < 8; ++j)
      b.back()[j] = i;
  }
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(b[i][7], i);
  pool.DeleteBuffer(b[17], 8);
  // A request of 5 falls in the same 8-int class, so the buffer just freed is handed out first.
  EXPECT_EQ(pool.NewBuffer(5, size), b[17]);
  int *large = pool.NewBuffer(3000, size);
  ASSERT_TRUE(large && size == 4096);
  large[4095] = 1;
  pool.DeleteBuffer(large, 4096);
}

TEST(RKMIntegerSets, IndicesAndSlotReuse)
{
  RKMArrayOfIntegerSets s(1);
  int i7 = 0, i9 = 0, i11 = 0, i5 = 0;
  ASSERT_EQ(s.AddElement(0, 7, &i7), S_OK);
  ASSERT_EQ(s.AddElement(0, 9, &i9), S_OK);
  ASSERT_EQ(s.AddElement(0, 11, &i11), S_OK);
  // Indices start at 1, in insertion order.
  EXPECT_TRUE(i7 == 1 && i9 == 2 && i11 == 3);
  EXPECT_EQ(s.RemoveElement(0, 9), S_OK);
  EXPECT_EQ(s.RemoveElement(0, 9), E_FAIL);
  // The index 2 freed by removing 9 goes to the next element added.
  ASSERT_EQ(s.AddElement(0, 5, &i5), S_OK);
  EXPECT_EQ(i5, 2);
  EXPECT_EQ(Walk(RKMArrayOfIntegerSets::Iterator(s, 0)), (std::multiset<int>{5, 7, 11}));
  EXPECT_EQ(s.RemoveElementGivenItsIndex(0, 2), S_OK);
  // Index 2 is free after the first removal; 0 and INT_MAX name no slot.
  EXPECT_EQ(s.RemoveElementGivenItsIndex(0, 2), E_FAIL);
  EXPECT_EQ(s.RemoveElementGivenItsIndex(0, 0), E_FAIL);
  EXPECT_EQ(s.RemoveElementGivenItsIndex(0, INT_MAX), E_FAIL);
  EXPECT_TRUE(s.RemoveElement(0, 7) == S_OK && s.RemoveElement(0, 11) == S_OK);
  EXPECT_EQ(s.GetNbElements(0), 0);
  EXPECT_TRUE(RKMArrayOfIntegerSets::Iterator(s, 0).End());
  EXPECT_EQ(s.RemoveElement(0, 11), E_FAIL);
}

TEST(RKMIntegerSets, GrownBufferLeavesNoStaleSlots)
{
  // A = {20 … 25} grows 4 → 8 → 16 ints, returning its full 8-int buffer; B = {10, 11} grows into it.
  RKMArrayOfIntegerSets s(2);
  for (int v = 20; v <= 25; ++v)
    ASSERT_EQ(s.AddElement(0, v), S_OK);
  ASSERT_EQ(s.AddElement(1, 10), S_OK);
  ASSERT_EQ(s.AddElement(1, 11), S_OK);
  // Removal by value and by index must ignore whatever the reused buffer holds beyond set 1's two
  // elements.
  EXPECT_EQ(s.RemoveElement(1, 23), E_FAIL);
  EXPECT_EQ(s.RemoveElementGivenItsIndex(1, 4), E_FAIL);
  EXPECT_EQ(s.GetNbElements(1), 2);
  EXPECT_EQ(Walk(RKMArrayOfIntegerSets::Iterator(s, 1)), (std::multiset<int>{10, 11}));
}

TEST(RKMIntegerSets, BadValuesSizesAndSetNumbers)
{
  RKMArrayOfIntegerSets s(2);
  // INT_MAX and negative values are refused, while INT_MAX - 1 is stored.
  EXPECT_EQ(s.AddElement(0, INT_MAX), E_FAIL);
  EXPECT_EQ(s.AddElement(0, -1), E_FAIL);
  EXPECT_EQ(s.RemoveElement(0, INT_MAX), E_FAIL);
  EXPECT_EQ(s.AddElement(0, INT_MAX - 1), S_OK);
  EXPECT_EQ(Walk(RKMArrayOfIntegerSets::Iterator(s, 0)), (std::multiset<int>{INT_MAX - 1}));
  // Negative sizes and large ones, such as 2^30 - 2, are refused.
  for (int n : {-1, -2, INT_MIN, (1 << 30) - 2, INT_MAX})
    EXPECT_EQ(s.Size(1, n), E_FAIL) << n;
  EXPECT_EQ(s.Size(0, 4), E_FAIL);
  ASSERT_EQ(s.Size(1, 0), S_OK);
  // After the first Size(1, 0) succeeds, the same call on the now empty set fails.
  EXPECT_TRUE(s.GetNbElements(1) == 0 && s.Size(1, 0) == E_FAIL);
  // Set numbers below 0, or at or past the set count (here 2), fail for every operation, and their
  // handles fail too.
  for (int set : {-1, 2, INT_MAX, INT_MIN})
  {
    EXPECT_TRUE(s.AddElement(set, 1) == E_FAIL && s.RemoveElement(set, 1) == E_FAIL &&
                s.RemoveElementGivenItsIndex(set, 1) == E_FAIL && s.RemoveAllElements(set) == E_FAIL &&
                s.Size(set, 1) == E_FAIL && s.GetNbElements(set) == 0);
    EXPECT_TRUE(RKMArrayOfIntegerSets::Iterator(s, set).End());
    void *h = RKMArrayOfIntegerSets::CastAsHandleOfSet(set);
    EXPECT_TRUE(s.AddElement(h, 1) == E_FAIL && s.GetNbElements(h) == 0);
  }
  EXPECT_EQ(s.AddElement(static_cast<void *>(nullptr), 1), E_FAIL);
  // AddSet makes set number 2 valid.
  EXPECT_EQ(s.AddSet(), S_OK);
  EXPECT_EQ(s.AddElement(2, 1), S_OK);
}

// Many sets share one pool; each is checked against its own multiset through every growth, free-slot
// reuse, emptying and removal by index. Addressed by number, by handle and by key.
TEST(RKMIntegerSets, RandomRunAgainstMultisets)
{
  const unsigned seed = 77031;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  constexpr int kSets = 60;
  // The array starts with 30 sets and AddSet brings it to 60, so growth of the set table is part
  // of the run.
  RKMArrayOfIntegerSets array(kSets / 2);
  RKMSetOfIntegerSets keyed;
  std::vector<std::multiset<int>> refA(kSets), refK(kSets);
  while (array.GetNbSets() < kSets)
    ASSERT_EQ(array.AddSet(), S_OK);
  for (int k = 0; k < kSets; ++k)
  {
    void *h;
    ASSERT_EQ(keyed.AddSet(static_cast<RKMWord>(1000 + k), h), S_OK);
  }
  for (int step = 0; step < 60000; ++step)
  {
    const int set = static_cast<int>(rng() % kSets);
    const bool byKey = rng() % 2;
    // Handles of the keyed sets die when the table changes: each step finds its set again.
    void *h = byKey ? keyed.Find(static_cast<RKMWord>(1000 + set))
                    : RKMArrayOfIntegerSets::CastAsHandleOfSet(set);
    // Each step picks the keyed table or the numbered array; for the array, odd op values use the
    // handle calls and even ones the number calls.
    RKMIntegerSets &sets = byKey ? static_cast<RKMIntegerSets &>(keyed) : array;
    std::multiset<int> &ref = byKey ? refK[set] : refA[set];
    const int value = static_cast<int>(rng() % 40);
    const unsigned op = rng() % 100;
    if (op < 55)
    {
      const HRESULT hr = byKey || op % 2 ? sets.AddElement(h, value) : array.AddElement(set, value);
      ASSERT_EQ(hr, S_OK);
      ref.insert(value);
    }
    else if (op < 85)
    {
      auto it = ref.find(value);
      const HRESULT hr = byKey || op % 2 ? sets.RemoveElement(h, value) : array.RemoveElement(set, value);
      // Removing a value that is not present must fail and leave the set unchanged.
      ASSERT_EQ(hr, it == ref.end() ? E_FAIL : S_OK);
      if (it != ref.end())
        ref.erase(it);
    }
    else if (op < 92)
    {
      // Any index: it names an element only if the walk gives it, whatever the slots past the used ones hold.
      const int index = 1 + static_cast<int>(rng() % 24);
      int v = -1;
      for (RKMIntegerSets::ElementIterator it(sets, h); !it.End(); ++it)
        if (it.GetIndex() == index)
          v = *it;
      // The expected result comes from the walk itself: an index that no walked element carries
      // must fail.
      ASSERT_EQ(sets.RemoveElementGivenItsIndex(h, index), v < 0 ? E_FAIL : S_OK);
      if (v >= 0)
        ref.erase(ref.find(v));
    }
    else if (op < 98 && !ref.empty())
    {
      RKMIntegerSets::ElementIterator it(sets, h);
      // Skipping fewer than ref.size() elements lands on a present element.
      for (int skip = static_cast<int>(rng() % ref.size()); skip > 0; --skip)
        ++it;
      const int v = *it;
      ASSERT_EQ(sets.RemoveElementGivenItsIndex(h, it.GetIndex()), S_OK);
      ref.erase(ref.find(v));
    }
    else
    {
      // This is reached for op 98 and 99, and also for 92 to 97 when the set is empty, because the
      // branch above needs an element.
      ASSERT_EQ(sets.RemoveAllElements(h), S_OK);
      ref.clear();
    }
    // After every step, the count and the multiset of values must match the model.
    ASSERT_EQ(sets.GetNbElements(h), static_cast<int>(ref.size()));
    ASSERT_EQ(Walk(RKMIntegerSets::ElementIterator(sets, h)), ref);
  }
  // A final pass by number checks that no numbered set was changed by the work on the others.
  for (int k = 0; k < kSets; ++k)
    ASSERT_EQ(Walk(RKMArrayOfIntegerSets::Iterator(array, k)), refA[k]) << "set " << k;
}

TEST(RKMSetOfIntegerSets, KeysHandlesAndRemoval)
{
  RKMSetOfIntegerSets s;
  void *h = nullptr, *again = nullptr;
  // Adding a key that exists returns S_FALSE and the handle already held.
  ASSERT_EQ(s.AddSet(7, h), S_OK);
  ASSERT_EQ(s.AddElement(h, 3), S_OK);
  EXPECT_EQ(s.AddSet(7, again), S_FALSE);
  EXPECT_EQ(again, h);
  // Growing the table past its inline room moves the entries: handles are taken again.
  for (RKMWord k = 100; k < 200; ++k)
  {
    void *other;
    ASSERT_EQ(s.AddSet(k, other), S_OK);
    ASSERT_EQ(s.AddElement(other, static_cast<int>(k)), S_OK);
  }
  // Key 7 plus keys 100 to 199 make 101 sets.
  EXPECT_EQ(s.GetNbSets(), 101);
  EXPECT_EQ(Walk(RKMIntegerSets::ElementIterator(s, s.Find(7))), (std::multiset<int>{3}));
  // A second removal of the same key reports S_FALSE, and Find then gives null.
  EXPECT_TRUE(s.RemoveSet(150) == S_OK && s.RemoveSet(150) == S_FALSE && s.Find(150) == nullptr);
  int seen = 0;
  for (RKMSetOfIntegerSets::SetIterator it(s); !it.End(); ++it, ++seen)
  {
    const std::multiset<int> values = Walk(RKMIntegerSets::ElementIterator(s, it.GetSet()));
    // Key 7 holds 3; every other set holds its own key.
    EXPECT_EQ(values, (std::multiset<int>{it.GetKey() == 7 ? 3 : static_cast<int>(it.GetKey())}));
  }
  EXPECT_EQ(seen, 100);
  s.RemoveAllSets();
  EXPECT_EQ(s.GetNbSets(), 0);
  // A null handle is refused.
  EXPECT_EQ(s.AddElement(static_cast<void *>(nullptr), 1), E_FAIL);
}
