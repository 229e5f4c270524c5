#include "RKMSelectionListOfPositionInt.h"

#include "RKMSysServices.h"

#include <utility>

namespace
{
// The sampled copies of the pivot choice: positions lo + step, lo + 2·step, … below hi with
// step = max(1, ⌊n/9⌋), n = hi − lo, which is never more than 16 (n = 17, step 1).
constexpr int kMaxSamples = 16;
// Ranges this short (hi − lo) end with an insertion sort.
constexpr int kInsertionRange = 32;

// Positions from 1 over a block of records.
template <class R>
struct Positions
{
  R *block;
  R &operator[](int position) const { return block[position - 1]; }
};
} // namespace

HRESULT RKMSelectionListOfPositionInt::Append(const RKMMathPoint &point, int index)
{
  return m_records.Append(Record{point, index}) ? S_OK : E_OUTOFMEMORY;
}

HRESULT RKMSelectionListOfPositionInt::GetPoint(int position, RKMMathPoint &point) const
{
  if (position < 1 || position > Size())
    return E_FAIL;
  point = m_records.Data()[position - 1].point;
  return S_OK;
}

HRESULT RKMSelectionListOfPositionInt::GetIndex(int position, int &index) const
{
  if (position < 1 || position > Size())
    return E_FAIL;
  index = m_records.Data()[position - 1].index;
  return S_OK;
}

HRESULT RKMSelectionListOfPositionInt::CheckRange(int lo, int &hi, int k, Less less) const
{
  if (hi > Size())
    hi = Size();
  if (!less || lo < 1 || hi - lo < 1 || k < lo || k > hi)
    return E_FAIL;
  return S_OK;
}

HRESULT RKMSelectionListOfPositionInt::select(int lo, int hi, int k, Less less)
{
  if (FAILED(CheckRange(lo, hi, k, less)))
    return E_FAIL;
  const Positions<Record> at{m_records.Data()};

  do
  {
    if (hi - lo == 1)
    {
      if (less(at[hi].point, at[lo].point))
        std::swap(at[hi], at[lo]);
      return S_OK;
    }

    // Pivot: the middle of the sorted samples when it lies strictly inside them.
    int pivot = 0;
    {
      const int n = hi - lo;
      const int step = n / 9 > 1 ? n / 9 : 1;
      int count = 0;
      int samples[kMaxSamples];
      for (int p = lo + step; p < hi && count < kMaxSamples; p += step)
      {
        int j = count++;
        for (; j > 0 && less(at[p].point, at[samples[j - 1]].point); --j)
          samples[j] = samples[j - 1];
        samples[j] = p;
      }
      const int middle = samples[(count + 1) / 2 - 1];
      if (less(at[samples[0]].point, at[middle].point) && less(at[middle].point, at[samples[count - 1]].point))
        pivot = middle;
    }
    if (!pivot)
    {
      // Otherwise the first point strictly between the range's first minimum and first maximum,
      // or that maximum; none when the minimum is the maximum, i.e. no two points are ordered.
      int lowest = lo, highest = lo;
      for (int p = lo + 1; p <= hi; ++p)
      {
        if (less(at[p].point, at[lowest].point))
          lowest = p;
        if (less(at[highest].point, at[p].point))
          highest = p;
      }
      if (lowest == lo && highest == lo)
        return S_OK;
      pivot = highest;
      for (int p = lo; p <= hi; ++p)
        if (less(at[lowest].point, at[p].point) && less(at[p].point, at[highest].point))
        {
          pivot = p;
          break;
        }
    }

    // Partition lo … hi around the pivot, moved to hi: before q less than it, after q not.
    std::swap(at[pivot], at[hi]);
    const RKMMathPoint p = at[hi].point;
    int i = lo, j = hi;
    while (i <= j)
    {
      // The bound at j keeps a caller's order that is no strict weak order (say, <=) inside the range.
      while (i <= j && less(at[i].point, p))
        ++i;
      if (i > j)
        break;
      // Everything before i is less than the pivot, and the pivot lies strictly above some point of
      // the range, so j stops by i − 1; the bound at lo only matters for an order that is no strict
      // weak order, where the text's bound at 1 would step out of the range.
      while (j > lo && !less(at[j].point, p))
        --j;
      if (j < i)
        break;
      std::swap(at[i], at[j]);
      ++i;
    }
    const int q = !less(at[j].point, p) ? j : i;
    std::swap(at[hi], at[q]);

    if (q == k || q == hi)
      return S_OK;
    if (k < q)
      hi = q;
    else
      lo = q;
  } while (hi - lo > kInsertionRange);

  // The last comparison is position lo + 1 against lo: the range's least point may belong at lo.
  for (int p = lo + 1; p <= hi; ++p)
  {
    const Record moving = at[p];
    int j = p;
    for (; j > lo && less(moving.point, at[j - 1].point); --j)
      at[j] = at[j - 1];
    at[j] = moving;
  }
  return S_OK;
}

HRESULT RKMSelectionListOfPositionInt::partitionCheck(int lo, int hi, int k, Less less) const
{
  if (FAILED(CheckRange(lo, hi, k, less)))
    return E_FAIL;
  const Positions<const Record> at{m_records.Data()};
  for (int p = lo; p < k; ++p)
    if (less(at[k].point, at[p].point))
      RKMQNVnull();
  for (int p = k + 1; p <= hi; ++p)
    if (less(at[p].point, at[k].point))
      RKMQNVnull();
  return S_OK;
}
