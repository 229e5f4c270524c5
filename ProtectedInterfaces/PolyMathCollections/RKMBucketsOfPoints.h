#pragma once

#include "RKMExport.h"
#include "RKMMathPoint.h"
#include "RKMSegmentedArray.h"
#include "RKMSysTypes.h"

/// Growable array of points (three doubles each, chunks of 32) whose coordinates never move: the
/// address GetCoordinates gives stays valid until RemoveAll. Indices are 1-based.
class RKM_EXPORT RKMBucketsOfPoints
{
public:
  RKMBucketsOfPoints() = default;
  RKMBucketsOfPoints(const RKMBucketsOfPoints &) = delete;
  RKMBucketsOfPoints &operator=(const RKMBucketsOfPoints &) = delete;
  ~RKMBucketsOfPoints();

  /// S_OK and the new point's index, or E_FAIL (index 0) when memory runs out.
  HRESULT Add(const RKMMathPoint &point, int &index) { return Add(point.x, point.y, point.z, index); }
  HRESULT Add(double x, double y, double z, int &index)
  {
    const Coordinates c = {{x, y, z}};
    index = m_array.Append(c) ? m_array.Size() : 0;
    return index ? S_OK : E_FAIL;
  }
  /// S_OK, or E_FAIL outside 1 … Size() (the output then left alone).
  HRESULT Get(int index, RKMMathPoint &point) const { return Get(index, point.x, point.y, point.z); }
  HRESULT Get(int index, double &x, double &y, double &z) const
  {
    const double *c = GetCoordinates(index);
    if (!c)
      return E_FAIL;
    x = c[0];
    y = c[1];
    z = c[2];
    return S_OK;
  }
  /// The address of the point's x, y, z; null outside 1 … Size().
  double *GetCoordinates(int index) const
  {
    Coordinates *c = m_array.At(index);
    return c ? c->xyz : nullptr;
  }
  int Size() const { return m_array.Size(); }
  /// Releases every chunk and the table.
  void RemoveAll();

private:
  struct Coordinates
  {
    double xyz[3];
  };

  RKMSegmentedArray<Coordinates, 5> m_array;
};
