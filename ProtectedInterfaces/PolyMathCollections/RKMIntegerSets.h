#pragma once

#include "RKMExport.h"
#include "RKMPoolOfIntBuffers.h"
#include "RKMSysTypes.h"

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
      m_left = CountOf(m_buffer);
      m_slot = kHeader;
      if (m_left)
        while (m_buffer[m_slot] < 1)
          ++m_slot;
    }
    unsigned char End() const { return m_left == 0; }
    /// The current element's value.
    int operator*() const { return m_buffer[m_slot] - 1; }
    /// The current element's index.
    int GetIndex() const { return m_slot - 2; }
    ElementIterator &operator++()
    {
      if (m_left > 1)
        while (m_buffer[++m_slot] < 1)
        {
        }
      if (m_left > 0)
        --m_left;
      return *this;
    }

  protected:
    explicit ElementIterator(const int *buffer) : m_buffer(buffer) { Begin(); }

  private:
    const int *m_buffer;
    int m_slot = 0;
    int m_left = 0;
  };

protected:
  /// The ints before the first slot: size, count, first free slot.
  static constexpr int kHeader = 3;

  RKMIntegerSets();

  /// The buffer of a set (null when it has none) through buffer; false when the handle names no set.
  virtual bool FindBuffer(void *set, int *&buffer) const = 0;
  /// Records a set's new buffer (null when it has none).
  virtual void UpdateBuffer(void *set, int *buffer) = 0;

  /// The operations on a set's buffer, which they may replace.
  HRESULT AddTo(int *&buffer, int value, int *index);
  HRESULT RemoveFrom(int *&buffer, int value);
  HRESULT RemoveIndexFrom(int *&buffer, int index);
  void Release(int *&buffer);
  HRESULT Reserve(int *&buffer, int n);
  static int CountOf(const int *buffer) { return buffer ? buffer[1] : 0; }

  RKMPoolOfIntBuffers m_pool;

private:
  /// Takes a buffer of at least n ints with an empty set's header and every slot 0.
  int *NewSetBuffer(int n);
  void RemoveSlot(int *&buffer, int slot);
};
