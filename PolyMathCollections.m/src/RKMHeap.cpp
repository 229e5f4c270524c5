#include "RKMHeap.h"

#include "RKMSysServices.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr int kHeapTag = 120;
// The largest capacity whose block size in bytes, doubled, still fits a size_t.
constexpr std::size_t kMaxCapacity = SIZE_MAX / (2 * sizeof(void *));
}

// The inline room stays in use when twice the size overflows or the block cannot be had: the heap is
// then simply one that has not grown yet.
void RKMHeap::ReserveFor(std::size_t size)
{
  if (size <= kMaxCapacity / 2)
    Reserve(2 * size);
}

RKMHeap::RKMHeap(const RKMHeap &other)
    : m_compare(other.m_compare), m_array(m_inline), m_capacity(kInlineCapacity), m_count(0)
{
  if (other.m_count > kInlineCapacity && !Reserve(other.m_capacity) && !Reserve(other.m_count))
    return;
  std::memcpy(m_array, other.m_array, other.m_count * sizeof(void *));
  m_count = other.m_count;
}

RKMHeap &RKMHeap::operator=(const RKMHeap &other)
{
  if (this == &other)
    return *this;
  m_compare = other.m_compare;
  m_count = 0;
  if (other.m_count > m_capacity && !Reserve(other.m_capacity) && !Reserve(other.m_count))
    return *this;
  std::memcpy(m_array, other.m_array, other.m_count * sizeof(void *));
  m_count = other.m_count;
  return *this;
}

void RKMHeap::ReleaseBlock()
{
  if (m_array != m_inline)
    RKMQNVemClear(m_array);
  m_array = m_inline;
  m_capacity = kInlineCapacity;
}

// Moves the elements into a new block of the given capacity; false (nothing changed) when it cannot be had.
bool RKMHeap::Reserve(std::size_t capacity)
{
  if (capacity > kMaxCapacity)
    return false;
  void **block = static_cast<void **>(RKMQNVemBook(capacity * sizeof(void *), kHeapTag));
  if (!block)
    return false;
  std::memcpy(block, m_array, m_count * sizeof(void *));
  if (m_array != m_inline)
    RKMQNVemClear(m_array);
  m_array = block;
  m_capacity = capacity;
  return true;
}
