#pragma once

#include "RKMCompareElements.h"
#include "RKMExport.h"
#include "RKMSegmentedArray.h"
#include "RKMSysTypes.h"

/// Ordered set of untyped element pointers (a red–black tree), for sweeps: ordered walks both ways,
/// removal by element or by position. Nodes come from a pool of chunks and are reused, so a queue that
/// inserts and removes at a steady rate stops allocating once warm. An iterator stays valid until its
/// own element is removed, whatever else is inserted or removed. One thread at a time.
class RKM_EXPORT RKMEventQueue
{
  struct Node
  {
    unsigned char colour;
    void *element;
    Node *parent;
    Node *left;
    Node *right;
  };

public:
  /// The order of the elements: Compare(a, b) < 0 when a comes first, 0 when they are equal. Without a
  /// comparison object the elements are ordered by address. The object is not owned and must outlive
  /// the queue; it must be consistent (a strict weak order, and 0 exactly for equivalent elements).
  explicit RKMEventQueue(const RKMCompareElements *compare = nullptr);
  /// A queue's nodes are its own: copies are refused.
  RKMEventQueue(const RKMEventQueue &) = delete;
  RKMEventQueue &operator=(const RKMEventQueue &) = delete;
  ~RKMEventQueue();

  /// A node of the queue, null at either end.
  class RKM_EXPORT Iterator
  {
  public:
    Iterator() = default;
    unsigned char End() const { return m_node == nullptr; }
    void *GetElement() const { return m_node->element; }
    /// To the next element in order (the end after the last).
    Iterator &operator++();
    /// To the previous element in order (the end before the first).
    Iterator &operator--();
    bool operator==(const Iterator &o) const { return m_node == o.m_node; }
    bool operator!=(const Iterator &o) const { return m_node != o.m_node; }

    /// The tree's shape, for checks of its balance.
    Iterator Parent() const { return Iterator(m_node->parent); }
    Iterator Left() const { return Iterator(m_node->left); }
    Iterator Right() const { return Iterator(m_node->right); }
    unsigned char IsBlack() const { return m_node->colour == kBlack; }

  private:
    friend class RKMEventQueue;
    explicit Iterator(Node *node) : m_node(node) {}
    Node *m_node = nullptr;
  };

  /// S_OK when added; S_FALSE when an equal element is present (the queue unchanged), its node in
  /// where; E_FAIL when no node can be had. where, when given, receives the new node (the end on E_FAIL).
  HRESULT Insert(void *element);
  HRESULT Insert(void *element, Iterator &where);
  /// S_OK when the equal element was removed, S_FALSE when none is present.
  HRESULT Remove(void *element);
  /// S_OK; S_FALSE for the end or for a node already removed.
  HRESULT Remove(Iterator where);
  /// The node of the equal element, or the end.
  Iterator Find(void *element) const;
  /// True and its node when an equal element is present.
  unsigned char Locate(void *element, Iterator &where) const;

  /// The smallest element's node (the end when empty), kept at hand for sweeps.
  Iterator First() const { return Iterator(m_first); }
  /// The largest element's node (the end when empty).
  Iterator Last() const;
  static Iterator Next(Iterator it) { return ++it; }
  static Iterator Prev(Iterator it) { return --it; }
  static void *Get(Iterator it) { return it.GetElement(); }
  int Size() const { return m_count; }
  /// The root node, for walks of the tree's shape.
  Iterator Root() const { return Iterator(m_root); }

  /// Releases every node and the pool.
  void Clear();

private:
  static constexpr unsigned char kRed = 0;
  static constexpr unsigned char kBlack = 1;
  /// The colour of a node on the free list, so that a stale iterator is refused.
  static constexpr unsigned char kFree = 2;

  int Compare(const void *a, const void *b) const
  {
    if (m_compare)
      return m_compare->Compare(a, b);
    return a < b ? -1 : (b < a ? 1 : 0);
  }
  Node *TakeNode();
  void RotateLeft(Node *x);
  void RotateRight(Node *x);
  void Replace(Node *old, Node *by);
  void SwapPlaces(Node *z, Node *y);
  void InsertFixup(Node *z);
  void EraseFixup(Node *x);
  void Erase(Node *z);

  const RKMCompareElements *m_compare;
  RKMSegmentedArray<Node, 5> m_pool;
  Node *m_root = nullptr;
  Node *m_first = nullptr;
  Node *m_free = nullptr;
  int m_count = 0;
};

inline RKMEventQueue::Iterator &RKMEventQueue::Iterator::operator++()
{
  Node *n = m_node;
  if (!n)
    return *this;
  if (n->right)
  {
    n = n->right;
    while (n->left)
      n = n->left;
  }
  else
  {
    Node *p = n->parent;
    while (p && n == p->right)
    {
      n = p;
      p = p->parent;
    }
    n = p;
  }
  m_node = n;
  return *this;
}

inline RKMEventQueue::Iterator &RKMEventQueue::Iterator::operator--()
{
  Node *n = m_node;
  if (!n)
    return *this;
  if (n->left)
  {
    n = n->left;
    while (n->right)
      n = n->right;
  }
  else
  {
    Node *p = n->parent;
    while (p && n == p->left)
    {
      n = p;
      p = p->parent;
    }
    n = p;
  }
  m_node = n;
  return *this;
}
