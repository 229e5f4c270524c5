#include "RKMPolyIntegerSetPartition.h"

#include <new>

class RKMPolyIntegerSetPartition::SubSetsIterator final : public RKMIPolyIntIterator
{
public:
  explicit SubSetsIterator(const RKMPolyIntegerSetPartition &owner) : m_owner(owner) { Begin(); }
  void Begin() override
  {
    m_at = 0;
    Next();
  }
  bool IsDone() const override { return m_at > m_owner.m_subsets.Size(); }
  void Next() override
  {
    if (IsDone())
      return;
    do
      ++m_at;
    while (m_at <= m_owner.m_subsets.Size() && !m_owner.m_subsets[m_at].defined);
  }
  int Get() const override { return IsDone() ? 0 : m_at; }

private:
  const RKMPolyIntegerSetPartition &m_owner;
  int m_at = 0;
};

class RKMPolyIntegerSetPartition::ElementsIterator final : public RKMIPolyIntIterator
{
public:
  ElementsIterator(const RKMPolyIntegerSetPartition &owner, int subset) : m_owner(owner), m_subset(subset) { Begin(); }
  void Begin() override
  {
    m_node = m_subset <= m_owner.m_subsets.Size() ? m_owner.m_subsets[m_subset].first : 0;
  }
  bool IsDone() const override { return m_node == 0; }
  void Next() override
  {
    if (m_node)
      m_node = m_owner.m_nodes[m_node].next;
  }
  int Get() const override { return m_node ? m_owner.m_nodes[m_node].element : 0; }

private:
  const RKMPolyIntegerSetPartition &m_owner;
  int m_subset;
  int m_node = 0;
};

RKMPolyIntegerSetPartition::RKMPolyIntegerSetPartition(int) {}

RKMPolyIntegerSetPartition::~RKMPolyIntegerSetPartition() = default;

void RKMPolyIntegerSetPartition::Unlink(SubSet &s, int node)
{
  const Node &n = m_nodes[node];
  if (n.prev)
    m_nodes[n.prev].next = n.next;
  else
    s.first = n.next;
  if (n.next)
    m_nodes[n.next].prev = n.prev;
  else
    s.last = n.prev;
  --s.count;
}

void RKMPolyIntegerSetPartition::LinkLast(SubSet &s, int node)
{
  Node &n = m_nodes[node];
  n.next = 0;
  n.prev = s.last;
  if (s.last)
    m_nodes[s.last].next = node;
  else
    s.first = node;
  s.last = node;
  ++s.count;
}

void RKMPolyIntegerSetPartition::Clear(int subset)
{
  SubSet &s = m_subsets[subset];
  for (int node = s.first; node;)
  {
    Node &n = m_nodes[node];
    Element &e = m_elements[n.element];
    if (e.subset == subset)
      e = Element{0, 0};
    const int next = n.next;
    n.next = m_freeNode;
    m_freeNode = node;
    node = next;
  }
  s.first = s.last = s.count = 0;
}

HRESULT RKMPolyIntegerSetPartition::MakeSubSet(int &subset)
{
  if (m_freeSubSet)
  {
    subset = m_freeSubSet;
    m_freeSubSet = m_subsets[subset].nextFree;
    // Its old elements still name it: they must not be reported in the reused subset.
    Clear(subset);
    m_subsets[subset].defined = 1;
    m_subsets[subset].nextFree = 0;
  }
  else
  {
    if (!m_subsets.Append(SubSet{1, 0, 0, 0, 0}))
    {
      subset = 0;
      return E_OUTOFMEMORY;
    }
    subset = m_subsets.Size();
  }
  ++m_nbSubSets;
  return S_OK;
}

HRESULT RKMPolyIntegerSetPartition::KillSubSet(int subset)
{
  if (!IsDefined(subset))
    return E_FAIL;
  m_subsets[subset].defined = 0;
  m_subsets[subset].nextFree = m_freeSubSet;
  m_freeSubSet = subset;
  --m_nbSubSets;
  return S_OK;
}

HRESULT RKMPolyIntegerSetPartition::EmptySubSet(int subset)
{
  if (!IsDefined(subset))
    return E_FAIL;
  Clear(subset);
  return S_OK;
}

HRESULT RKMPolyIntegerSetPartition::AddElementToSubSet(int element, int subset)
{
  if (element < 1 || !IsDefined(subset))
    return E_FAIL;
  if (!m_elements.GrowTo(element, Element{0, 0}))
    return E_OUTOFMEMORY;
  Element &e = m_elements[element];
  int node = e.node;
  if (node)
    Unlink(m_subsets[e.subset], node);
  else if (m_freeNode)
  {
    node = m_freeNode;
    m_freeNode = m_nodes[node].next;
  }
  else
  {
    if (!m_nodes.Append(Node{element, 0, 0}))
      return E_OUTOFMEMORY;
    node = m_nodes.Size();
  }
  m_nodes[node].element = element;
  LinkLast(m_subsets[subset], node);
  e = Element{subset, node};
  return S_OK;
}

HRESULT RKMPolyIntegerSetPartition::RemoveElementFromSubSet(int element, int subset)
{
  if (element < 1 || element > m_elements.Size() || !IsDefined(subset))
    return E_FAIL;
  Element &e = m_elements[element];
  if (e.subset != subset)
    return S_FALSE;
  Unlink(m_subsets[subset], e.node);
  m_nodes[e.node].next = m_freeNode;
  m_freeNode = e.node;
  e = Element{0, 0};
  return S_OK;
}

HRESULT RKMPolyIntegerSetPartition::Empty()
{
  m_elements.Clear();
  m_subsets.Clear();
  m_nodes.Clear();
  m_freeSubSet = m_nbSubSets = m_freeNode = 0;
  return S_OK;
}

HRESULT RKMPolyIntegerSetPartition::GetSubSetsIterator(RKMIPolyIntIterator *&iterator) const
{
  iterator = new (std::nothrow) SubSetsIterator(*this);
  return iterator ? S_OK : E_OUTOFMEMORY;
}

HRESULT RKMPolyIntegerSetPartition::GetSubSetElementsIterator(int subset, RKMIPolyIntIterator *&iterator) const
{
  iterator = nullptr;
  if (subset < 1 || subset > m_subsets.Size())
    return E_FAIL;
  iterator = new (std::nothrow) ElementsIterator(*this, subset);
  return iterator ? S_OK : E_OUTOFMEMORY;
}

HRESULT RKMPolyIntegerSetPartition::GetContainingSubSet(int element, int &subset) const
{
  subset = 0;
  if (element < 1 || element > m_elements.Size())
    return E_FAIL;
  const int s = m_elements[element].subset;
  if (!IsDefined(s))
    return E_FAIL;
  subset = s;
  return S_OK;
}
