#pragma once

#include "RKMIPolyIntIterator.h"

/// Walks the numbers of the defined records of a 1-based array of subset records (each with an int
/// `defined`), in increasing number. The size is read at every step, so that subsets made while
/// walking are reported. Shared by the integer set classes, whose subset numbering is the same.
template <class SubSets> class RKMPolyIntSetSubSetsIterator final : public RKMIPolyIntIterator
{
public:
  explicit RKMPolyIntSetSubSetsIterator(const SubSets &subsets) : m_subsets(subsets) { Begin(); }
  void Begin() override
  {
    m_at = 0;
    Next();
  }
  bool IsDone() const override { return m_at > m_subsets.Size(); }
  void Next() override
  {
    if (IsDone())
      return;
    do
      ++m_at;
    while (m_at <= m_subsets.Size() && !m_subsets[m_at].defined);
  }
  int Get() const override { return IsDone() ? 0 : m_at; }

private:
  const SubSets &m_subsets;
  int m_at = 0;
};
