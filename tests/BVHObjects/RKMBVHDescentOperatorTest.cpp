#include "BVHDescentOracle.h"
#include "RKMBVHPickingCallback.h"
#include "RKMBVHPickingOperator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>

// While set, arrays allocated without exceptions are refused: the walks grow their stacks that way.
static bool refuseNothrowArrays = false;

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
  try
  {
    return refuseNothrowArrays ? nullptr : ::operator new[](size);
  }
  catch (...)
  {
    return nullptr;
  }
}

namespace
{
using namespace bvhtest;

// Walks one tree (or the pair, when b is given) with the reference, or with the operator: its depths are
// scrambled first and must be back to zero after the walk.
HRESULT Descend(bool reference, const Plain &a, const Plain *b, Script &s)
{
  int d1 = 0, d2 = 0;
  if (reference)
    return b ? RefPair(a, 0, *b, 0, s, d1, d2) : RefSingle(a, 0, s, d1);
  const auto ta = MakeTree(Build(a)), tb = MakeTree(b ? Build(*b) : nullptr);
  RecordingOperator op(s);
  op.Scramble();
  const HRESULT r = b ? op.Descend(*ta, *tb) : op.Descend(*ta);
  EXPECT_EQ(b ? op.GetDepth1() * 100 + op.GetDepth2() : op.GetDepth(), 0) << "depths after the walk";
  return r;
}

// First without a stop, to learn the walk's length, then stopped somewhere inside it: same calls, same answer.
void ExpectSameWalk(std::uint64_t seed, Rng &g, const Plain &a, const Plain *b,
                    const std::function<void(Script &)> &setup = nullptr)
{
  SCOPED_TRACE(::testing::Message() << (b ? "pair" : "single") << ", seed " << seed);
  long stopAfter = -1;
  for (int pass = 0; pass < 2; ++pass)
  {
    Script want(seed), got(seed);
    if (setup)
      setup(want), setup(got);
    want.stopAfter = got.stopAfter = stopAfter;
    EXPECT_EQ(Descend(false, a, b, got), Descend(true, a, b, want)) << "pass " << pass;
    EXPECT_TRUE(SameLog(want.log, got.log)) << "pass " << pass;
    stopAfter = static_cast<long>(g() % (want.log.size() + 1));
  }
}

TEST(RKMBVHDescentOperator, MatchesTheReferenceOnRandomTrees)
{
  std::printf("single descents over seeds 1..300, pair descents over seeds 1..200\n");
  for (std::uint64_t seed = 1; seed <= 300; ++seed)
  {
    Rng g(seed), h(seed * 7919);
    ExpectSameWalk(seed, g, RandomTree(g, 60), nullptr);
    if (seed > 200)
      continue;
    const Plain first = RandomTree(h, 30), second = RandomTree(h, 30);
    ExpectSameWalk(seed, h, first, &second);
  }
}

// Deeper than the walks keep inline, so their stacks grow; every filter passes, so the walks go deep.
TEST(RKMBVHDescentOperator, MatchesTheReferenceOnDeepChains)
{
  Plain chain(150);
  for (int n = 0; n + 1 < 150; ++n)
    chain[n] = n % 20 == 3 ? std::vector<int>{-1, n + 1, 149} : std::vector<int>{n + 1};
  const auto pass = [](Script &s) { s.filter1 = [](int) { return true; }, s.filter2 = [](int, int) { return true; }; };
  std::printf("single and pair descents of a 150-node chain over seeds 1..20\n");
  for (std::uint64_t seed = 1; seed <= 20; ++seed)
  {
    Rng g(seed);
    ExpectSameWalk(seed, g, chain, nullptr, pass);
    ExpectSameWalk(seed, g, chain, &chain, pass);
  }
}

// Counts the leaves and the pairs; a chain against itself opens one side at a time, level with each other.
class CountingWalk : public RKMBVHDescentOperator
{
public:
  using RKMBVHDescentOperator::Descend;
  long leaves = 0, pairs = 0, ends = 0;
  int leafDepth = -1;

protected:
  HRESULT ProcessLeafNode(RKMBVHNodeConst &) override { return leafDepth = depth, ++leaves, S_OK; }
  HRESULT ProcessLeafNodes(RKMBVHNodeConst &, RKMBVHNodeConst &) override { return leafDepth = depth1, ++leaves, S_OK; }
  unsigned char Filter(RKMBVHNodeConst &, RKMBVHNodeConst &) override { return ++pairs, 1; }
  int Choose(RKMBVHNodeConst &, RKMBVHNodeConst &) override { return depth1 == depth2 ? ChooseFirst : ChooseSecond; }
  void End(RKMBVHNodeConst &, RKMBVHNodeConst &) override { ++ends; }
};

TEST(RKMBVHDescentOperator, WalksChainsOfAnyDepth)
{
  const int n = 200000;
  RKMBVHNode *root = new RKMBVHNode, *last = root;
  for (int k = 1; k < n; ++k)
  {
    RKMBVHNode *next = new RKMBVHNode;
    ASSERT_TRUE(next && last->AddChild(next));
    last = next;
  }
  const auto chain = MakeTree(root), small = MakeTree(Build({{1, 2}, {}, {}}));
  CountingWalk single, paired, self;
  EXPECT_TRUE(single.Descend(*chain) == S_OK && single.leaves == 1 && single.leafDepth == n - 1);
  EXPECT_TRUE(paired.Descend(*chain, *small) == S_OK && paired.leaves == 2 && paired.pairs == 2 * n);
  EXPECT_TRUE(self.Descend(*chain, *chain) == S_OK && self.leaves == 1 && self.leafDepth == n - 1);
  EXPECT_TRUE(self.pairs == 2 * n - 1 && self.ends == self.pairs);

  // With no memory to grow the stack, the walks end, the open pairs closed and the depths back at 0.
  CountingWalk starvedSingle, starvedPair;
  refuseNothrowArrays = true;
  const HRESULT single0 = starvedSingle.Descend(*chain), pair0 = starvedPair.Descend(*chain, *chain);
  refuseNothrowArrays = false;
  EXPECT_TRUE(single0 == E_OUTOFMEMORY && starvedSingle.leaves == 0 && starvedSingle.GetDepth() == 0);
  EXPECT_TRUE(pair0 == E_OUTOFMEMORY && starvedPair.pairs > 1 && starvedPair.ends == starvedPair.pairs);
  EXPECT_TRUE(starvedPair.GetDepth1() == 0 && starvedPair.GetDepth2() == 0);
}

// A pair walk spelled out call by call; the reference must give the same log, so these also pin the
// reference.
void ExpectWalk(const Plain &a, const Plain &b, const std::function<void(Script &)> &setup, HRESULT result,
                const std::vector<std::string> &log)
{
  for (bool reference : {false, true})
  {
    Script s(1);
    setup(s);
    EXPECT_EQ(Descend(reference, a, &b, s), result) << (reference ? "the reference" : "");
    EXPECT_TRUE(SameLog(log, s.log)) << (reference ? "the reference" : "");
  }
}

// Every pair passes the filter; leaf pairs answer `leaf`, Choose answers `choice`.
std::function<void(Script &)> Pairs(HRESULT leaf, int choice, long stopAfter = -1)
{
  return [=](Script &s)
  {
    s.filter2 = [](int, int) { return true; };
    s.leaf2 = [leaf](int, int) { return leaf; };
    s.choose = [choice](int, int) { return choice; };
    s.stopAfter = stopAfter;
  };
}

TEST(RKMBVHDescentOperator, HandWrittenWalks)
{
  const Plain bushy = {{1, -1, 2}, {3, 4}, {}, {}, {}}, single = {{}}, two = {{1, 2}, {}, {}};
  {
    // Choosing to open a leaf is ignored; the null child is skipped after the stop question.
    SCOPED_TRACE("a leaf opens only the other side");
    // clang-format off
    const std::vector<std::string> log = {
        "stop?0", "filter 0,0 @0,0 ->1", "choose 0,0 @0,0 ->1",
        "stop?0", "stop?0", "filter 0,1 @0,1 ->1", "choose 0,1 @0,1 ->1",
        "stop?0", "stop?0", "filter 0,3 @0,2 ->1", "leaves 0,3 @0,2", "end 0,3 @0,2",
        "stop?0", "stop?0", "filter 0,4 @0,2 ->1", "leaves 0,4 @0,2", "end 0,4 @0,2", "end 0,1 @0,1",
        "stop?0", "stop?0", "stop?0", "filter 0,2 @0,1 ->1", "leaves 0,2 @0,1", "end 0,2 @0,1", "end 0,0 @0,0"};
    ExpectWalk(single, bushy, Pairs(S_OK, 1), S_OK, log);
    // clang-format on
  }
  {
    // The failed pair is the last walked, so its answer is the walk's; the outer loop asks no stop.
    SCOPED_TRACE("a stop right after a leaf pair still closes the open pairs");
    // clang-format off
    const std::vector<std::string> log = {
        "stop?0", "filter 0,0 @0,0 ->1", "choose 0,0 @0,0 ->0",
        "stop?0", "stop?0", "filter 1,1 @1,1 ->1", "leaves 1,1 @1,1", "end 1,1 @1,1",
        "stop?1", "stop?1", "end 0,0 @0,0"};
    // clang-format on
    ExpectWalk(two, two, Pairs(E_FAIL, 0, 7), E_FAIL, log);
  }
}

TEST(RKMBVHDescentOperator, TreesWithoutRootAreRejected)
{
  const auto empty = MakeTree(nullptr), full = MakeTree(Build({{1, -1, 2}, {}, {}}));
  Script s(1);
  RecordingOperator op(s);
  op.Scramble();
  EXPECT_TRUE(op.Descend(*empty) == E_INVALIDARG && op.GetDepth() == 0);
  op.Scramble();
  EXPECT_TRUE(op.Descend(*empty, *full) == E_INVALIDARG && op.GetDepth1() == 0 && op.GetDepth2() == 0);
  EXPECT_TRUE(op.Descend(*full, *empty) == E_INVALIDARG && s.log.empty());
}

class SilentCallback : public RKMBVHPickingCallback
{
public:
  int calls = 0;
  HRESULT OnCandidate(const RKMBVHNodeConst &) override { return ++calls, S_OK; }
  HRESULT OnHit(const RKMBVHNodeConst &, double) override { return ++calls, S_OK; }
  void OnEnd() override { ++calls; }
};

TEST(RKMBVHPickingOperator, RunReportsFailureWithoutCallingBack)
{
  const auto t = MakeTree(Build({{1, 2}, {}, {}}));
  SilentCallback cb;
  RKMBVHPickingOperator picking(cb, 0.25);
  EXPECT_TRUE(picking.Run(*t, RKMMathPoint(0, 0, 0), RKMMathVector(1, 0, 0)) == E_FAIL && cb.calls == 0);
}
} // namespace
