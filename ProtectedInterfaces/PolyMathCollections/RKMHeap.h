#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

#include <cstddef>

/// Order of two heap elements: negative when a must come out before b.
typedef int (*RKMHeapCompareFunction)(const void *a, const void *b);

/// Min-heap of untyped element pointers on an implicit binary tree (a priority queue). Up to 32
/// elements live inside the object; beyond that one block holds them, doubling as it fills.
/// One thread at a time.
class RKM_EXPORT RKMHeap
{
public:
  static constexpr std::size_t kInlineCapacity = 32;

  /// A size above 32 reserves room for twice that many elements; when that much cannot be had (or the
  /// size is absurd) the heap starts on its inline room, capacity 32, and grows on demand. Without a
  /// comparison function elements compare as 0 when equal and 1 otherwise, so they are never reordered.
  explicit RKMHeap(std::size_t size = 0, RKMHeapCompareFunction compare = nullptr)
      : m_compare(compare ? compare : &CompareIdentity), m_array(m_inline), m_capacity(kInlineCapacity), m_count(0)
  {
    if (size > kInlineCapacity)
      ReserveFor(size);
  }
  /// Copies hold their own storage. When the source's elements cannot be stored, the copy is empty.
  RKMHeap(const RKMHeap &other);
  /// Copies the elements and the comparison function into this heap's own storage, growing it when
  /// needed; when it cannot grow this heap ends up empty.
  RKMHeap &operator=(const RKMHeap &other);
  ~RKMHeap()
  {
    if (m_array != m_inline)
      ReleaseBlock();
  }

  std::size_t Size() const { return m_count; }
  std::size_t Capacity() const { return m_capacity; }

  /// S_OK, or E_OUTOFMEMORY when the storage cannot grow (the heap unchanged).
  HRESULT Add(void *element);
  /// S_OK and the top element, the heap unchanged; S_FALSE when empty, element untouched.
  HRESULT First(void *&element) const
  {
    if (!m_count)
      return S_FALSE;
    element = m_array[0];
    return S_OK;
  }
  /// S_OK and the top element, removed; S_FALSE when empty, element untouched.
  HRESULT Pop(void *&element);
  /// Empties the heap and keeps its storage.
  void RemoveAll() { m_count = 0; }

  /// Visits the elements in storage order (not in priority order), as they stand when it is built.
  class Iterator
  {
  public:
    explicit Iterator(const RKMHeap &heap) : m_at(heap.m_array), m_end(heap.m_array + heap.m_count) {}
    unsigned char End() const { return m_at == m_end; }
    Iterator &operator++()
    {
      ++m_at;
      return *this;
    }
    void *operator*() const { return *m_at; }

  private:
    void *const *m_at;
    void *const *m_end;
  };

private:
  static int CompareIdentity(const void *a, const void *b) { return a == b ? 0 : 1; }
  /// Takes room for twice size when it can be had; otherwise the inline room stays.
  void ReserveFor(std::size_t size);
  bool Reserve(std::size_t capacity);
  void ReleaseBlock();

  RKMHeapCompareFunction m_compare;
  void **m_array;
  std::size_t m_capacity;
  std::size_t m_count;
  void *m_inline[kInlineCapacity];
};

// Add and Pop are inline so that a heap built where its comparison function is known can have the
// calls inlined; only growth goes out of line.
inline HRESULT RKMHeap::Add(void *element)
{
  if (m_count == m_capacity && !Reserve(2 * m_capacity))
    return E_OUTOFMEMORY;
  void **a = m_array;
  std::size_t i = m_count++;
  // The parents that move down are shifted into the hole instead of swapped: the same moves, half the stores.
  while (i > 0)
  {
    const std::size_t parent = (i - 1) / 2;
    if (m_compare(element, a[parent]) >= 0)
      break;
    a[i] = a[parent];
    i = parent;
  }
  a[i] = element;
  return S_OK;
}

// The last element x goes down from the root along the path of smaller children (the left one on a tie),
// to the first node whose smaller child does not come strictly before x. Found bottom-up: the hole runs
// to a leaf taking one comparison a level, then x climbs back while it does not come strictly after the
// element above. The elements along the path are in order, so for any consistent ordering x lands where
// the top-down descent (two comparisons a level) puts it; x comes from the bottom and rarely climbs far.
inline HRESULT RKMHeap::Pop(void *&element)
{
  if (!m_count)
    return S_FALSE;
  void **a = m_array;
  element = a[0];
  const std::size_t n = --m_count;
  if (n == 0)
    return S_OK;
  void *const x = a[n];
  std::size_t hole = 0;
  for (std::size_t child = 1; child < n; child = 2 * hole + 1)
  {
    if (child + 1 < n && m_compare(a[child + 1], a[child]) < 0)
      ++child;
    a[hole] = a[child];
    hole = child;
  }
  while (hole > 0)
  {
    const std::size_t parent = (hole - 1) / 2;
    if (m_compare(a[parent], x) < 0)
      break;
    a[hole] = a[parent];
    hole = parent;
  }
  a[hole] = x;
  return S_OK;
}
