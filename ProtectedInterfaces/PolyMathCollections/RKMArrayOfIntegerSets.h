#pragma once

#include "RKMExport.h"
#include "RKMIntegerSets.h"
#include "RKMSegmentedArray.h"

#include <cstdint>

/// Integer sets numbered 0, 1, 2 …; set number i has the handle i + 1 (CastAsHandleOfSet). The members
/// taking a set number give E_FAIL (or 0, or an empty walk) for a number outside 0 … GetNbSets() − 1,
/// and otherwise behave as those of RKMIntegerSets.
class RKM_EXPORT RKMArrayOfIntegerSets : public RKMIntegerSets
{
public:
  /// Starts with nbSets empty sets (fewer, see GetNbSets, when memory runs out).
  explicit RKMArrayOfIntegerSets(int nbSets = 0);
  ~RKMArrayOfIntegerSets() override;

  /// Appends an empty set, numbered GetNbSets() − 1; E_OUTOFMEMORY when the table cannot grow.
  HRESULT AddSet();
  int GetNbSets() const { return m_sets.Size(); }
  static void *CastAsHandleOfSet(int set)
  {
    return reinterpret_cast<void *>(static_cast<std::intptr_t>(set) + 1);
  }

  using RKMIntegerSets::AddElement;
  using RKMIntegerSets::GetNbElements;
  using RKMIntegerSets::RemoveAllElements;
  using RKMIntegerSets::RemoveElement;
  using RKMIntegerSets::RemoveElementGivenItsIndex;
  using RKMIntegerSets::Size;
  HRESULT AddElement(int set, int value, int *index = nullptr)
  {
    int **cell = Cell(set);
    return cell ? AddTo(*cell, value, index) : E_FAIL;
  }
  HRESULT RemoveElement(int set, int value)
  {
    int **cell = Cell(set);
    return cell ? RemoveFrom(*cell, value) : E_FAIL;
  }
  HRESULT RemoveElementGivenItsIndex(int set, int index);
  HRESULT RemoveAllElements(int set);
  HRESULT Size(int set, int n);
  int GetNbElements(int set) const
  {
    int **cell = Cell(set);
    return cell ? CountOf(*cell) : 0;
  }

  /// Walks the elements of set number set.
  class RKM_EXPORT Iterator : public ElementIterator
  {
  public:
    Iterator(const RKMArrayOfIntegerSets &sets, int set) : ElementIterator(sets.Cell(set) ? *sets.Cell(set) : nullptr)
    {
      // Walks mostly go through the sets in order, and a set's count sits in its buffer, which the
      // walk cannot leave before that read arrives: asking early for the buffer a few sets ahead lets
      // those reads overlap instead of waiting one after the other.
#if defined(__GNUC__) || defined(__clang__)
      if (set >= 0 && set < sets.m_sets.Size() - kFetchDistance)
        __builtin_prefetch(sets.m_sets[set + 1 + kFetchDistance]);
#endif
    }
  };

private:
  bool FindBuffer(void *set, int *&buffer) const override;
  void UpdateBuffer(void *set, int *buffer) override;
  /// The cell of set number set, or null outside 0 … GetNbSets() − 1.
  int **Cell(int set) const { return set >= 0 && set < m_sets.Size() ? &m_sets[set + 1] : nullptr; }
  /// How many sets ahead an Iterator asks for a buffer.
  static constexpr int kFetchDistance = 8;

  RKMSegmentedArray<int *, 8> m_sets;
};
