/*
 * Keeps a partition in which each element belongs to at most one subset. Each subset threads its
 * elements in a doubly linked list through the element records, with first, last and count. Adding
 * an element that is already in a subset moves it: it is unlinked from the old list and appended
 * to the new one. Subset numbers are reused through a free list. A killed subset keeps its
 * elements linked until MakeSubSet reuses the number and clears them.
 */
#include "RKMPolyIntegerSetPartition.h"

#include "RKMPolyIntSetSubSetsIterator.h"

#include <new>

class RKMPolyIntegerSetPartition::ElementsIterator final : public RKMIPolyIntIterator
{
public:
  ElementsIterator(const RKMPolyIntegerSetPartition &owner, int subset) : m_owner(owner), m_subset(subset) { Begin(); }
  void Begin() override
  {
    // A subset number past the store gives no elements.
    m_element = m_subset <= m_owner.m_subsets.Size() ? m_owner.m_subsets[m_subset].first : 0;
  }
  bool IsDone() const override { return m_element == 0; }
  void Next() override
  {
    // The next link is read from the owner's records at each step, so the walk follows the list as
    // it stands.
    if (m_element)
      m_element = m_owner.m_elements[m_element].next;
  }
  int Get() const override { return m_element; }

private:
  const RKMPolyIntegerSetPartition &m_owner;
  int m_subset;
  int m_element = 0;
};

RKMPolyIntegerSetPartition::RKMPolyIntegerSetPartition(int) {}

RKMPolyIntegerSetPartition::~RKMPolyIntegerSetPartition() = default;

void RKMPolyIntegerSetPartition::Unlink(SubSet &s, int element)
{
  // The neighbours or the subset's ends are patched; the element's own links are left for the
  // caller to reset.
  const Element &e = m_elements[element];
  if (e.prev)
    m_elements[e.prev].next = e.next;
  else
    s.first = e.next;
  if (e.next)
    m_elements[e.next].prev = e.prev;
  else
    s.last = e.prev;
  --s.count;
}

void RKMPolyIntegerSetPartition::LinkLast(SubSet &s, int element)
{
  Element &e = m_elements[element];
  // Appending at the tail lists a subset's elements in the order they were added or moved in.
  e.next = 0;
  e.prev = s.last;
  if (s.last)
    m_elements[s.last].next = element;
  else
    s.first = element;
  s.last = element;
  ++s.count;
}

void RKMPolyIntegerSetPartition::Clear(int subset)
{
  SubSet &s = m_subsets[subset];
  for (int element = s.first; element;)
  {
    Element &e = m_elements[element];
    // next is read before the record is zeroed, and zeroing leaves the element in no subset.
    element = e.next;
    e = Element{0, 0, 0};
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
  // The elements stay linked and still name this subset.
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
  // New element slots start in no subset.
  if (!m_elements.GrowTo(element, Element{0, 0, 0}))
    return E_OUTOFMEMORY;
  Element &e = m_elements[element];
  // An element already in a subset, this one included, is unlinked first, so it ends at the tail
  // of subset and in no other list.
  if (e.subset)
    Unlink(m_subsets[e.subset], element);
  LinkLast(m_subsets[subset], element);
  e.subset = subset;
  return S_OK;
}

HRESULT RKMPolyIntegerSetPartition::RemoveElementFromSubSet(int element, int subset)
{
  if (element < 1 || element > m_elements.Size() || !IsDefined(subset))
    return E_FAIL;
  Element &e = m_elements[element];
  // S_FALSE when the element is in another subset or in none.
  if (e.subset != subset)
    return S_FALSE;
  Unlink(m_subsets[subset], element);
  // Zeroing the record leaves the element in no subset.
  e = Element{0, 0, 0};
  return S_OK;
}

HRESULT RKMPolyIntegerSetPartition::Empty()
{
  m_elements.Clear();
  m_subsets.Clear();
  m_freeSubSet = m_nbSubSets = 0;
  return S_OK;
}

HRESULT RKMPolyIntegerSetPartition::GetSubSetsIterator(RKMIPolyIntIterator *&iterator) const
{
  iterator = new (std::nothrow) RKMPolyIntSetSubSetsIterator<decltype(m_subsets)>(m_subsets);
  return iterator ? S_OK : E_OUTOFMEMORY;
}

HRESULT RKMPolyIntegerSetPartition::GetSubSetElementsIterator(int subset, RKMIPolyIntIterator *&iterator) const
{
  iterator = nullptr;
  // Only the bounds are checked, so a killed subset is accepted and its walk shows the elements it
  // still links.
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
  // Fails unless the element's subset passes IsDefined, so an element of a killed subset is not
  // reported.
  if (!IsDefined(s))
    return E_FAIL;
  subset = s;
  return S_OK;
}
