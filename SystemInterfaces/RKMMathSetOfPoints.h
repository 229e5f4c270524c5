#pragma once

#include <cstddef>
#include <vector>

#include "RKMMathPoint.h"
#include "RKMSysTypes.h"

/// An ordered set of points, indexed from 0. Running out of memory leaves the set as it was and is
/// reported, never thrown.
class RKMMathSetOfPoints
{
public:
  RKMMathSetOfPoints() = default;
  /// A copy of count points (none when points is null or count ≤ 0, or when memory runs out).
  RKMMathSetOfPoints(const RKMMathPoint *points, int count)
  {
    if (points && count > 0)
      try { m_points.assign(points, points + count); } catch (...) { m_points.clear(); }
  }

  int GetCount() const { return static_cast<int>(m_points.size()); }
  /// Point i, 0 ≤ i < GetCount(); the origin for any other i.
  RKMMathPoint GetPoint(int i) const
  {
    return (i < 0 || i >= GetCount()) ? RKMMathPoint() : m_points[static_cast<size_t>(i)];
  }
  /// The points contiguously, GetCount() of them; null when the set is empty.
  const RKMMathPoint *GetPoints() const { return m_points.empty() ? nullptr : m_points.data(); }

  /// Appends p: S_OK, or E_OUTOFMEMORY with the set unchanged.
  HRESULT Add(const RKMMathPoint &p)
  {
    try { m_points.push_back(p); } catch (...) { return E_OUTOFMEMORY; }
    return S_OK;
  }
  void RemoveAll() { m_points.clear(); }

private:
  std::vector<RKMMathPoint> m_points;
};
