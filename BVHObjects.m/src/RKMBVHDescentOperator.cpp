#include "RKMBVHDescentOperator.h"
#include "RKMBVHNodeConst.h"
#include "RKMBVHTree.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

namespace
{
// The walks keep their open nodes (pairs) here rather than on the call stack, so that a degenerate
// hierarchy of any depth cannot overflow it. The first frames live inline, which covers every balanced
// hierarchy without touching the heap; deeper walks double a heap block. Frames are plain data, so
// moving them is a copy; a reference to the top frame holds until the next Push.
template <class Frame> class FrameStack
{
public:
  FrameStack() = default;
  FrameStack(const FrameStack &) = delete;
  FrameStack &operator=(const FrameStack &) = delete;

  /// False, with nothing changed, when the stack must grow and no memory is left.
  bool Push(const Frame &frame)
  {
    if (m_size == m_capacity && !Grow())
      return false;
    m_base[m_size++] = frame;
    return true;
  }
  void Pop() { --m_size; }
  Frame &Top() { return m_base[m_size - 1]; }
  bool Empty() const { return m_size == 0; }

private:
  static constexpr std::size_t kInline = 64;

  bool Grow()
  {
    if (m_capacity > static_cast<std::size_t>(-1) / 2 / sizeof(Frame))
      return false;
    const std::size_t capacity = m_capacity * 2;
    Frame *bigger = new (std::nothrow) Frame[capacity];
    if (!bigger)
      return false;
    std::copy(m_base, m_base + m_size, bigger);
    m_heap.reset(bigger);
    m_base = bigger;
    m_capacity = capacity;
    return true;
  }

  Frame m_inline[kInline];
  std::unique_ptr<Frame[]> m_heap;
  Frame *m_base = m_inline;
  std::size_t m_size = 0;
  std::size_t m_capacity = kInline;
};

// An open node of the single walk: its children list as GetChildren gave it, the position of the child
// being walked (or to look at next), and the answer of the last child walked.
struct NodeFrame
{
  RKMListPtrRKMBVHNodeConst *children;
  int next;
  HRESULT result;
};

enum class Opening : unsigned char
{
  First,
  Second,
  Both
};

// An open pair of the pair walk. With Opening::Both, childA caches a's child at position i for the
// whole inner loop over b's children (null between two outer steps), as a loop variable would.
struct PairFrame
{
  RKMBVHNodeConst *a, *b;
  RKMListPtrRKMBVHNodeConst *ca, *cb;
  RKMBVHNodeConst *childA;
  int i, j;
  Opening opening;
  HRESULT result;
};

// How far a child pair of an open pair lies below it, in the first tree and in the second.
int DownA(Opening o) { return o == Opening::Second ? 0 : 1; }
int DownB(Opening o) { return o == Opening::First ? 0 : 1; }
} // namespace

RKMBVHDescentOperator::~RKMBVHDescentOperator() = default;

unsigned char RKMBVHDescentOperator::Filter(RKMBVHNodeConst &, RKMBVHNodeConst &) { return 1; }
unsigned char RKMBVHDescentOperator::Filter(RKMBVHNodeConst &) { return 1; }
HRESULT RKMBVHDescentOperator::ProcessLeafNode(RKMBVHNodeConst &) { return S_OK; }
unsigned char RKMBVHDescentOperator::IsStopped() { return 0; }
HRESULT RKMBVHDescentOperator::ProcessLeafNodes(RKMBVHNodeConst &, RKMBVHNodeConst &) { return S_OK; }
int RKMBVHDescentOperator::Choose(RKMBVHNodeConst &, RKMBVHNodeConst &) { return ChooseBoth; }
void RKMBVHDescentOperator::End(RKMBVHNodeConst &, RKMBVHNodeConst &) {}

HRESULT RKMBVHDescentOperator::Descend(RKMBVHTree &tree)
{
  depth = 0;
  RKMBVHNodeConst *root = tree.GetRoot();
  if (!root)
    return E_INVALIDARG;
  return Descend(*root);
}

HRESULT RKMBVHDescentOperator::Descend(RKMBVHTree &first, RKMBVHTree &second)
{
  depth1 = 0;
  depth2 = 0;
  RKMBVHNodeConst *a = first.GetRoot();
  RKMBVHNodeConst *b = second.GetRoot();
  if (!a || !b)
    return E_INVALIDARG;
  return Descend(*a, *b);
}

// Both walks ask the hooks exactly as a recursive walk would. The top frame is the innermost open node
// (pair); it walks its children in its own loop and enters each child there: a child that is turned
// away, or a leaf, answers on the spot, as a call that returns at once would. Only a child that opens
// gets a frame; once it is done, its parent resumes past it.
HRESULT RKMBVHDescentOperator::Descend(RKMBVHNodeConst &root)
{
  // Answers the node when it does not open; otherwise fills its frame.
  auto enter = [this](RKMBVHNodeConst &node, HRESULT &answer, NodeFrame &opened)
  {
    if (IsStopped() || !Filter(node))
      answer = S_OK;
    else if (node.GetNbChildren() == 0)
      answer = ProcessLeafNode(node);
    else
    {
      opened = {&node.GetChildren(), 1, S_OK};
      return true;
    }
    return false;
  };

  const int rootDepth = depth;
  HRESULT answer = S_OK;
  NodeFrame first;
  if (!enter(root, answer, first))
    return answer;
  FrameStack<NodeFrame> open;
  open.Push(first);
  for (;;)
  {
    NodeFrame &cur = open.Top();
    NodeFrame child;
    bool descended = false;
    for (; cur.next <= cur.children->Size(); ++cur.next)
    {
      if (IsStopped())
        break;
      RKMBVHNodeConst *c = (*cur.children)[cur.next];
      if (!c)
        continue;
      ++depth;
      if ((descended = enter(*c, cur.result, child)))
        break;
      --depth;
      if (FAILED(cur.result))
        break;
    }
    if (descended)
    {
      if (!open.Push(child))
      {
        depth = rootDepth;
        return E_OUTOFMEMORY;
      }
      continue;
    }

    // cur is done: its answer goes to its parent, and a failure on through every open node.
    answer = cur.result;
    for (open.Pop(); !open.Empty(); open.Pop())
    {
      NodeFrame &parent = open.Top();
      --depth;
      parent.result = answer;
      if (!FAILED(answer))
        break;
    }
    if (open.Empty())
      return answer;
    ++open.Top().next;
  }
}

// As the single walk, with End once a pair that passed Filter is done, and no early end on a failure.
HRESULT RKMBVHDescentOperator::Descend(RKMBVHNodeConst &rootA, RKMBVHNodeConst &rootB)
{
  // Answers the pair when it does not open; otherwise fills its frame.
  auto enter = [this](RKMBVHNodeConst &a, RKMBVHNodeConst &b, HRESULT &answer, PairFrame &opened)
  {
    if (IsStopped() || !Filter(a, b))
    {
      answer = S_OK;
      return false;
    }
    const int na = a.GetNbChildren(), nb = b.GetNbChildren();
    if (na == 0 && nb == 0)
    {
      answer = ProcessLeafNodes(a, b);
      End(a, b);
      return false;
    }
    const int choice = Choose(a, b);
    opened = {&a, &b, nullptr, nullptr, nullptr, 1, 1, Opening::Both, S_OK};
    if (na == 0 || (nb != 0 && choice == ChooseSecond))
      opened.opening = Opening::Second;
    else if (nb == 0 || choice == ChooseFirst)
      opened.opening = Opening::First;
    if (opened.opening != Opening::Second)
      opened.ca = &a.GetChildren();
    if (opened.opening != Opening::First)
      opened.cb = &b.GetChildren();
    return true;
  };

  HRESULT answer = S_OK;
  PairFrame first;
  if (!enter(rootA, rootB, answer, first))
    return answer;
  FrameStack<PairFrame> open;
  open.Push(first);
  for (;;)
  {
    PairFrame &cur = open.Top();
    PairFrame child;
    bool descended = false;
    switch (cur.opening)
    {
    case Opening::First:
      for (; cur.i <= cur.ca->Size(); ++cur.i)
      {
        if (IsStopped())
          break;
        RKMBVHNodeConst *c = (*cur.ca)[cur.i];
        if (!c)
          continue;
        ++depth1;
        if ((descended = enter(*c, *cur.b, cur.result, child)))
          break;
        --depth1;
      }
      break;
    case Opening::Second:
      for (; cur.j <= cur.cb->Size(); ++cur.j)
      {
        if (IsStopped())
          break;
        RKMBVHNodeConst *c = (*cur.cb)[cur.j];
        if (!c)
          continue;
        ++depth2;
        if ((descended = enter(*cur.a, *c, cur.result, child)))
          break;
        --depth2;
      }
      break;
    case Opening::Both:
      // The stop is asked before each pair, in the inner loop only: a stop ends the inner loop, and
      // the outer one carries on to a's next child, which asks again.
      while (!descended)
      {
        if (!cur.childA)
        {
          while (cur.i <= cur.ca->Size() && !(cur.childA = (*cur.ca)[cur.i]))
            ++cur.i;
          if (!cur.childA)
            break;
          cur.j = 1;
        }
        for (; cur.j <= cur.cb->Size(); ++cur.j)
        {
          if (IsStopped())
            break;
          RKMBVHNodeConst *c = (*cur.cb)[cur.j];
          if (!c)
            continue;
          ++depth1;
          ++depth2;
          if ((descended = enter(*cur.childA, *c, cur.result, child)))
            break;
          --depth1;
          --depth2;
        }
        if (!descended)
        {
          cur.childA = nullptr;
          ++cur.i;
        }
      }
      break;
    }
    if (descended)
    {
      if (!open.Push(child))
      {
        // Out of memory: the walk ends as if stopped, closing the child and every open pair.
        End(*child.a, *child.b);
        for (; !open.Empty(); open.Pop())
        {
          const PairFrame &g = open.Top();
          depth1 -= DownA(g.opening);
          depth2 -= DownB(g.opening);
          End(*g.a, *g.b);
        }
        return E_OUTOFMEMORY;
      }
      continue;
    }

    // cur is done: its parent resumes past it.
    End(*cur.a, *cur.b);
    answer = cur.result;
    open.Pop();
    if (open.Empty())
      return answer;
    PairFrame &parent = open.Top();
    depth1 -= DownA(parent.opening);
    depth2 -= DownB(parent.opening);
    parent.result = answer;
    ++(parent.opening == Opening::First ? parent.i : parent.j);
  }
}
