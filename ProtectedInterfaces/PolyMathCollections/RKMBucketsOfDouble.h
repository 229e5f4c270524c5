#pragma once

#include "RKMExport.h"
#include "RKMSegmentedArray.h"

/// Growable array of doubles whose elements never move (chunks of 128). Positions are 1-based.
class RKM_EXPORT RKMBucketsOfDouble
{
public:
  RKMBucketsOfDouble() = default;
  RKMBucketsOfDouble(const RKMBucketsOfDouble &) = delete;
  RKMBucketsOfDouble &operator=(const RKMBucketsOfDouble &) = delete;
  ~RKMBucketsOfDouble();

  /// Stores value at pos; a pos beyond Size() first appends 0.0 up to it. False for pos < 1, or when
  /// memory runs out (the array then unchanged).
  bool Set(int pos, double value)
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
  /// The value at pos; false and 0.0 outside 1 … Size().
  bool Get(int pos, double &value) const
  {
    if (pos >= 1 && pos <= m_array.Size())
    {
      value = m_array[pos];
      return true;
    }
    value = 0.0;
    return false;
  }
  /// Unchecked access to pos in 1 … Size(), for reading and writing.
  double &operator[](int pos) const { return m_array[pos]; }
  int Size() const { return m_array.Size(); }
  /// Releases every chunk and the table.
  void Clear();

private:
  bool SetBeyond(int pos, double value);

  RKMSegmentedArray<double, 7> m_array;
};
