#pragma once

#include "RKMExport.h"
#include "RKMPoolOfIntBuffers.h"
#include "RKMSysTypes.h"

#include <climits>

/// Owner of many small sets of integers in 0 … INT_MAX − 1, each stored in one buffer from a shared
/// pool: [0] the buffer's size in ints, [1] the element count, [2] the first free slot (0 for none), then
/// the slots. A slot in use holds value + 1, a free slot minus the next free slot, an unused one 0. A set
/// with no element has no buffer. The same value may be added twice. Derived classes say how a set
/// handle finds its buffer. One thread at a time.
class RKM_EXPORT RKMIntegerSets
{
public:
  virtual ~RKMIntegerSets();
  RKMIntegerSets(const RKMIntegerSets &) = delete;
  RKMIntegerSets &operator=(const RKMIntegerSets &) = delete;

  /// Every member below gives E_FAIL for a handle that names no set.
  /// S_OK, and in index the element's index (1-based, stable until it is removed); E_FAIL for a
  /// value outside 0 … INT_MAX − 1 or when the set's buffer cannot grow (the set unchanged).
  HRESULT AddElement(void *set, int value, int *index = nullptr);
  /// Removes one occurrence; E_FAIL when the value is absent.
  HRESULT RemoveElement(void *set, int value);
  /// E_FAIL when no element has that index.
  HRESULT RemoveElementGivenItsIndex(void *set, int index);
  /// Empties the set and returns its buffer.
  HRESULT RemoveAllElements(void *set);
  /// Gives a set that has no buffer one with room for n elements; E_FAIL when it has one, for n < 0
  /// or n + 3 > 2^30, or when memory runs out.
  HRESULT Size(void *set, int n);
  /// 0 for a set without buffer or a handle that names none.
  int GetNbElements(void *set) const;

  /// Walks a set's elements in slot order. Changing the set ends the walk's validity.
  class RKM_EXPORT ElementIterator
  {
  public:
    ElementIterator(const RKMIntegerSets &sets, void *set);
    /// Back to the first element.
    void Begin()
    {
      if (!m_buffer)
      {
        m_at = m_runEnd = m_end = nullptr;
        return;
      }
      m_at = m_buffer + kHeader;
      if (m_buffer[2])
      {
        m_end = m_buffer + LiveEndWithFreeSlots(m_buffer);
        NextRun();
      }
      else
        m_runEnd = m_end = m_at + m_buffer[1];
    }
    unsigned char End() const { return m_at == m_runEnd; }
    /// The current element's value.
    int operator*() const { return *m_at - 1; }
    /// The current element's index.
    int GetIndex() const { return static_cast<int>(m_at - m_buffer) - 2; }
    ElementIterator &operator++()
    {
      if (m_at != m_runEnd && ++m_at == m_runEnd && m_runEnd != m_end)
        NextRun();
      return *this;
    }

  protected:
    explicit ElementIterator(const int *buffer) : m_buffer(buffer) { Begin(); }

  private:
    // The walk goes by runs of consecutive elements, so that stepping within a run tests no slot:
    // a set without free slots is one run. m_runEnd reaches m_end only with the last run.
    void NextRun()
    {
      while (m_at != m_end && *m_at < 1)
        ++m_at;
      m_runEnd = m_at;
      while (m_runEnd != m_end && *m_runEnd > 0)
        ++m_runEnd;
    }

    const int *m_buffer;
    const int *m_at = nullptr;
    const int *m_runEnd = nullptr;
    const int *m_end = nullptr;
  };

protected:
  /// The ints before the first slot: size, count, first free slot.
  static constexpr int kHeader = 3;

  RKMIntegerSets();

  /// The buffer of a set (null when it has none) through buffer; false when the handle names no set.
  virtual bool FindBuffer(void *set, int *&buffer) const = 0;
  /// Records a set's new buffer (null when it has none).
  virtual void UpdateBuffer(void *set, int *buffer) = 0;

  /// The operations on a set's buffer, which they may replace. The common cases of adding and removing
  /// are inline: a caller that reaches the buffer without a virtual call pays no library call for them.
  HRESULT AddTo(int *&buffer, int value, int *index)
  {
    int *b = buffer;
    // value + 1 must be a positive int: INT_MAX would wrap to a negative, read as a free-slot link.
    if (!b || value < 0 || value == INT_MAX)
      return AddToNewBuffer(buffer, value, index);
    int slot = b[2];
    if (slot)
      b[2] = -b[slot];
    else if (b[1] + kHeader < b[0])
      slot = b[1] + kHeader;
    else
      return AddToNewBuffer(buffer, value, index);
    b[slot] = value + 1;
    ++b[1];
    if (index)
      *index = slot - 2;
    return S_OK;
  }
  HRESULT RemoveFrom(int *&buffer, int value)
  {
    int *b = buffer;
    if (!b || value < 0 || value == INT_MAX)
      return E_FAIL;
    // Slots are taken from the free list before a new one past them, so the slots ever used are the
    // first count + (free slots) ones: the first count hold most elements, and all when none is free.
    const int stored = value + 1;
    for (int *p = b + kHeader, *e = b + kHeader + b[1]; p != e; ++p)
      if (*p == stored)
      {
        RemoveSlot(buffer, static_cast<int>(p - b));
        return S_OK;
      }
    return b[2] ? RemoveFromTail(buffer, stored) : E_FAIL;
  }
  HRESULT RemoveIndexFrom(int *&buffer, int index);
  void Release(int *&buffer);
  HRESULT Reserve(int *&buffer, int n);
  static int CountOf(const int *buffer) { return buffer ? buffer[1] : 0; }

  RKMPoolOfIntBuffers m_pool;

private:
  /// Takes a buffer of at least n ints with an empty set's header and every slot 0.
  int *NewSetBuffer(int n);
  /// AddTo for a set without buffer, a full one (which doubles) or a bad value.
  HRESULT AddToNewBuffer(int *&buffer, int value, int *index);
  /// RemoveFrom's search past the first count slots of a set with free slots.
  HRESULT RemoveFromTail(int *&buffer, int stored);
  /// One past the last slot in use of a buffer that has free slots.
  static int LiveEndWithFreeSlots(const int *buffer);
  void RemoveSlot(int *&buffer, int slot)
  {
    int *b = buffer;
    b[slot] = -b[2];
    b[2] = slot;
    if (--b[1] == 0)
      Release(buffer);
  }
};
