#pragma once

#include "RKMExport.h"
#include "RKMSegmentedArray.h"

/// Growable array of pointers whose elements never move (chunks of 256). Positions are 1-based.
class RKM_EXPORT RKMBucketsOfPtr
{
public:
  RKMBucketsOfPtr() = default;
  RKMBucketsOfPtr(const RKMBucketsOfPtr &) = delete;
  RKMBucketsOfPtr &operator=(const RKMBucketsOfPtr &) = delete;
  ~RKMBucketsOfPtr();

  /// Stores value at pos; a pos beyond Size() first appends nullptr up to it. False for pos < 1, or when
  /// memory runs out (the array then unchanged).
  bool Set(int pos, void *value)
  {
    if (pos >= 1 && pos <= m_array.Size())
    {
      m_array[pos] = value;
      return true;
    }
    if (pos == m_array.Size() + 1)
      return m_array.Append(value) != nullptr;
    return SetBeyond(pos, value);
  }
  /// The value at pos; false and nullptr outside 1 … Size().
  bool Get(int pos, void *&value) const
  {
    if (pos >= 1 && pos <= m_array.Size())
    {
      value = m_array[pos];
      return true;
    }
    value = nullptr;
    return false;
  }
  /// Unchecked access to pos in 1 … Size(), for reading and writing.
  void *&operator[](int pos) const { return m_array[pos]; }
  int Size() const { return m_array.Size(); }
  /// Releases every chunk and the table.
  void Clear();

private:
  bool SetBeyond(int pos, void *value);

  RKMSegmentedArray<void *, 8> m_array;
};
