/*
 * Keeps one int-buffer pointer per set, at a 1-based position, and runs per-set operations through
 * RemoveIndexFrom, Release and Reserve on that buffer. FindBuffer and UpdateBuffer read a void*
 * handle as that position; a new set starts with a null buffer.
 */
#include "RKMArrayOfIntegerSets.h"

RKMArrayOfIntegerSets::RKMArrayOfIntegerSets(int nbSets)
{
  if (nbSets > 0)
    m_sets.GrowTo(nbSets, nullptr);
}

RKMArrayOfIntegerSets::~RKMArrayOfIntegerSets() = default;

HRESULT RKMArrayOfIntegerSets::AddSet() { return m_sets.Append(nullptr) ? S_OK : E_OUTOFMEMORY; }

bool RKMArrayOfIntegerSets::FindBuffer(void *set, int *&buffer) const
{
  const std::intptr_t h = reinterpret_cast<std::intptr_t>(set);
  // A null handle (0) and handles past the last set are refused.
  if (h < 1 || h > m_sets.Size())
    return false;
  buffer = m_sets[static_cast<int>(h)];
  return true;
}

void RKMArrayOfIntegerSets::UpdateBuffer(void *set, int *buffer)
{
  const std::intptr_t h = reinterpret_cast<std::intptr_t>(set);
  if (h >= 1 && h <= m_sets.Size())
    m_sets[static_cast<int>(h)] = buffer;
}

HRESULT RKMArrayOfIntegerSets::RemoveElementGivenItsIndex(int set, int index)
{
  int **cell = Cell(set);
  return cell ? RemoveIndexFrom(*cell, index) : E_FAIL;
}

HRESULT RKMArrayOfIntegerSets::RemoveAllElements(int set)
{
  int **cell = Cell(set);
  if (!cell)
    return E_FAIL;
  Release(*cell);
  return S_OK;
}

HRESULT RKMArrayOfIntegerSets::Size(int set, int n)
{
  int **cell = Cell(set);
  return cell ? Reserve(*cell, n) : E_FAIL;
}
