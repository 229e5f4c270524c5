#pragma once

#include "RKM2DIndexPoint.h"
#include "RKMExport.h"
#include "RKMSegmentedArray.h"
#include "RKMSysTypes.h"

/// Growable list of indexed plane points (chunks of 32, created zeroed) that never move while the list
/// grows. Positions are 1-based.
class RKM_EXPORT RKM2DIndexPointsList
{
public:
  RKM2DIndexPointsList() = default;
  RKM2DIndexPointsList(const RKM2DIndexPointsList &) = delete;
  RKM2DIndexPointsList &operator=(const RKM2DIndexPointsList &) = delete;
  ~RKM2DIndexPointsList();

  /// Appends a copy of point: the new count, or 0 when memory runs out.
  int PushBack(const RKM2DIndexPoint &point) { return m_points.Append(point) ? m_points.Size() : 0; }
  /// S_OK, or E_FAIL outside 1 … Size() (the output then left alone).
  HRESULT Get(int pos, RKM2DIndexPoint &point) const
  {
    const RKM2DIndexPoint *p = m_points.At(pos);
    if (!p)
      return E_FAIL;
    point = *p;
    return S_OK;
  }
  /// S_OK, or E_FAIL outside 1 … Size().
  HRESULT Set(int pos, const RKM2DIndexPoint &point)
  {
    RKM2DIndexPoint *p = m_points.At(pos);
    if (!p)
      return E_FAIL;
    *p = point;
    return S_OK;
  }
  /// Unchecked access to pos in 1 … Size().
  RKM2DIndexPoint &operator[](int pos) const { return m_points[pos]; }
  /// Only shrinks: cuts the count to n, frees the chunks wholly past n and cuts the table to the chunks
  /// still needed. n < 0 or n > Size() does nothing.
  void Resize(int n);
  /// Resize (0): every chunk and the table released.
  void Clear();
  int Size() const { return m_points.Size(); }
  /// The number of points the allocated chunks hold.
  int Capacity() const
  {
    const long long c = m_points.Capacity();
    return c < Points::kMaxSize ? static_cast<int>(c) : Points::kMaxSize;
  }
  bool Empty() const { return m_points.Empty(); }

private:
  typedef RKMSegmentedArray<RKM2DIndexPoint, 5, true> Points;
  Points m_points;
};
