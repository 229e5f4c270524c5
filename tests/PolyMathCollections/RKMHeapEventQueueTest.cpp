/*
 * Tests a binary heap and an ordered event queue against standard-library models. The heap run
 * feeds random keys with many ties, checks every pop against the smallest key of a multiset, and
 * now and then checks parent-before-child order through storage-order iteration. The queue run
 * mixes inserts, removals and lookups against a std::map. After every step it checks the red–black
 * rules, the parent links, the forward and backward walks, and that iterators kept from insertion
 * still name their elements. Smaller cases cover growth from the heap's inline room, independent
 * copies, duplicate keys and ordering by address when no comparison is given.
 */
#include "RKMCompareElements.h"
#include "RKMEventQueue.h"
#include "RKMHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace
{
struct Item
{
  int key;
};

int KeyOf(const void *p) { return static_cast<const Item *>(p)->key; }
// Returns -1, 0 or 1: the second branch is the bool of a > b, so keys 3 and 5 give -1, keys 5 and
// 3 give 1, and equal keys give 0.
int CompareKeys(const void *a, const void *b) { return KeyOf(a) < KeyOf(b) ? -1 : KeyOf(a) > KeyOf(b); }

// Items with equal keys are equal elements: the queue keeps the first one inserted.
class KeyCompare : public RKMCompareElements
{
public:
  int Compare(const void *a, const void *b) const override { return CompareKeys(a, b); }
  // Equal keys give equal hashes, so the hash agrees with Compare.
  unsigned int Hash(const void *e) const override { return static_cast<unsigned>(KeyOf(e)); }
};

// Every parent comes no later than its children, read through the storage-order iterator.
void ExpectHeapOrder(const RKMHeap &h)
{
  std::vector<void *> a;
  for (RKMHeap::Iterator it(h); !it.End(); ++it)
    a.push_back(*it);
  // The size check makes sure the iterator visited every stored element before order is judged.
  ASSERT_EQ(a.size(), h.Size());
  // Storage position i has its parent at (i - 1) / 2: positions 1 and 2 are checked against 0,
  // positions 5 and 6 against 2.
  for (std::size_t i = 1; i < a.size(); ++i)
    ASSERT_LE(KeyOf(a[(i - 1) / 2]), KeyOf(a[i])) << "position " << i;
}

// The red–black rules and the links: black root, no red node with a red child, the same number of black
// nodes on every path down, parents that match, keys in order. Gives the black height.
int CheckSubtree(RKMEventQueue::Iterator n, RKMEventQueue::Iterator parent, int lo, int hi, int &count)
{
  // An empty child counts as one black node, so a black node with two empty children reports a
  // black height of 2.
  if (n.End())
    return 1;
  ++count;
  EXPECT_TRUE(n.Parent() == parent);
  const int k = KeyOf(n.GetElement());
  // The bounds are exclusive, so a second node with the same key also fails here; the left subtree
  // gets (lo, k) and the right gets (k, hi).
  EXPECT_TRUE(k > lo && k < hi) << k;
  if (!n.IsBlack())
  {
    EXPECT_TRUE(n.Left().End() || n.Left().IsBlack()) << "red-red at " << k;
    EXPECT_TRUE(n.Right().End() || n.Right().IsBlack()) << "red-red at " << k;
  }
  const int l = CheckSubtree(n.Left(), n, lo, k, count);
  const int r = CheckSubtree(n.Right(), n, k, hi, count);
  EXPECT_EQ(l, r) << "black heights differ below " << k;
  return l + (n.IsBlack() ? 1 : 0);
}

void CheckQueue(const RKMEventQueue &q, const std::map<int, Item *> &ref)
{
  int count = 0;
  EXPECT_TRUE(q.Root().End() || q.Root().IsBlack());
  // The int32 limits serve as open outer bounds; the test keys stay within 0 to 399.
  CheckSubtree(q.Root(), RKMEventQueue::Iterator(), INT32_MIN, INT32_MAX, count);
  // The node count from the walk must equal Size, and then the forward and backward walks must
  // match the map's sorted order element by element.
  ASSERT_EQ(count, q.Size());
  ASSERT_EQ(static_cast<std::size_t>(q.Size()), ref.size());
  auto it = ref.begin();
  for (RKMEventQueue::Iterator n = q.First(); !n.End(); ++n, ++it)
    ASSERT_EQ(n.GetElement(), it->second);
  auto rit = ref.rbegin();
  for (RKMEventQueue::Iterator n = q.Last(); !n.End(); --n, ++rit)
    ASSERT_EQ(n.GetElement(), rit->second);
}
} // namespace

TEST(RKMHeap, RandomAddPopWithTiesAgainstSortedCopy)
{
  const unsigned seed = 20240917;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  std::vector<Item> items(6000);
  for (Item &it : items)
    it.key = static_cast<int>(rng() % 40);
  RKMHeap h(0, &CompareKeys);
  std::multiset<int> ref;
  std::size_t next = 0;
  for (int step = 0; step < 12000; ++step)
  {
    // Grow for the first half, drain in the second: the heap passes 32 and many doublings.
    const bool add = next < items.size() && (rng() % 100) < (step < 6000 ? 70u : 30u);
    if (add)
    {
      ASSERT_EQ(h.Add(&items[next]), S_OK);
      ref.insert(items[next++].key);
      continue;
    }
    void *top = nullptr;
    // Adds stop once all 6000 items are used, so the heap can empty in the second half; popping
    // then must report S_FALSE.
    if (ref.empty())
    {
      EXPECT_EQ(h.Pop(top), S_FALSE);
      continue;
    }
    void *first = nullptr;
    ASSERT_EQ(h.First(first), S_OK);
    ASSERT_EQ(h.Pop(top), S_OK);
    // First must peek at the same element that Pop then removes.
    ASSERT_EQ(first, top);
    ASSERT_EQ(KeyOf(top), *ref.begin());
    ref.erase(ref.begin());
    ASSERT_EQ(h.Size(), ref.size());
    // The full order check walks the whole heap, so it runs only on some steps.
    if (step % 97 == 0)
      ExpectHeapOrder(h);
  }
}

TEST(RKMHeap, GrowsFromInlineRoomAndEmptyLeavesOutputAlone)
{
  std::vector<Item> items(33);
  RKMHeap h;
  // A default heap has room for 32; the 33rd add doubles it to 64, and RemoveAll keeps the grown
  // room.
  EXPECT_EQ(h.Capacity(), 32u);
  void *out = &items[0];
  EXPECT_EQ(h.First(out), S_FALSE);
  EXPECT_EQ(h.Pop(out), S_FALSE);
  EXPECT_EQ(out, &items[0]);
  for (Item &it : items)
    ASSERT_EQ(h.Add(&it), S_OK);
  EXPECT_EQ(h.Capacity(), 64u);
  // Without a comparison nothing is reordered: the top stays the first element added.
  ASSERT_EQ(h.First(out), S_OK);
  EXPECT_EQ(out, &items[0]);
  h.RemoveAll();
  EXPECT_TRUE(h.Size() == 0 && h.Capacity() == 64u);
  // A requested size is doubled: 100 gives 200.
  EXPECT_EQ(RKMHeap(100).Capacity(), 200u);
  // Sizes whose double overflows start on the inline room, and grow from it.
  for (std::size_t size : {SIZE_MAX, SIZE_MAX / 2, SIZE_MAX / 16 + 1})
  {
    RKMHeap huge(size, &CompareKeys);
    EXPECT_EQ(huge.Capacity(), 32u);
    for (Item &it : items)
      ASSERT_EQ(huge.Add(&it), S_OK);
  }
}

TEST(RKMHeap, CopiesAreIndependent)
{
  std::vector<Item> items(100);
  // 37 and 100 share no factor, so the keys are a permutation of 0 to 99 and the heaps must pop
  // exactly 0, 1, 2, … 99.
  for (int i = 0; i < 100; ++i)
    items[i].key = (i * 37) % 100;
  RKMHeap small(0, &CompareKeys), large(0, &CompareKeys);
  for (int i = 0; i < 10; ++i)
    small.Add(&items[i]);
  for (Item &it : items)
    large.Add(&it);
  // The small heap stays inside the inline room while the large one has grown, so both copy paths
  // are used; self-assignment through an alias must keep the content.
  RKMHeap copySmall(small), copyLarge(large), assigned;
  assigned = large;
  const RKMHeap &alias = assigned;
  assigned = alias;
  void *p = nullptr;
  // Draining the source and adding to the small heap after the copies show that no copy shares
  // storage with its source.
  while (large.Pop(p) == S_OK)
  {
  }
  small.Add(&items[99]);
  EXPECT_EQ(copySmall.Size(), 10u);
  for (int k = 0; k < 100; ++k)
  {
    ASSERT_TRUE(copyLarge.Pop(p) == S_OK && KeyOf(p) == k);
    ASSERT_TRUE(assigned.Pop(p) == S_OK && KeyOf(p) == k);
  }
  // Assigning a small heap into a grown one keeps the target's own block.
  assigned = small;
  EXPECT_EQ(assigned.Size(), 11u);
  ExpectHeapOrder(assigned);
}

TEST(RKMEventQueue, RandomRunAgainstStdSetKeepsRedBlackRules)
{
  const unsigned seed = 424242;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  KeyCompare cmp;
  RKMEventQueue q(&cmp);
  std::vector<Item> items(4000);
  std::map<int, Item *> ref;
  std::map<int, RKMEventQueue::Iterator> held;
  for (int step = 0; step < 4000; ++step)
  {
    Item &item = items[step];
    // Keys in 0 to 399 over 4000 steps make duplicate inserts and removals of missing keys
    // frequent.
    item.key = static_cast<int>(rng() % 400);
    const unsigned op = rng() % 10;
    // Half the steps insert and three in ten remove (op 5 by element, ops 6 and 7 by held
    // iterator); the rest look up.
    if (op < 5)
    {
      RKMEventQueue::Iterator where;
      const HRESULT hr = q.Insert(&item, where);
      auto present = ref.find(item.key);
      if (present != ref.end())
      {
        // A duplicate key is not stored: the call reports S_FALSE and the iterator names the
        // element already there.
        ASSERT_EQ(hr, S_FALSE);
        ASSERT_EQ(where.GetElement(), present->second);
      }
      else
      {
        ASSERT_EQ(hr, S_OK);
        ref[item.key] = &item;
        held[item.key] = where;
      }
    }
    else if (op < 8)
    {
      // Removing by this step's item takes out the stored element with the same key, because
      // equality goes through Compare.
      auto present = ref.find(item.key);
      if (present == ref.end())
        ASSERT_EQ(q.Remove(&item), S_FALSE);
      else if (op == 5)
        ASSERT_EQ(q.Remove(&item), S_OK);
      else
      {
        const RKMEventQueue::Iterator it = held[item.key];
        ASSERT_EQ(q.Remove(it), S_OK);
        // A second removal through the same iterator reports S_FALSE.
        ASSERT_EQ(q.Remove(it), S_FALSE);
      }
      if (present != ref.end())
      {
        ref.erase(present);
        held.erase(item.key);
      }
    }
    else
    {
      RKMEventQueue::Iterator where;
      const bool found = q.Locate(&item, where);
      ASSERT_EQ(found, ref.count(item.key) == 1);
      if (found)
      {
        ASSERT_EQ(where.GetElement(), ref[item.key]);
      }
    }
    CheckQueue(q, ref);
    // Iterators taken at insertion still name their elements after every other change.
    for (const auto &h : held)
      ASSERT_EQ(h.second.GetElement(), ref[h.first]);
  }
}

TEST(RKMEventQueue, ThreeNodesRootRemovedAndEnds)
{
  KeyCompare cmp;
  RKMEventQueue q(&cmp);
  Item a{1}, b{2}, c{3}, b2{2};
  RKMEventQueue::Iterator ia, ib, ic;
  q.Insert(&a, ia);
  q.Insert(&b, ib);
  q.Insert(&c, ic);
  // Inserting 1, 2, 3 in order must rebalance the tree so that the middle key becomes the root.
  EXPECT_TRUE(q.Root() == ib);
  RKMEventQueue::Iterator again;
  EXPECT_EQ(q.Insert(&b2, again), S_FALSE);
  EXPECT_TRUE(again == ib);
  EXPECT_TRUE(RKMEventQueue::Next(q.Last()).End());
  EXPECT_TRUE(RKMEventQueue::Prev(q.First()).End());
  // b2 has b's key, so removing it takes b out of the tree; a and c keep their iterators.
  EXPECT_EQ(q.Remove(&b2), S_OK);
  EXPECT_TRUE(ia.GetElement() == &a && ic.GetElement() == &c);
  EXPECT_TRUE(q.First() == ia && RKMEventQueue::Next(ia) == ic && RKMEventQueue::Next(ic).End());
  // A default iterator names no element, so removing it reports S_FALSE.
  EXPECT_EQ(q.Remove(RKMEventQueue::Iterator()), S_FALSE);
  q.Clear();
  EXPECT_TRUE(q.Size() == 0 && q.First().End() && q.Last().End() && q.Root().End());
  EXPECT_EQ(q.Insert(&a), S_OK);
}

TEST(RKMEventQueue, WithoutComparisonOrdersByAddress)
{
  RKMEventQueue q;
  std::vector<Item> items(50);
  for (int i = 49; i >= 0; --i)
    ASSERT_EQ(q.Insert(&items[(i * 7) % 50]), S_OK);
  EXPECT_EQ(q.Insert(&items[3]), S_FALSE);
  int i = 0;
  // Items in a vector lie at rising addresses, so the in-order walk must give items[0] through
  // items[49].
  for (RKMEventQueue::Iterator it = q.First(); !it.End(); ++it, ++i)
    ASSERT_EQ(it.GetElement(), &items[i]);
  EXPECT_EQ(i, 50);
  EXPECT_TRUE(q.Find(&items[10]).GetElement() == &items[10]);
}
