#pragma once

#include "RKMExport.h"
#include "RKMMathPoint.h"
#include "RKMRawColl.h"
#include "RKMSysTypes.h"

/// Points, each tagged with a caller's integer, at positions 1 … Size(), reordered in place so that
/// the k-th point in a caller's order lands at position k with no point after it before k and none
/// before it after k (quick-select): the median point along an axis, to split a point set.
///
/// The order is a function returning true when its first point comes strictly before the second;
/// it must be a strict weak order (a comparison of coordinates that may be NaN is not one).
class RKM_EXPORT RKMSelectionListOfPositionInt
{
public:
  typedef unsigned char (*Less)(const RKMMathPoint &a, const RKMMathPoint &b);

  RKMSelectionListOfPositionInt() = default;
  RKMSelectionListOfPositionInt(const RKMSelectionListOfPositionInt &) = delete;
  RKMSelectionListOfPositionInt &operator=(const RKMSelectionListOfPositionInt &) = delete;
  ~RKMSelectionListOfPositionInt() = default;

  /// Adds (point, index) at position Size() + 1; E_OUTOFMEMORY, nothing added, when memory runs out.
  HRESULT Append(const RKMMathPoint &point, int index);
  /// E_FAIL, output untouched, for a position outside 1 … Size().
  HRESULT GetPoint(int position, RKMMathPoint &point) const;
  /// E_FAIL, output untouched, for a position outside 1 … Size().
  HRESULT GetIndex(int position, int &index) const;
  int Size() const { return m_records.Size(); }

  /// Rearranges positions lo … hi (hi first lowered to Size()) so that position k holds the k-th
  /// point of that range in the order less, none after it before k and none before it after k;
  /// positions outside lo … hi are untouched. E_FAIL, nothing moved, when less is null, lo < 1,
  /// hi − lo < 1 or k is outside lo … hi. When no two points of the range are ordered it returns S_OK
  /// at once, the range as it was.
  HRESULT select(int lo, int hi, int k, Less less);
  /// Checks a selection with select's arguments (E_FAIL on the same bad arguments, nothing read):
  /// S_OK when no point at lo … k − 1 comes after the point at k and none at k + 1 … hi before it.
  /// A violation is an internal error: it calls the fatal hook RKMQNVnull, which ends the process.
  HRESULT partitionCheck(int lo, int hi, int k, Less less) const;

private:
  struct Record
  {
    RKMMathPoint point;
    int index;
    bool operator==(const Record &o) const { return point == o.point && index == o.index; }
  };
  /// Validates select's arguments, lowering hi to Size().
  HRESULT CheckRange(int lo, int &hi, int k, Less less) const;

  /// The records by value, in one block: a selection moves them within it and its scans read memory
  /// in order.
  RKMRawColl<Record> m_records;
};
