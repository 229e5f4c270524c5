#include "RKMEventQueue.h"

RKMEventQueue::RKMEventQueue(const RKMCompareElements *compare) : m_compare(compare) {}

RKMEventQueue::~RKMEventQueue() = default;

void RKMEventQueue::Clear()
{
  m_pool.Clear();
  m_root = nullptr;
  m_first = nullptr;
  m_free = nullptr;
  m_count = 0;
}

// Removed nodes are reused first, linked through their left child; the pool grows only when none is left.
RKMEventQueue::Node *RKMEventQueue::TakeNode()
{
  if (Node *n = m_free)
  {
    m_free = n->left;
    return n;
  }
  const Node blank = {kFree, nullptr, nullptr, nullptr, nullptr};
  return m_pool.Append(blank);
}

HRESULT RKMEventQueue::Insert(void *element)
{
  Iterator where;
  return Insert(element, where);
}

HRESULT RKMEventQueue::Insert(void *element, Iterator &where)
{
  where = Iterator();
  Node *parent = nullptr;
  Node **link = &m_root;
  bool leftmost = true;
  while (Node *n = *link)
  {
    const int c = Compare(element, n->element);
    if (c == 0)
    {
      where = Iterator(n);
      return S_FALSE;
    }
    parent = n;
    if (c < 0)
      link = &n->left;
    else
    {
      link = &n->right;
      leftmost = false;
    }
  }
  Node *z = TakeNode();
  if (!z)
    return E_FAIL;
  z->colour = kRed;
  z->element = element;
  z->parent = parent;
  z->left = nullptr;
  z->right = nullptr;
  *link = z;
  if (leftmost)
    m_first = z;
  ++m_count;
  InsertFixup(z);
  where = Iterator(z);
  return S_OK;
}

RKMEventQueue::Iterator RKMEventQueue::Find(void *element) const
{
  Node *n = m_root;
  while (n)
  {
    const int c = Compare(element, n->element);
    if (c == 0)
      break;
    n = c < 0 ? n->left : n->right;
  }
  return Iterator(n);
}

unsigned char RKMEventQueue::Locate(void *element, Iterator &where) const
{
  const Iterator it = Find(element);
  if (it.End())
    return 0;
  where = it;
  return 1;
}

HRESULT RKMEventQueue::Remove(void *element)
{
  const Iterator it = Find(element);
  if (it.End())
    return S_FALSE;
  Erase(it.m_node);
  return S_OK;
}

HRESULT RKMEventQueue::Remove(Iterator where)
{
  if (where.End() || where.m_node->colour == kFree)
    return S_FALSE;
  Erase(where.m_node);
  return S_OK;
}

RKMEventQueue::Iterator RKMEventQueue::Last() const
{
  Node *n = m_root;
  if (n)
    while (n->right)
      n = n->right;
  return Iterator(n);
}

// Puts by where old hangs (by may be null); old's own links are left as they were.
void RKMEventQueue::Replace(Node *old, Node *by)
{
  Node *p = old->parent;
  if (!p)
    m_root = by;
  else if (p->left == old)
    p->left = by;
  else
    p->right = by;
  if (by)
    by->parent = p;
}

void RKMEventQueue::RotateLeft(Node *x)
{
  Node *y = x->right;
  x->right = y->left;
  if (y->left)
    y->left->parent = x;
  Replace(x, y);
  y->left = x;
  x->parent = y;
}

void RKMEventQueue::RotateRight(Node *x)
{
  Node *y = x->left;
  x->left = y->right;
  if (y->right)
    y->right->parent = x;
  Replace(x, y);
  y->right = x;
  x->parent = y;
}

void RKMEventQueue::InsertFixup(Node *z)
{
  while (z->parent && z->parent->colour == kRed)
  {
    Node *p = z->parent;
    Node *g = p->parent; // a red node is never the root
    if (p == g->left)
    {
      Node *u = g->right;
      if (u && u->colour == kRed)
      {
        p->colour = kBlack;
        u->colour = kBlack;
        g->colour = kRed;
        z = g;
        continue;
      }
      if (z == p->right)
      {
        RotateLeft(p);
        z = p;
        p = z->parent;
      }
      p->colour = kBlack;
      g->colour = kRed;
      RotateRight(g);
    }
    else
    {
      Node *u = g->left;
      if (u && u->colour == kRed)
      {
        p->colour = kBlack;
        u->colour = kBlack;
        g->colour = kRed;
        z = g;
        continue;
      }
      if (z == p->left)
      {
        RotateRight(p);
        z = p;
        p = z->parent;
      }
      p->colour = kBlack;
      g->colour = kRed;
      RotateLeft(g);
    }
  }
  m_root->colour = kBlack;
}

// Exchanges the places in the tree (links and colour) of z and y, the leftmost node of z's right
// subtree; the elements stay in their nodes, so iterators on every other node keep their meaning.
void RKMEventQueue::SwapPlaces(Node *z, Node *y)
{
  Node *const zl = z->left;
  Node *const zr = z->right;
  Node *const yp = y->parent;
  Node *const yr = y->right;
  Replace(z, y);
  y->left = zl;
  zl->parent = y;
  if (yp == z)
  {
    y->right = z;
    z->parent = y;
  }
  else
  {
    y->right = zr;
    zr->parent = y;
    yp->left = z;
    z->parent = yp;
  }
  z->left = nullptr;
  z->right = yr;
  if (yr)
    yr->parent = z;
  const unsigned char c = z->colour;
  z->colour = y->colour;
  y->colour = c;
}

// x is a black node without children, still in the tree, whose removal would leave its side one black
// short: the standard rebalancing, run before x is unlinked.
void RKMEventQueue::EraseFixup(Node *x)
{
  while (x != m_root && x->colour == kBlack)
  {
    Node *p = x->parent;
    if (x == p->left)
    {
      Node *w = p->right; // x's side has a black height of at least one, so w exists
      if (w->colour == kRed)
      {
        w->colour = kBlack;
        p->colour = kRed;
        RotateLeft(p);
        w = p->right;
      }
      const bool leftBlack = !w->left || w->left->colour == kBlack;
      const bool rightBlack = !w->right || w->right->colour == kBlack;
      if (leftBlack && rightBlack)
      {
        w->colour = kRed;
        x = p;
        continue;
      }
      if (rightBlack)
      {
        w->left->colour = kBlack;
        w->colour = kRed;
        RotateRight(w);
        w = p->right;
      }
      w->colour = p->colour;
      p->colour = kBlack;
      w->right->colour = kBlack;
      RotateLeft(p);
      x = m_root;
    }
    else
    {
      Node *w = p->left;
      if (w->colour == kRed)
      {
        w->colour = kBlack;
        p->colour = kRed;
        RotateRight(p);
        w = p->left;
      }
      const bool leftBlack = !w->left || w->left->colour == kBlack;
      const bool rightBlack = !w->right || w->right->colour == kBlack;
      if (leftBlack && rightBlack)
      {
        w->colour = kRed;
        x = p;
        continue;
      }
      if (leftBlack)
      {
        w->right->colour = kBlack;
        w->colour = kRed;
        RotateLeft(w);
        w = p->left;
      }
      w->colour = p->colour;
      p->colour = kBlack;
      w->left->colour = kBlack;
      RotateRight(p);
      x = m_root;
    }
  }
  x->colour = kBlack;
}

void RKMEventQueue::Erase(Node *z)
{
  // Nodes keep their elements through the rebalancing, so the first node changes only when it goes.
  if (z == m_first)
    m_first = Next(Iterator(z)).m_node;
  if (z->left && z->right)
  {
    Node *y = z->right;
    while (y->left)
      y = y->left;
    SwapPlaces(z, y);
  }
  Node *child = z->left ? z->left : z->right;
  if (child)
  {
    // A node with one child is black and its child a red leaf: the child takes its place, black.
    Replace(z, child);
    child->colour = kBlack;
  }
  else
  {
    if (z->colour == kBlack)
      EraseFixup(z);
    Replace(z, nullptr);
  }
  z->colour = kFree;
  z->element = nullptr;
  z->parent = nullptr;
  z->right = nullptr;
  z->left = m_free;
  m_free = z;
  --m_count;
}
