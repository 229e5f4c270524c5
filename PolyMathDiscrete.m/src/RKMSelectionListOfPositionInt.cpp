#include "RKMSelectionListOfPositionInt.h"

#include "RKMSysServices.h"

#include <cstring>
#include <type_traits>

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

// Swaps two records whole, padding included: a member-wise swap stores its temporary in parts and
// reads it back across them, and that reload waits for both stores on every swap of a partition.
template <class R>
inline void SwapRecords(R &a, R &b)
{
  static_assert(std::is_trivially_copyable<R>::value, "records are moved as bytes");
  unsigned char t[sizeof(R)];
  std::memcpy(t, &a, sizeof(R));
  std::memcpy(&a, &b, sizeof(R));
  std::memcpy(&b, t, sizeof(R));
}

// Pairs the points of [i, j] that lie on the wrong side of the pivot p a block at a time. A block's
// calls of less are counted into a list of offsets instead of branched on: around an even pivot each
// outcome is a coin toss, and a branch on it would be mispredicted half the time. The k-th point from
// the left not less than p is swapped with the k-th point from the right less than it, as a scan from
// both ends pairs them; the swapped pairs are disjoint, so the arrangement is the scan's. Returns with
// every point before i less than p and every point after j not less, with at most two blocks between
// them; i is the next point not less when a left block is partly used, and j likewise on the right.
template <class R>
void PartitionBlocks(R *&i, R *&j, const RKMMathPoint &p, RKMSelectionListOfPositionInt::Less less)
{
  constexpr int kBlock = 64;
  unsigned char left[kBlock], right[kBlock];
  int leftCount = 0, rightCount = 0, leftStart = 0, rightStart = 0;
  R *l = i, *r = j + 1;
  while (r - l >= 2 * kBlock)
  {
    if (!leftCount)
    {
      leftStart = 0;
      for (int k = 0; k < kBlock; ++k)
      {
        left[leftCount] = static_cast<unsigned char>(k);
        leftCount += !less(l[k].point, p);
      }
    }
    if (!rightCount)
    {
      rightStart = 0;
      for (int k = 0; k < kBlock; ++k)
      {
        right[rightCount] = static_cast<unsigned char>(k);
        rightCount += less(r[-1 - k].point, p) != 0;
      }
    }
    const int pairs = leftCount < rightCount ? leftCount : rightCount;
    for (int k = 0; k < pairs; ++k)
      SwapRecords(l[left[leftStart + k]], r[-1 - right[rightStart + k]]);
    leftCount -= pairs;
    rightCount -= pairs;
    leftStart += pairs;
    rightStart += pairs;
    if (!leftCount)
      l += kBlock;
    if (!rightCount)
      r -= kBlock;
  }
  i = leftCount ? l + left[leftStart] : l;
  j = rightCount ? r - 1 - right[rightStart] : r - 1;
}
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
        SwapRecords(at[hi], at[lo]);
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
      // The extremes are compared as local copies: the address passed to less then does not wait
      // for the previous call's result, and the scan runs ahead on predicted branches.
      int lowest = lo, highest = lo;
      RKMMathPoint low = at[lo].point, high = low;
      for (int p = lo + 1; p <= hi; ++p)
      {
        const RKMMathPoint &point = at[p].point;
        if (less(point, low))
        {
          lowest = p;
          low = point;
        }
        if (less(high, point))
        {
          highest = p;
          high = point;
        }
      }
      if (lowest == lo && highest == lo)
        return S_OK;
      pivot = highest;
      for (int p = lo; p <= hi; ++p)
        if (less(low, at[p].point) && less(at[p].point, high))
        {
          pivot = p;
          break;
        }
    }

    // Partition lo … hi around the pivot, moved to hi: before q less than it, after q not.
    SwapRecords(at[pivot], at[hi]);
    const RKMMathPoint p = at[hi].point;
    Record *i = &at[lo], *j = &at[hi];
    Record *const first = i;
    PartitionBlocks(i, j, p, less);
    // Set by a swap: the point now at j came from i, where it was found not less than the pivot, so
    // the next test of j would only repeat that call (one call a swap, a fifth of them on random input).
    bool jNotLess = false;
    while (i <= j)
    {
      // The bound at j keeps a caller's order that is no strict weak order (say, <=) inside the range.
      while (i <= j && less(i->point, p))
        ++i;
      if (i > j)
        break;
      // Everything before i is less than the pivot, and the pivot lies strictly above some point of
      // the range, so j stops by i − 1; the bound at lo only matters for an order that is no strict
      // weak order, where the text's bound at 1 would step out of the range.
      if (jNotLess && j > first)
        --j;
      jNotLess = false;
      while (j > first && !less(j->point, p))
        --j;
      if (j < i)
        break;
      SwapRecords(*i, *j);
      ++i;
      jNotLess = true;
    }
    // Only an order that is no strict weak order puts the pivot before itself and takes i past hi;
    // every point is then before it and hi is its place.
    const int q = i > &at[hi] ? hi : lo + int((jNotLess || !less(j->point, p) ? j : i) - first);
    SwapRecords(at[hi], at[q]);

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
