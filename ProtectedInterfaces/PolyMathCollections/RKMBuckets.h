#pragma once

#include "RKMSegmentedArray.h"

/// Growable array of T whose elements never move (chunks of 2^kShift). Positions are 1-based. The
/// typed arrays of the library (`RKMBucketsOfInt`, `RKMBucketsOfPtr`, `RKMBucketsOfDouble`) are its
/// instances.
template <class T, int kShift>
class RKMBuckets
{
public:
  RKMBuckets() = default;
  RKMBuckets(const RKMBuckets &) = delete;
  RKMBuckets &operator=(const RKMBuckets &) = delete;

  /// Stores value at pos; a pos beyond Size() first appends T() up to it. False for pos < 1, or when
  /// memory runs out (the array then unchanged).
  bool Set(int pos, T value)
  {
    if (pos >= 1 && pos <= m_array.Size())
    {
      m_array[pos] = value;
      return true;
    }
    if (pos == m_array.Size() + 1)
      return m_array.Append(value) != nullptr;
    // Padding and value go in one step: the chunks are made before the count moves, so a failure
    // leaves the array as it was.
    if (pos < 1 || !m_array.GrowTo(pos, T()))
      return false;
    m_array[pos] = value;
    return true;
  }
  /// The value at pos; false and T() outside 1 … Size().
  bool Get(int pos, T &value) const
  {
    if (pos >= 1 && pos <= m_array.Size())
    {
      value = m_array[pos];
      return true;
    }
    value = T();
    return false;
  }
  /// Unchecked access to pos in 1 … Size(), for reading and writing.
  T &operator[](int pos) const { return m_array[pos]; }
  int Size() const { return m_array.Size(); }
  /// Releases every chunk and the table.
  void Clear() { m_array.Clear(); }

private:
  RKMSegmentedArray<T, kShift> m_array;
};
