#pragma once

#include "RKMExport.h"
#include "RKMIPolyIntIterator.h"
#include "RKMRawColl.h"
#include "RKMSegmentedArray.h"
#include "RKMSysTypes.h"

/// Numbered subsets of positive integers that may overlap: an element lies in any number of
/// subsets, and in one more than once when added again (nothing checks for duplicates). Each subset
/// lists its elements and each element its subsets, both in insertion order.
///
/// Every member returns E_FAIL for an element below 1 (or, where it is read, past the largest
/// element seen) and for a subset out of range or not defined, unless stated; E_OUTOFMEMORY, nothing
/// changed, when memory runs out.
class RKM_EXPORT RKMPolyIntegerSetCover
{
public:
  /// The initial size is not used.
  explicit RKMPolyIntegerSetCover(int initialSize = 0);
  /// Copies would share lists: refused.
  RKMPolyIntegerSetCover(const RKMPolyIntegerSetCover &) = delete;
  RKMPolyIntegerSetCover &operator=(const RKMPolyIntegerSetCover &) = delete;
  virtual ~RKMPolyIntegerSetCover();

  /// Reuses the most recently killed subset, its list of elements emptied, or appends a new one.
  /// Elements that listed the reused subset still list it.
  HRESULT MakeSubSet(int &subset);
  /// Frees the number for reuse; its elements are not touched.
  HRESULT KillSubSet(int subset);
  /// Clears the subset's list of elements; the elements keep listing the subset.
  HRESULT EmptySubSet(int subset);
  /// Appends element to subset's list and subset to element's list.
  HRESULT AddElementToSubSet(int element, int subset);
  /// Removes the first occurrence from each list; S_FALSE, nothing changed, when the element is not
  /// in the subset's list.
  HRESULT RemoveElementFromSubSet(int element, int subset);
  /// Releases every element and subset.
  HRESULT Empty();
  /// The defined subsets in increasing number.
  HRESULT GetSubSetsIterator(RKMIPolyIntIterator *&iterator) const;
  /// The subset's elements in insertion order; only the range of subset is checked, not that it is
  /// defined.
  HRESULT GetSubSetElementsIterator(int subset, RKMIPolyIntIterator *&iterator) const;
  /// The element's subsets in insertion order (E_FAIL for an element out of range).
  HRESULT GetElementSubSetsIterator(int element, RKMIPolyIntIterator *&iterator) const;

  int GetNbSubSets() const { return m_nbSubSets; }
  /// The largest element seen so far.
  int GetNbElements() const { return m_elements.Size(); }

private:
  class ListIterator;
  struct SubSet
  {
    int defined;
    int nextFree;
    /// Made with the subset, kept until Empty.
    RKMRawCollint *elements;
  };

  bool IsDefined(int subset) const
  {
    return subset >= 1 && subset <= m_subsets.Size() && m_subsets[subset].defined;
  }

  /// Per element, its subsets; null until it is first added.
  RKMSegmentedArray<RKMRawCollint *, 10> m_elements;
  RKMSegmentedArray<SubSet, 8> m_subsets;
  int m_freeSubSet = 0;
  int m_nbSubSets = 0;
};
