/*
 * Stores sets of non-negative ints in int buffers taken from m_pool: slot 0 holds the buffer size,
 * slot 1 the live count, and slots after the header hold value+1, with positive slots live. Each
 * public method resolves a void* set handle with FindBuffer, works on its buffer, and stores the
 * pointer back with UpdateBuffer when the call grew, replaced or released it. Buffers return to
 * the pool with their size, read from slot 0.
 */
#include "RKMIntegerSets.h"

#include <climits>
#include <cstring>

RKMIntegerSets::RKMIntegerSets() = default;

RKMIntegerSets::~RKMIntegerSets() = default;

// Pool buffers come back holding their last user's values: every slot is cleared here, and a grown
// buffer clears the slots past the copied ones, so that no stale value is ever read as an element.
int *RKMIntegerSets::NewSetBuffer(int n)
{
  int size;
  int *buffer = m_pool.NewBuffer(n, size);
  if (!buffer)
    return nullptr;
  buffer[0] = size;
  buffer[1] = 0;
  buffer[2] = 0;
  std::memset(buffer + kHeader, 0, sizeof(int) * static_cast<std::size_t>(size - kHeader));
  return buffer;
}

HRESULT RKMIntegerSets::AddToNewBuffer(int *&buffer, int value, int *index)
{
  // Values are kept as value+1 so that 0 can mark an empty slot; INT_MAX would overflow that.
  if (value < 0 || value == INT_MAX)
    return E_FAIL;
  int *b = buffer;
  int slot;
  if (!b)
  {
    // A first element gets the smallest buffer, 4 ints with the header.
    b = NewSetBuffer(4);
    if (!b)
      return E_FAIL;
    slot = kHeader;
  }
  else
  {
    // Every slot is in use (the free list is empty): double the buffer.
    const int size = b[0];
    int grownSize;
    // The pool rounds size+1 up to the next power of two: a full 8-int buffer becomes 16.
    int *grown = m_pool.NewBuffer(size + 1, grownSize);
    if (!grown)
      return E_FAIL;
    std::memcpy(grown, b, sizeof(int) * static_cast<std::size_t>(size));
    std::memset(grown + size, 0, sizeof(int) * static_cast<std::size_t>(grownSize - size));
    grown[0] = grownSize;
    m_pool.DeleteBuffer(b, size);
    b = grown;
    // The first new slot is the old size, e.g. slot 8 of the grown 16.
    slot = size;
  }
  b[slot] = value + 1;
  ++b[1];
  buffer = b;
  // The reported index is slot − 2, the form RemoveIndexFrom takes back.
  if (index)
    *index = slot - 2;
  return S_OK;
}

// The live slots are the positive ones; counting them bounds the scan by the last one, whatever the
// length of the free list.
int RKMIntegerSets::LiveEndWithFreeSlots(const int *buffer)
{
  const int size = buffer[0];
  int slot = kHeader;
  // Stops just past the last positive slot once buffer[1] of them are counted, or at the buffer's
  // end.
  for (int left = buffer[1]; left > 0 && slot < size; ++slot)
    if (buffer[slot] > 0)
      --left;
  return slot;
}

HRESULT RKMIntegerSets::RemoveFromTail(int *&buffer, int stored)
{
  const int *b = buffer;
  for (int slot = kHeader + b[1], end = LiveEndWithFreeSlots(b); slot < end; ++slot)
    if (b[slot] == stored)
    {
      RemoveSlot(buffer, slot);
      return S_OK;
    }
  return E_FAIL;
}

HRESULT RKMIntegerSets::RemoveIndexFrom(int *&buffer, int index)
{
  const int *b = buffer;
  // index must name a slot inside the buffer whose value is live (positive).
  if (!b || index < 1 || index > b[0] - kHeader || b[index + 2] < 1)
    return E_FAIL;
  RemoveSlot(buffer, index + 2);
  return S_OK;
}

void RKMIntegerSets::Release(int *&buffer)
{
  // DeleteBuffer needs the size from slot 0 to find the buffer's class; nulling the pointer makes
  // a second Release do nothing.
  if (buffer)
    m_pool.DeleteBuffer(buffer, buffer[0]);
  buffer = nullptr;
}

HRESULT RKMIntegerSets::Reserve(int *&buffer, int n)
{
  // Only a set with no buffer may be sized, and n plus the header must stay within the pool's
  // largest request.
  if (buffer || n < 0 || n > RKMPoolOfIntBuffers::kMaxRequest - kHeader)
    return E_FAIL;
  int *b = NewSetBuffer(n + kHeader);
  if (!b)
    return E_FAIL;
  buffer = b;
  return S_OK;
}

HRESULT RKMIntegerSets::AddElement(void *set, int value, int *index)
{
  int *buffer;
  if (!set || !FindBuffer(set, buffer))
    return E_FAIL;
  int *const old = buffer;
  const HRESULT hr = AddTo(buffer, value, index);
  // The handle's entry is rewritten only when AddTo moved the set to another buffer.
  if (buffer != old)
    UpdateBuffer(set, buffer);
  return hr;
}

HRESULT RKMIntegerSets::RemoveElement(void *set, int value)
{
  int *buffer;
  if (!set || !FindBuffer(set, buffer))
    return E_FAIL;
  int *const old = buffer;
  const HRESULT hr = RemoveFrom(buffer, value);
  if (buffer != old)
    UpdateBuffer(set, buffer);
  return hr;
}

HRESULT RKMIntegerSets::RemoveElementGivenItsIndex(void *set, int index)
{
  int *buffer;
  if (!set || !FindBuffer(set, buffer))
    return E_FAIL;
  int *const old = buffer;
  const HRESULT hr = RemoveIndexFrom(buffer, index);
  if (buffer != old)
    UpdateBuffer(set, buffer);
  return hr;
}

HRESULT RKMIntegerSets::RemoveAllElements(void *set)
{
  int *buffer;
  if (!set || !FindBuffer(set, buffer))
    return E_FAIL;
  if (buffer)
  {
    Release(buffer);
    UpdateBuffer(set, nullptr);
  }
  return S_OK;
}

HRESULT RKMIntegerSets::Size(void *set, int n)
{
  int *buffer;
  if (!set || !FindBuffer(set, buffer))
    return E_FAIL;
  const HRESULT hr = Reserve(buffer, n);
  // The new buffer is filed only on success; a failure leaves the set as it was.
  if (hr == S_OK)
    UpdateBuffer(set, buffer);
  return hr;
}

int RKMIntegerSets::GetNbElements(void *set) const
{
  int *buffer;
  if (!set || !FindBuffer(set, buffer))
    return 0;
  return CountOf(buffer);
}

RKMIntegerSets::ElementIterator::ElementIterator(const RKMIntegerSets &sets, void *set) : m_buffer(nullptr)
{
  int *buffer;
  // An unknown handle leaves m_buffer null for Begin.
  if (set && sets.FindBuffer(set, buffer))
    m_buffer = buffer;
  Begin();
}
