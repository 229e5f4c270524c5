/*
 * Tests the tree set, which keeps one placed leaf per added object tree, found by an integer id,
 * and builds an overall tree over the active leaves when asked for it. Helpers build small object
 * trees, look leaves up by id, gather the leaves of an overall tree through the hierarchy checker,
 * and list ids in iteration order. A spy observer writes each notification into a shared journal.
 * The tests add, place, activate, move, flush and remove trees, and check reference counts on
 * trees and observers, the order in which observers hear of changes, and when the overall tree is
 * dropped and rebuilt, including under concurrent requests.
 */
#include "RKMBVHTreeSet.h"
#include "BVHTestTrees.h"
#include "RKMBVHTreeSetObserver.h"
#include "RKMMath3x3Matrix.h"
#include "RKMMathTransformation.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <type_traits>

// Copying is refused at compile time, so a set can never be duplicated by value.
static_assert(!std::is_copy_constructible<RKMBVHTreeSet>::value, "a set owns its leaves");
static_assert(!std::is_copy_assignable<RKMBVHTreeSet>::value, "a set owns its leaves");

namespace
{
using namespace bvhtest;
using TreeRef = RKMRef<RKMBVHTree>;

// Holds a reference the caller already owns.
template <class T> RKMRef<T> Adopt(T *object) { return RKMRef<T>::Adopt(object); }

// An object tree over the box [x, x+1] × [0,1] × [0,1], optionally with a second volume on the root.
TreeRef MakeObject(double x, bool withSecond = false)
{
  // The root box spans [x, x+1] in x; with x = 5 it covers [5, 6] × [0, 1] × [0, 1].
  RKMBVHNode *root = new RKMBVHNode(new RKMPolyAABB(RKMMathBox(x, x + 1, 0, 1, 0, 1)));
  if (withSecond)
    root->SetSecondBoundingVolume(new RKMPolyAABB(RKMMathBox(x, x + 2, 0, 2, 0, 2)));
  // The child box [x, x+0.5] lies inside the root box, so absorbing it adds a child without
  // widening the root's first volume.
  root->AbsorbChild(new RKMBVHNode(new RKMPolyAABB(RKMMathBox(x, x + 0.5, 0, 0.5, 0, 0.5))));
  return MakeTree(root);
}

NodeC NodeOf(const RKMBVHTreeSet &set, int id)
{
  NodeC node = nullptr;
  // An unknown id and a failed lookup both give null, so callers test one pointer.
  return set.GetObjectNode(id, node) == S_OK ? node : nullptr;
}

// The leaves of an overall tree, each reached once under parents that enclose it.
std::set<NodeC> LeavesOf(const TreeRef &tree)
{
  // The fixed seed makes the hierarchy check visit nodes the same way on every call.
  Rng g(7);
  std::set<NodeC> leaves;
  // A missing or rootless tree gives an empty set instead of checking a null root; any node
  // without children counts as a leaf, and the std::set makes comparisons ignore visiting order.
  for (NodeC n : tree && tree->GetRoot() ? CheckHierarchy(tree->GetRoot(), g).order : std::vector<NodeC>())
    if (!n->GetNbChildren())
      leaves.insert(n);
  return leaves;
}

std::vector<int> IdsInOrder(RKMBVHTreeSet &set)
{
  std::vector<int> ids;
  // The set is its own cursor: Begin resets it, End tests it, ++ advances it and *set yields the
  // current leaf, which is why the set is taken by non-const reference.
  for (set.Begin(); !set.End(); ++set)
    ids.push_back(RKMBVHTreeSet::GetObjectId(**set));
  return ids;
}

// Each override records a short verb and the id through Watcher's Call; OnCheckPoint also returns
// the answer given at construction, -1 by default.
class SetSpy : public Watcher<RKMBVHTreeSetObserver>
{
public:
  SetSpy(Journal *journal, std::string name, int answer = -1) : Watcher(journal, std::move(name)), m_answer(answer) {}
  void OnAddTree(int id, RKMBVHTree *, const RKMMathTransformation *) override { Call("add", id); }
  void OnModifyTreePosition(int id, const RKMMathTransformation *) override { Call("move", id); }
  void OnDesactivateTree(int id) override { Call("off", id); }
  void OnActivateTree(int id) override { Call("on", id); }
  void OnDeactivateAll() override { Call("alloff", 0); }
  void OnActivateAll() override { Call("allon", 0); }
  void OnRemoveTree(int id) override { Call("remove", id); }
  void OnVirtualRemoveTree(int id) override { Call("vremove", id); }
  void OnFlushTree(int id) override { Call("flush", id); }
  // The comma operator records the call first, then returns the stored answer.
  int OnCheckPoint() override { return Call("check", 0), m_answer; }

private:
  int m_answer;
};
} // namespace

// Without placement, with a translation, a scaling (kept) and a stretch (snapped to its nearest
// isometry, the identity, keeping the translation).
TEST(RKMBVHTreeSetTest, AddTreeMakesOnePlacedLeafPerTreeAndTakesOneReference)
{
  const RKMMathTransformation shift(RKMMathVector(10, 0, 0));
  const RKMMathTransformation scaling(RKMMath3x3Matrix(2, 0, 0, 0, 2, 0, 0, 0, 2), RKMMathVector(0, 0, 0));
  // This matrix scales only x, so it is not an isometry.
  const RKMMathTransformation stretch(RKMMath3x3Matrix(2, 0, 0, 0, 1, 0, 0, 0, 1), RKMMathVector(0, 5, 0));
  // Each case gives the placement passed in, the position the leaf should store, points the placed
  // first volume must hold, and points it must not hold.
  struct Case
  {
    const RKMMathTransformation *given;
    RKMMathTransformation expected;
    std::vector<RKMMathPoint> in, out;
  };
  // Worked cases for the unit box: unplaced it holds (1, 1, 1) but not 1.5; shifted by 10 it
  // covers x in [10, 11], so the origin-side point drops out; scaled by 2 it covers [0, 2] and
  // holds 1.9; the stretch becomes a bare shift of 5 in y, so x = 0.9 is inside but 1.8, which a
  // kept stretch would cover, is not.
  const Case cases[] = {
      {nullptr, RKMMathTransformation(), {{1, 1, 1}}, {{1.5, 1.5, 1.5}}},
      {&shift, shift, {{10.5, 0.5, 0.5}}, {{0.5, 0.5, 0.5}}},
      {&scaling, scaling, {{1.9, 1.9, 1.9}}, {}},
      {&stretch, RKMMathTransformation(RKMMathVector(0, 5, 0)), {{0.9, 5.5, 0.5}}, {{1.8, 5.5, 0.5}}}};
  RKMBVHTreeSet set;
  std::vector<TreeRef> trees;
  for (int id = 0; id < 4; ++id)
  {
    // Only tree 0 gets a second volume, which the checks below rely on.
    trees.push_back(MakeObject(0, id == 0));
    ASSERT_EQ(set.AddTree(id, trees.back().Get(), cases[id].given), S_OK);
  }
  for (int id = 0; id < 4; ++id)
  {
    SCOPED_TRACE("tree " + std::to_string(id));
    const NodeC leaf = NodeOf(set, id), root = trees[id]->GetRoot();
    ASSERT_NE(leaf, nullptr);
    // Two references: the test's TreeRef and the one the set took.
    EXPECT_EQ(trees[id]->GetRefCount(), 2);
    EXPECT_TRUE(leaf->GetNbChildren() == 0 && RKMBVHTreeSet::GetTree(*leaf) == trees[id].Get() &&
                RKMBVHTreeSet::GetObjectId(*leaf) == id && RKMBVHTreeSet::IsActivated(*leaf) &&
                RKMBVHTreeSet::GetTransformation(*leaf) == &RKMBVHTreeSet::GetPosition(*leaf));
    const RKMMathTransformation &p = RKMBVHTreeSet::GetPosition(*leaf), &e = cases[id].expected;
    // Entries are compared within 1e-12 so rounding in the stored matrix does not fail the test.
    for (int r = 0; r < 3; ++r)
    {
      EXPECT_NEAR(p.GetTranslation()[r], e.GetTranslation()[r], 1e-12);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p.GetMatrix()(r, c), e.GetMatrix()(r, c), 1e-12);
    }
    // The leaf's volumes are placed clones of the root's; the object tree stays where it is.
    ASSERT_NE(leaf->GetFirstBoundingVolume(), nullptr);
    // Distinct pointers show the leaf holds its own copy rather than sharing the root's volume.
    EXPECT_NE(leaf->GetFirstBoundingVolume(), root->GetFirstBoundingVolume());
    EXPECT_EQ(leaf->GetSecondBoundingVolume() != nullptr, id == 0);
    EXPECT_TRUE(Holds(leaf->GetFirstBoundingVolume(), cases[id].in));
    for (const RKMMathPoint &q : cases[id].out)
      EXPECT_FALSE(Holds(leaf->GetFirstBoundingVolume(), {q}));
    EXPECT_TRUE(Holds(root->GetFirstBoundingVolume(), {RKMMathPoint(0.5, 0.5, 0.5)}));
  }
  const NodeC first = NodeOf(set, 0);
  EXPECT_EQ(first->GetFirstBoundingVolume()->GetTypeID(), RKMPolyBoundingVolume::TypeAABB);
  EXPECT_NE(first->GetSecondBoundingVolume(), trees[0]->GetRoot()->GetSecondBoundingVolume());
  // Tree 0 has no placement, so its second box [0, 2]³ stays around (1.5, 1.5, 1.5).
  EXPECT_TRUE(Holds(first->GetSecondBoundingVolume(), {RKMMathPoint(1.5, 1.5, 1.5)}));
}

TEST(RKMBVHTreeSetTest, AddTreeRejectsNullRootlessAndDuplicateTreesAndIterationFollowsAddition)
{
  RKMBVHTreeSet set;
  EXPECT_EQ(set.AddTree(1, nullptr, nullptr), E_INVALIDARG);
  TreeRef empty = MakeTree(nullptr);
  // A null tree is an invalid argument, while a tree without a root is a plain failure.
  EXPECT_EQ(set.AddTree(1, empty.Get(), nullptr), E_FAIL);
  // Neither rejected call leaves a leaf, an extra reference or an overall tree behind.
  EXPECT_TRUE(empty->GetRefCount() == 1 && IdsInOrder(set).empty() && !NodeOf(set, 1) && !Adopt(set.GetTree()));

  TreeRef first = MakeObject(0), second = MakeObject(5);
  ASSERT_EQ(set.AddTree(7, first.Get(), nullptr), S_OK);
  // The duplicate id is refused, yet the next lines show a second leaf with id 7, while lookup by
  // id still finds the first tree's leaf.
  EXPECT_EQ(set.AddTree(7, second.Get(), nullptr), E_FAIL);
  const NodeC kept = NodeOf(set, 7);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(RKMBVHTreeSet::GetTree(*kept), first.Get());
  EXPECT_EQ(IdsInOrder(set), (std::vector<int>{7, 7}));
  const std::set<NodeC> leaves = LeavesOf(Adopt(set.GetTree()));
  // The refused duplicate still holds its tree until the set goes.
  EXPECT_TRUE(leaves.size() == 2 && leaves.count(kept) == 1 && second->GetRefCount() == 2);

  // Iteration follows the order of addition; Begin restarts a walk that ran to its end.
  for (int id : {5, 1, 3, 9})
    ASSERT_EQ(set.AddTree(id, MakeObject(id).Get(), nullptr), S_OK);
  // Each temporary TreeRef dies at the end of its statement, so from then on only the set's
  // reference keeps these trees alive.
  EXPECT_EQ(IdsInOrder(set), (std::vector<int>{7, 7, 5, 1, 3, 9}));
  ASSERT_EQ(set.RemoveTree(1), S_OK);
  EXPECT_EQ(IdsInOrder(set), (std::vector<int>{7, 7, 5, 3, 9}));
  EXPECT_EQ(IdsInOrder(set), (std::vector<int>{7, 7, 5, 3, 9}));
  // The accessors give defaults for a node that is not a set's leaf.
  RKMBVHNode plain;
  EXPECT_TRUE(RKMBVHTreeSet::IsActivated(plain) && RKMBVHTreeSet::GetObjectId(plain) == -1 &&
              RKMBVHTreeSet::GetPosition(plain).IsIdentity() && !RKMBVHTreeSet::GetTransformation(plain) &&
              !RKMBVHTreeSet::GetTree(plain));
  NodeC node = &plain;
  // The node is preset to a non-null value, so only the returned code is checked for an unknown
  // id.
  EXPECT_EQ(set.GetObjectNode(1, node), E_FAIL);
}

// The overall tree holds the active leaves, a single one as its root, and is built once and shared until a
// change. Any change, even one naming an unknown id, drops it: a holder keeps a valid, rootless tree and the
// object leaves outlive it; the next call builds a new one.
TEST(RKMBVHTreeSetTest, OverallTreeIsBuiltOnceAndHoldsTheActiveLeavesUntilAChange)
{
  RKMBVHTreeSet set;
  // Distinct x positions and a shift of 4 per id in y keep the five placed boxes apart.
  const double xs[] = {0, 3, 40, -20, 7};
  for (int id = 0; id < 5; ++id)
  {
    const RKMMathTransformation shift(RKMMathVector(0, id * 4.0, 0));
    ASSERT_EQ(set.AddTree(id, MakeObject(xs[id]).Get(), &shift), S_OK);
  }
  const RKMMathTransformation up(RKMMathVector(0, 0, 1));
  // Each step holds a change, the code it must return, and the ids expected active after it.
  const struct
  {
    const char *name;
    std::function<HRESULT()> change;
    HRESULT result;
    std::vector<int> active;
  } steps[] = {{"off", [&] { return set.DesactivateTree(3); }, S_OK, {0, 1, 2, 4}},
               {"on", [&] { return set.ActivateTree(3); }, S_OK, {0, 1, 2, 3, 4}},
               {"move", [&] { return set.ModifyTreePosition(1, &up); }, S_OK, {0, 1, 2, 3, 4}},
               {"off unknown", [&] { return set.DesactivateTree(99); }, E_INVALIDARG, {0, 1, 2, 3, 4}},
               {"on unknown", [&] { return set.ActivateTree(99); }, E_INVALIDARG, {0, 1, 2, 3, 4}},
               {"add", [&] { return set.AddTree(5, MakeObject(9).Get(), nullptr); }, S_OK, {0, 1, 2, 3, 4, 5}},
               {"remove", [&] { return set.RemoveTree(0); }, S_OK, {1, 2, 3, 4, 5}},
               {"all on", [&] { return set.ActivateAll(); }, S_OK, {1, 2, 3, 4, 5}},
               {"all off", [&] { return set.DeactivateAll(); }, S_OK, {}},
               {"one on", [&] { return set.ActivateTree(2); }, S_OK, {2}},
               {"all on again", [&] { return set.ActivateAll(); }, S_OK, {1, 2, 3, 4, 5}}};
  TreeRef held = Adopt(set.GetTree()), again = Adopt(set.GetTree());
  // Three references: the set's cached tree plus the two holders, which both got the same tree.
  EXPECT_TRUE(held.Get() == again.Get() && held->GetRefCount() == 3);
  again.Reset();
  EXPECT_EQ(LeavesOf(held).size(), 5u);
  for (const auto &step : steps)
  {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.change(), step.result);
    // After a change the held tree has lost its root and only the holder's reference is left; a
    // null holder, from a step with nothing active, is skipped.
    EXPECT_TRUE(!held || (!held->GetRoot() && held->GetRefCount() == 1));
    // Threads asking at once all get the one tree the set builds.
    std::vector<TreeRef> got(6);
    rkmtest::RunConcurrently(6, [&](int i) { got[static_cast<size_t>(i)] = Adopt(set.GetTree()); });
    held = got[0];
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [&](const TreeRef &t) { return t.Get() == held.Get(); }));
    // Dropping the other five references lets the check below expect exactly two: the holder's and
    // the set's.
    got.clear();
    std::vector<int> on;
    std::set<NodeC> leaves;
    for (int id = 0; id <= 5; ++id)
      if (const NodeC leaf = NodeOf(set, id); leaf && RKMBVHTreeSet::IsActivated(*leaf))
        on.push_back(id), leaves.insert(leaf);
    EXPECT_EQ(on, step.active);
    EXPECT_EQ(LeavesOf(held), leaves);
    // With nothing active the set hands out no overall tree at all.
    EXPECT_TRUE(step.active.empty() == !held && (!held || held->GetRefCount() == 2));
    EXPECT_TRUE(step.active.size() != 1 || held->GetRoot() == NodeOf(set, step.active[0]));
  }
}

TEST(RKMBVHTreeSetTest, RemoveFlushAndMoveReachTheObjectTree)
{
  Journal journal;
  RKMBVHTreeSet set;
  TreeRef a = MakeObject(0), b = MakeObject(5, true);
  a->RegisterObserver(Adopt(new TreeWatcher(&journal, "a")).Get());
  b->RegisterObserver(Adopt(new TreeWatcher(&journal, "b")).Get());
  ASSERT_EQ(set.AddTree(1, a.Get(), nullptr), S_OK);
  ASSERT_EQ(set.AddTree(2, b.Get(), nullptr), S_OK);
  // From here on the set holds the only reference to tree a.
  a.Reset();
  // An unknown id is an invalid argument and reaches no observer, as the journal shows.
  EXPECT_TRUE(set.FlushTree(1) == S_OK && set.FlushTree(42) == E_INVALIDARG);
  EXPECT_EQ(journal.entries, std::vector<std::string>{"a flush"});

  const RKMMathTransformation up(RKMMathVector(0, 0, 10));
  EXPECT_EQ(set.ModifyTreePosition(2, &up), S_OK);
  const NodeC leaf2 = NodeOf(set, 2);
  const RKMPolyBoundingVolume *first = leaf2->GetFirstBoundingVolume();
  // Moving up by 10 places the box at z in [10, 11], so its old centre at z = 0.5 is outside.
  EXPECT_TRUE(Holds(first, {RKMMathPoint(5.5, 0.5, 10.5)}) && !Holds(first, {RKMMathPoint(5.5, 0.5, 0.5)}));
  // The second box [5, 7] × [0, 2] × [0, 2] moves to z in [10, 12] and holds (6.5, 1.5, 11.5).
  EXPECT_TRUE(Holds(leaf2->GetSecondBoundingVolume(), {RKMMathPoint(6.5, 1.5, 11.5)}) &&
              RKMBVHTreeSet::GetPosition(*leaf2) == up);
  // A null position puts the leaf back at the identity and its volumes back at the object's place.
  EXPECT_EQ(set.ModifyTreePosition(2, nullptr), S_OK);
  EXPECT_TRUE(RKMBVHTreeSet::GetPosition(*leaf2).IsIdentity() &&
              Holds(leaf2->GetFirstBoundingVolume(), {RKMMathPoint(5.5, 0.5, 0.5)}));
  EXPECT_EQ(set.ModifyTreePosition(42, &up), E_INVALIDARG);

  // Held only by the set, tree 1 dies with its removal, and its watcher with it.
  EXPECT_EQ(set.RemoveTree(1), S_OK);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"a flush", "a deletion"}));
  EXPECT_TRUE(journal.deaths.load() == 1 && !NodeOf(set, 1));
  EXPECT_TRUE(set.RemoveTree(1) == E_INVALIDARG && IdsInOrder(set) == std::vector<int>{2});

  // b is still ours too: a set's destruction releases only its own reference.
  EXPECT_EQ(b->GetRefCount(), 2);
  {
    RKMBVHTreeSet other;
    ASSERT_EQ(other.AddTree(1, b.Get(), nullptr), S_OK);
    EXPECT_EQ(b->GetRefCount(), 3);
  }
  // Nothing new is journalled: b survives the other set and is neither flushed nor deleted.
  EXPECT_TRUE(b->GetRefCount() == 2 && journal.entries.size() == 2);
}

TEST(RKMBVHTreeSetTest, ObserversHearEveryChangeFirstAndInOrder)
{
  Journal journal;
  // Held through a pointer so the set can be destroyed partway through the test.
  auto set = std::make_unique<RKMBVHTreeSet>();
  const auto a = Adopt(new SetSpy(&journal, "A", 3)), b = Adopt(new SetSpy(&journal, "B", 5));
  // With no observers registered, CheckPoint answers -1.
  EXPECT_EQ(set->CheckPoint(), -1);
  set->RegisterObserver(a.Get()), set->RegisterObserver(b.Get());
  set->RegisterObserver(a.Get()); // already there: no second entry
  RKMBVHTreeSet *s = set.get();
  // Nothing has changed yet when observers hear of it.
  a->hook = [s](auto &, const std::string &what, int id)
  {
    EXPECT_TRUE(what != "add" || !NodeOf(*s, id));
    EXPECT_TRUE((what != "remove" && what != "vremove") || (NodeOf(*s, id) != nullptr) == (id == 1));
  };
  // Kept so the reference taken by registration can be measured later.
  const int countA = a->GetRefCount();
  const TreeRef t = MakeObject(0);
  EXPECT_TRUE(set->AddTree(1, t.Get(), nullptr) == S_OK && set->AddTree(2, nullptr, nullptr) == E_INVALIDARG);
  set->ModifyTreePosition(1, nullptr), set->DesactivateTree(1), set->ActivateTree(1);
  set->DeactivateAll(), set->ActivateAll(), set->FlushTree(1);
  EXPECT_TRUE(set->CheckPoint() == 1 && set->RemoveTree(1) == S_OK && set->RemoveTree(8) == E_INVALIDARG);
  std::vector<std::string> expected;
  // Every call is reported to A, then B, even the failing ones, and each removal is reported as a
  // remove followed by a vremove.
  for (const char *call : {"add 1", "add 2", "move 1", "off 1", "on 1", "alloff 0", "allon 0", "flush 1", "check 0",
                           "remove 1", "vremove 1", "remove 8", "vremove 8"})
    expected.insert(expected.end(), {std::string("A ") + call, std::string("B ") + call});
  EXPECT_EQ(journal.entries, expected);
  EXPECT_EQ(a->GetRefCount(), countA);

  // Destruction releases each observer once, without a word to it, and releases the object tree.
  EXPECT_TRUE(set->AddTree(4, t.Get(), nullptr) == S_OK && t->GetRefCount() == 2);
  journal.entries.clear();
  set.reset();
  // B's count falls to 1, the test's own reference, and the tree is back to the test's single
  // reference.
  EXPECT_TRUE(journal.entries.empty() && a->GetRefCount() == countA - 1 && b->GetRefCount() == 1 &&
              t->GetRefCount() == 1);
}

TEST(RKMBVHTreeSetTest, ObserverMayUnregisterItselfDuringANotification)
{
  Journal journal;
  RKMBVHTreeSet set;
  SetSpy *spies[] = {new SetSpy(&journal, "A"), new SetSpy(&journal, "B"), new SetSpy(&journal, "C")};
  // The set holds the only references: B's call must keep B alive after it leaves the chain.
  for (SetSpy *spy : spies)
    set.RegisterObserver(spy), spy->Release();
  spies[1]->hook = [&set](auto &self, const std::string &, int)
  {
    set.UnregisterObserver(&self);
    // The second unregister finds B already gone, and the notification still goes on to C.
    set.UnregisterObserver(&self);
  };
  set.DeactivateAll();
  set.ActivateAll();
  // B hears the first notification, in which it left, but not the second.
  EXPECT_EQ(journal.entries,
            (std::vector<std::string>{"A alloff 0", "B alloff 0", "C alloff 0", "A allon 0", "C allon 0"}));
}
