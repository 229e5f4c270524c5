/*
 * Records a cover in which one element may lie in several subsets. Each subset, numbered from 1
 * and reused through a free list, owns a list of its elements, and each element number owns a list
 * of the subsets it was added to, so membership can be walked either way. AddElementToSubSet
 * appends to both lists and takes back the first append when the second fails. Empty and the
 * destructor delete every list.
 */
#include "RKMPolyIntegerSetCover.h"

#include "RKMPolyIntSetSubSetsIterator.h"

#include <new>

/// Walks a list by position, so that the list may grow while it is walked.
class RKMPolyIntegerSetCover::ListIterator final : public RKMIPolyIntIterator
{
public:
  explicit ListIterator(const RKMRawCollint *list) : m_list(list) {}
  void Begin() override { m_at = 1; }
  // A null list, as an element slot never given a subset holds, is done at once.
  bool IsDone() const override { return !m_list || m_at > m_list->Size(); }
  void Next() override { ++m_at; }
  int Get() const override { return IsDone() ? 0 : (*m_list)[m_at]; }

private:
  const RKMRawCollint *m_list;
  int m_at = 1;
};

// The size argument is not used.
RKMPolyIntegerSetCover::RKMPolyIntegerSetCover(int) {}

RKMPolyIntegerSetCover::~RKMPolyIntegerSetCover() { Empty(); }

HRESULT RKMPolyIntegerSetCover::MakeSubSet(int &subset)
{
  if (m_freeSubSet)
  {
    subset = m_freeSubSet;
    SubSet &s = m_subsets[subset];
    // A reused subset keeps its list object, emptied here, so only the first use of a number
    // allocates one.
    m_freeSubSet = s.nextFree;
    s.defined = 1;
    s.nextFree = 0;
    s.elements->RemoveAll();
  }
  else
  {
    RKMRawCollint *list = new (std::nothrow) RKMRawCollint;
    if (!list || !m_subsets.Append(SubSet{1, 0, list}))
    {
      delete list;
      subset = 0;
      return E_OUTOFMEMORY;
    }
    subset = m_subsets.Size();
  }
  ++m_nbSubSets;
  return S_OK;
}

HRESULT RKMPolyIntegerSetCover::KillSubSet(int subset)
{
  if (!IsDefined(subset))
    return E_FAIL;
  // The subset's element list stays as it is until MakeSubSet hands the number out again.
  m_subsets[subset].defined = 0;
  m_subsets[subset].nextFree = m_freeSubSet;
  m_freeSubSet = subset;
  --m_nbSubSets;
  return S_OK;
}

HRESULT RKMPolyIntegerSetCover::EmptySubSet(int subset)
{
  if (!IsDefined(subset))
    return E_FAIL;
  m_subsets[subset].elements->RemoveAll();
  return S_OK;
}

HRESULT RKMPolyIntegerSetCover::AddElementToSubSet(int element, int subset)
{
  if (element < 1 || !IsDefined(subset))
    return E_FAIL;
  // Element slots up to element are created as null and get a list on their first use.
  if (!m_elements.GrowTo(element, nullptr))
    return E_OUTOFMEMORY;
  RKMRawCollint *&subsets = m_elements[element];
  if (!subsets && !(subsets = new (std::nothrow) RKMRawCollint))
    return E_OUTOFMEMORY;
  RKMRawCollint &elements = *m_subsets[subset].elements;
  // Nothing checks for an existing membership, so adding the same pair twice stores it twice on
  // both sides.
  if (!elements.Append(element))
    return E_OUTOFMEMORY;
  if (!subsets->Append(subset))
  {
    // The subset side is undone by removing its last entry, the one just appended.
    elements.RemovePosition(elements.Size());
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT RKMPolyIntegerSetCover::RemoveElementFromSubSet(int element, int subset)
{
  if (element < 1 || element > m_elements.Size() || !IsDefined(subset))
    return E_FAIL;
  // S_FALSE when the subset does not hold the element; the element side is then left alone.
  if (!m_subsets[subset].elements->RemoveValue(element))
    return S_FALSE;
  if (RKMRawCollint *subsets = m_elements[element])
    subsets->RemoveValue(subset);
  return S_OK;
}

HRESULT RKMPolyIntegerSetCover::Empty()
{
  // Slots never used are null, and deleting null does nothing.
  for (int e = 1; e <= m_elements.Size(); ++e)
    delete m_elements[e];
  for (int s = 1; s <= m_subsets.Size(); ++s)
    delete m_subsets[s].elements;
  m_elements.Clear();
  m_subsets.Clear();
  m_freeSubSet = m_nbSubSets = 0;
  return S_OK;
}

HRESULT RKMPolyIntegerSetCover::GetSubSetsIterator(RKMIPolyIntIterator *&iterator) const
{
  iterator = new (std::nothrow) RKMPolyIntSetSubSetsIterator<decltype(m_subsets)>(m_subsets);
  return iterator ? S_OK : E_OUTOFMEMORY;
}

HRESULT RKMPolyIntegerSetCover::GetSubSetElementsIterator(int subset, RKMIPolyIntIterator *&iterator) const
{
  iterator = nullptr;
  // Only the bounds are checked, so a killed subset number is accepted too. The iterator reads the
  // live list, so later appends are seen.
  if (subset < 1 || subset > m_subsets.Size())
    return E_FAIL;
  iterator = new (std::nothrow) ListIterator(m_subsets[subset].elements);
  return iterator ? S_OK : E_OUTOFMEMORY;
}

HRESULT RKMPolyIntegerSetCover::GetElementSubSetsIterator(int element, RKMIPolyIntIterator *&iterator) const
{
  iterator = nullptr;
  if (element < 1 || element > m_elements.Size())
    return E_FAIL;
  iterator = new (std::nothrow) ListIterator(m_elements[element]);
  return iterator ? S_OK : E_OUTOFMEMORY;
}
