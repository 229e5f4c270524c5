#pragma once

#include "RKMExport.h"
#include "RKMIPolyIntegerSetPartition.h"
#include "RKMSegmentedArray.h"

/// Disjoint numbered subsets of positive integers. Each subset keeps its elements in a linked list
/// (insertion order) whose links live in the elements' own records, so moving an element costs the
/// same whatever the subsets' sizes.
///
/// Every member returns E_FAIL for an element below 1 (or, where it is read, past the largest
/// element seen) and for a subset out of range or not defined, unless stated; E_OUTOFMEMORY, nothing
/// changed, when memory runs out.
class RKM_EXPORT RKMPolyIntegerSetPartition final : public RKMIPolyIntegerSetPartition
{
public:
  /// The initial size is not used.
  explicit RKMPolyIntegerSetPartition(int initialSize = 0);
  /// Copies would share lists: refused.
  RKMPolyIntegerSetPartition(const RKMPolyIntegerSetPartition &) = delete;
  RKMPolyIntegerSetPartition &operator=(const RKMPolyIntegerSetPartition &) = delete;
  ~RKMPolyIntegerSetPartition() override;

  /// Reuses the most recently killed subset, emptied as EmptySubSet does, or appends a new one.
  HRESULT MakeSubSet(int &subset) override;
  /// Frees the number for reuse; its elements stay listed and keep naming it, but
  /// GetContainingSubSet fails for them until it is reused or they move.
  HRESULT KillSubSet(int subset) override;
  /// Takes every element out of the subset (they then belong to none).
  HRESULT EmptySubSet(int subset) override;
  /// Moves element to the end of subset's list, out of the subset it was in (killed or not).
  HRESULT AddElementToSubSet(int element, int subset) override;
  /// Takes element out of subset; S_FALSE, nothing changed, when it is not in that subset.
  HRESULT RemoveElementFromSubSet(int element, int subset) override;
  /// Releases every element and subset.
  HRESULT Empty() override;
  /// The defined subsets in increasing number.
  HRESULT GetSubSetsIterator(RKMIPolyIntIterator *&iterator) const override;
  /// The subset's elements in list order; only the range of subset is checked, not that it is
  /// defined.
  HRESULT GetSubSetElementsIterator(int subset, RKMIPolyIntIterator *&iterator) const override;
  /// E_FAIL, subset 0, when the element is out of range, in no subset or in a killed one.
  HRESULT GetContainingSubSet(int element, int &subset) const override;

  int GetNbSubSets() const { return m_nbSubSets; }
  /// The largest element seen so far.
  int GetNbElements() const { return m_elements.Size(); }

private:
  class ElementsIterator;
  /// An element and its links in its subset's list (elements by number, 0 at the ends); subset 0
  /// when in none.
  struct Element
  {
    int subset;
    int next;
    int prev;
  };
  struct SubSet
  {
    int defined;
    int nextFree;
    int count;
    int first;
    int last;
  };

  bool IsDefined(int subset) const
  {
    return subset >= 1 && subset <= m_subsets.Size() && m_subsets[subset].defined;
  }
  void Unlink(SubSet &s, int element);
  void LinkLast(SubSet &s, int element);
  void Clear(int subset);

  RKMSegmentedArray<Element, 12> m_elements;
  RKMSegmentedArray<SubSet, 8> m_subsets;
  int m_freeSubSet = 0;
  int m_nbSubSets = 0;
};
