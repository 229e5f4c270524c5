#pragma once

// The walk of two hierarchies that both the clash pipeline and the kept meshes' queries take up: run by
// the library's descent from a pair of nodes, or opened a pair at a time to share the top levels out
// between threads.

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "RKMBVHDescentOperator.h"
#include "RKMBVHNodeConst.h"
#include "RKMListPtrRKMBVHNodeConst.h"

namespace rkmclash
{
using NodePair = std::pair<RKMBVHNodeConst *, RKMBVHNodeConst *>;

/// A descent whose leaves may run out of memory. No exception may cross the library's descent, so the
/// first failure is kept and makes Filter prune whatever is left; Filter runs for every pair anyway,
/// where an IsStopped of our own was measured to slow the walk down.
class NodePairWalk : public RKMBVHDescentOperator
{
public:
  bool failed = false;

  /// The library's descent from the pair.
  void Walk(const NodePair &pair) { Descend(*pair.first, *pair.second); }
  bool Keeps(const NodePair &pair) { return Filter(*pair.first, *pair.second); }
  /// The pairs of children the walk goes on to from a pair that passed the filter and is not two
  /// leaves, those the filter keeps, in the walk's order. May throw std::bad_alloc.
  void Open(const NodePair &pair, std::vector<NodePair> &into)
  {
    EachChildPair(*pair.first, *pair.second, [&](RKMBVHNodeConst *x, RKMBVHNodeConst *y) {
      if (Filter(*x, *y))
        into.push_back({x, y});
    });
  }
  /// The pairs the walk goes on to from the roots, opened level by level until there are `enough`: each
  /// pair is replaced in place by its children pairs, which keeps the walk's order (walking them one
  /// after the other is walking the roots). May throw std::bad_alloc.
  std::vector<NodePair> OpenRoots(RKMBVHNodeConst *rootA, RKMBVHNodeConst *rootB, size_t enough)
  {
    std::vector<NodePair> frontier, opened;
    if (Keeps({rootA, rootB}))
      frontier.push_back({rootA, rootB});
    for (bool more = true; more && frontier.size() < enough;)
    {
      more = false;
      opened.clear();
      for (const NodePair &pair : frontier)
        if (pair.first->GetNbChildren() == 0 && pair.second->GetNbChildren() == 0)
          opened.push_back(pair);
        else
        {
          Open(pair, opened);
          more = true;
        }
      frontier.swap(opened);
    }
    if (failed)
      throw std::bad_alloc();
    return frontier;
  }

protected:
  /// Calls f(x, y) for each pair of children the descent goes on to from a and b (not both leaves), as
  /// Choose decides and in the descent's order; a leaf stands in for its own children.
  template <class F> void EachChildPair(RKMBVHNodeConst &a, RKMBVHNodeConst &b, const F &f)
  {
    const bool leafA = a.GetNbChildren() == 0, leafB = b.GetNbChildren() == 0;
    const int choice = leafA || leafB ? ChooseBoth : Choose(a, b);
    const bool openA = !leafA && choice != ChooseSecond, openB = !leafB && choice != ChooseFirst;
    const RKMListPtrRKMBVHNodeConst &ca = a.GetChildren(), &cb = b.GetChildren();
    for (int i = 1; i <= (openA ? ca.Size() : 1); ++i)
      for (int j = 1; j <= (openB ? cb.Size() : 1); ++j)
      {
        RKMBVHNodeConst *x = openA ? ca[i] : &a, *y = openB ? cb[j] : &b;
        if (x && y)
          f(x, y);
      }
  }
  HRESULT Fail()
  {
    failed = true;
    return E_OUTOFMEMORY;
  }
};
} // namespace rkmclash
