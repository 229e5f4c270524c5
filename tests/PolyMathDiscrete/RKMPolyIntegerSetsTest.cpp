/*
 * Checks two integer-set containers: a partition, where adding an element to one subset takes it
 * out of any other, and a cover, where an element can sit in several subsets. The first test
 * checks hand-made cases. The second applies random operations to both containers and, in
 * parallel, to plain vector models. It compares each return code as it goes and compares the full
 * contents every 200 steps. Walk, Elements and SubSets turn the containers' iterators into
 * vectors. Numbers models the expected subset numbering: numbers start at 1, and killed numbers
 * are reused last-killed-first.
 */
#include "RKMPolyIntegerSetCover.h"
#include "RKMPolyIntegerSetPartition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
std::vector<int> Walk(RKMIPolyIntIterator *raw)
{
  // Owns the iterator, so it is deleted when Walk returns; a null pointer gives an empty vector.
  std::unique_ptr<RKMIPolyIntIterator> it(raw);
  std::vector<int> out;
  if (it)
    for (it->Begin(); !it->IsDone(); it->Next())
      out.push_back(it->Get());
  return out;
}

template <class Sets> std::vector<int> Elements(const Sets &sets, int subset)
{
  RKMIPolyIntIterator *it = nullptr;
  // EXPECT rather than ASSERT: a bad return code is recorded, and the walk still runs on whatever
  // pointer was left.
  EXPECT_EQ(sets.GetSubSetElementsIterator(subset, it), S_OK);
  return Walk(it);
}

template <class Sets> std::vector<int> SubSets(const Sets &sets)
{
  RKMIPolyIntIterator *it = nullptr;
  EXPECT_EQ(sets.GetSubSetsIterator(it), S_OK);
  return Walk(it);
}

/// What both containers share: subset numbers made, killed (LIFO reuse) and defined.
struct Numbers
{
  // Slot 0 is padding and stays false, since subset numbers start at 1.
  std::vector<bool> defined{false};
  std::vector<int> killed;
  int Make()
  {
    int s = static_cast<int>(defined.size());
    // The most recently killed number is reused first: make 1, 2, 3, kill 2 then 3, and the next
    // two Make calls give 3 and then 2.
    if (!killed.empty())
      s = killed.back(), killed.pop_back();
    else
      defined.push_back(false);
    defined[s] = true;
    return s;
  }
  std::vector<int> Defined() const
  {
    std::vector<int> out;
    // Ascending from 1, the order the containers' subset iterators are expected to give.
    for (size_t s = 1; s < defined.size(); ++s)
      if (defined[s])
        out.push_back(static_cast<int>(s));
    return out;
  }
};
} // namespace

TEST(RKMPolyIntegerSets, DocumentedCasesAndFaults)
{
  RKMPolyIntegerSetPartition p;
  int s1 = 0, s2 = 0, s = 0;
  EXPECT_TRUE(SubSets(p).empty());
  ASSERT_EQ(p.MakeSubSet(s1), S_OK);
  ASSERT_EQ(p.MakeSubSet(s2), S_OK);
  EXPECT_EQ(std::vector<int>({s1, s2}), std::vector<int>({1, 2}));
  ASSERT_EQ(p.AddElementToSubSet(5, 1), S_OK);
  // In the partition this second add moves 5 out of subset 1, as the next two checks show.
  ASSERT_EQ(p.AddElementToSubSet(5, 2), S_OK);
  EXPECT_TRUE(Elements(p, 1).empty());
  ASSERT_EQ(p.GetContainingSubSet(5, s), S_OK);
  EXPECT_EQ(s, 2);
  // Removing 5 from a subset it is not in changes nothing.
  EXPECT_EQ(p.RemoveElementFromSubSet(5, 1), S_FALSE);
  ASSERT_EQ(p.GetContainingSubSet(5, s), S_OK);
  EXPECT_EQ(s, 2);
  // A killed subset reused comes back empty, its old elements in no subset.
  ASSERT_EQ(p.KillSubSet(2), S_OK);
  // Killing subset 2 leaves 5 in no subset.
  EXPECT_EQ(p.GetContainingSubSet(5, s), E_FAIL);
  EXPECT_EQ(SubSets(p), std::vector<int>({1}));
  ASSERT_EQ(p.MakeSubSet(s), S_OK);
  EXPECT_EQ(s, 2);
  EXPECT_TRUE(Elements(p, 2).empty());
  EXPECT_EQ(p.GetContainingSubSet(5, s), E_FAIL);
  // Element 0 is refused, and so is subset 3, which was never made.
  EXPECT_EQ(p.AddElementToSubSet(0, 1), E_FAIL);
  EXPECT_EQ(p.AddElementToSubSet(1, 3), E_FAIL);

  RKMPolyIntegerSetCover c;
  ASSERT_EQ(c.MakeSubSet(s1), S_OK);
  ASSERT_EQ(c.MakeSubSet(s2), S_OK);
  ASSERT_EQ(c.AddElementToSubSet(5, 1), S_OK);
  ASSERT_EQ(c.AddElementToSubSet(5, 2), S_OK);
  RKMIPolyIntIterator *it = nullptr;
  ASSERT_EQ(c.GetElementSubSetsIterator(5, it), S_OK);
  EXPECT_EQ(Walk(it), std::vector<int>({1, 2}));
  // The test expects EmptySubSet to clear subset 1's element list while element 5 still lists
  // subsets 1 and 2.
  ASSERT_EQ(c.EmptySubSet(1), S_OK);
  EXPECT_TRUE(Elements(c, 1).empty());
  ASSERT_EQ(c.GetElementSubSetsIterator(5, it), S_OK);
  EXPECT_EQ(Walk(it), std::vector<int>({1, 2}));
  ASSERT_EQ(c.KillSubSet(1), S_OK);
  ASSERT_EQ(c.MakeSubSet(s), S_OK);
  EXPECT_EQ(s, 1);
  // No element above 5 was ever added, so element 6 is unknown to the cover.
  EXPECT_EQ(c.GetElementSubSetsIterator(6, it), E_FAIL);
  // The remade subset 1 starts empty, so 5 is not in it.
  EXPECT_EQ(c.RemoveElementFromSubSet(5, 1), S_FALSE);
}

TEST(RKMPolyIntegerSets, RandomRunsMatchReferences)
{
  constexpr unsigned kSeed = 1618;
  // The seed is attached to every failure message so that a run can be repeated.
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937 rng(kSeed);
  RKMPolyIntegerSetCover cover;
  RKMPolyIntegerSetPartition part;
  Numbers numbers;
  // Cover: elements of each subset and subsets of each element; partition: lists and owners.
  std::vector<std::vector<int>> coverSets(1), coverElements(1), partSets(1);
  std::vector<int> owner(1);
  // Removes only the first occurrence of x and reports whether there was one.
  auto erase = [](std::vector<int> &v, int x) {
    auto at = std::find(v.begin(), v.end(), x);
    if (at == v.end())
      return false;
    v.erase(at);
    return true;
  };
  for (int step = 0; step < 20000; ++step)
  {
    // Twelve codes: 0 makes, 1 kills, 2 empties, 3 to 7 add (5 in 12), and 8 to 11 remove (4 in
    // 12).
    const int op = static_cast<int>(rng() % 12);
    // s can be 0 or one past the last number, so undefined subsets are also tried.
    const int s = static_cast<int>(rng() % (numbers.defined.size() + 1));
    // e can be 0, which every call must refuse.
    const int e = static_cast<int>(rng() % 60);
    const bool ok = s >= 1 && s < static_cast<int>(numbers.defined.size()) && numbers.defined[s];
    // Keeps at least two defined subsets, so kills and adds have targets.
    if (op == 0 || numbers.Defined().size() < 2)
    {
      int made = 0, madeToo = 0;
      const int expected = numbers.Make();
      ASSERT_EQ(cover.MakeSubSet(made), S_OK);
      ASSERT_EQ(part.MakeSubSet(madeToo), S_OK);
      ASSERT_EQ(made, expected);
      ASSERT_EQ(madeToo, expected);
      // Grows the models when Make appended a new number; a reused number instead has its old
      // lists cleared below.
      coverSets.resize(numbers.defined.size());
      partSets.resize(numbers.defined.size());
      coverSets[made].clear();
      // After a kill, owner still names the dead subset, so a reused number first frees the
      // elements it held.
      for (int x : partSets[made])
        if (owner[x] == made)
          owner[x] = 0;
      partSets[made].clear();
    }
    else if (op == 1)
    {
      ASSERT_EQ(cover.KillSubSet(s), ok ? S_OK : E_FAIL);
      ASSERT_EQ(part.KillSubSet(s), ok ? S_OK : E_FAIL);
      if (ok)
        numbers.defined[s] = false, numbers.killed.push_back(s);
    }
    else if (op == 2)
    {
      ASSERT_EQ(cover.EmptySubSet(s), ok ? S_OK : E_FAIL);
      ASSERT_EQ(part.EmptySubSet(s), ok ? S_OK : E_FAIL);
      if (ok)
      {
        coverSets[s].clear();
        for (int x : partSets[s])
          owner[x] = 0;
        partSets[s].clear();
      }
    }
    else if (op <= 7)
    {
      // No upper bound on e: adding an element beyond the largest seen so far makes it known.
      const bool valid = ok && e >= 1;
      ASSERT_EQ(cover.AddElementToSubSet(e, s), valid ? S_OK : E_FAIL);
      ASSERT_EQ(part.AddElementToSubSet(e, s), valid ? S_OK : E_FAIL);
      if (valid)
      {
        if (static_cast<int>(coverElements.size()) <= e)
          coverElements.resize(e + 1), owner.resize(e + 1);
        // A repeated add is appended again, so the model expects the cover to list the element
        // twice; a removal then takes out one copy.
        coverSets[s].push_back(e);
        coverElements[e].push_back(s);
        // A partition add, even to the element's current subset, takes it from its old list and
        // appends it at the end.
        if (owner[e])
          erase(partSets[owner[e]], e);
        partSets[s].push_back(e);
        owner[e] = s;
      }
    }
    else
    {
      // Elements above the largest ever added are unknown, so removing them must fail.
      const bool valid = ok && e >= 1 && e < static_cast<int>(owner.size());
      const bool inCover = valid && erase(coverSets[s], e);
      if (inCover)
        erase(coverElements[e], s);
      ASSERT_EQ(cover.RemoveElementFromSubSet(e, s), !valid ? E_FAIL : inCover ? S_OK : S_FALSE);
      const bool inPart = valid && owner[e] == s;
      ASSERT_EQ(part.RemoveElementFromSubSet(e, s), !valid ? E_FAIL : inPart ? S_OK : S_FALSE);
      if (inPart)
        erase(partSets[s], e), owner[e] = 0;
    }
    // The full comparison runs every 200 steps, starting at step 0.
    if (step % 200 != 0)
      continue;
    ASSERT_EQ(SubSets(cover), numbers.Defined());
    ASSERT_EQ(SubSets(part), numbers.Defined());
    for (size_t t = 1; t < numbers.defined.size(); ++t)
    {
      ASSERT_EQ(Elements(cover, int(t)), coverSets[t]);
      ASSERT_EQ(Elements(part, int(t)), partSets[t]);
    }
    for (size_t x = 1; x < owner.size(); ++x)
    {
      RKMIPolyIntIterator *it = nullptr;
      // Every element below owner.size() answers S_OK, whether or not it was added, because owner
      // only grows to the largest element added.
      ASSERT_EQ(cover.GetElementSubSetsIterator(int(x), it), S_OK);
      ASSERT_EQ(Walk(it), coverElements[x]);
      int t = -1;
      // An owner that has been killed counts as no owner.
      const bool in = owner[x] != 0 && numbers.defined[owner[x]];
      ASSERT_EQ(part.GetContainingSubSet(int(x), t), in ? S_OK : E_FAIL);
      // On failure t is expected to be reset from -1 to 0.
      ASSERT_EQ(t, in ? owner[x] : 0);
    }
  }
}
