#include "RKMMergeSort.h"

#include "RKMCompareElements.h"
#include "RKMThreads.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Ranges up to this length are finished by a binary insertion sort: fewer comparisons than merging them
// pairwise, and the moves are memmoves of pointers.
constexpr long long kInsertionLength = 12;
} // namespace

struct RKMMergeSort::Task
{
  const RKMMergeSort *sort;
  void **src;
  void **dst;
  long long n;
  int depth;
  bool intoDst;
  int limit;
};

RKMMergeSort::RKMMergeSort(const RKMCompareElements *compare, int threads)
    : m_compare(compare), m_threads(threads < 1 ? 1 : (threads > kMaxThreads ? kMaxThreads : threads))
{
}

RKMMergeSort::~RKMMergeSort() = default;

int RKMMergeSort::GetDepthLimit(long long n) const
{
  // m_threads ≤ 64 keeps 16·T far from overflow.
  long long t = n < 16LL * m_threads ? n / 16 : m_threads;
  if (t < 1)
    t = 1;
  int log2 = 0;
  while (t >>= 1)
    ++log2;
  return log2 + 2;
}

HRESULT RKMMergeSort::StartWorker(RKMThreads &worker) const { return worker.Run(1); }

int RKMMergeSort::Compare(void *a, void *b) const
{
  if (m_compare)
    return m_compare->Compare(a, b);
  const std::uintptr_t x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

HRESULT RKMMergeSort::Sort(void **array, long long n) const
{
  if (n < 2)
    return S_OK;
  if (!array)
    return E_INVALIDARG;
  if (static_cast<unsigned long long>(n) > SIZE_MAX / sizeof(void *))
    return E_OUTOFMEMORY;
  void **scratch = static_cast<void **>(std::malloc(static_cast<std::size_t>(n) * sizeof(void *)));
  if (!scratch)
    return E_OUTOFMEMORY;
  SortRange(array, scratch, n, 1, false, GetDepthLimit(n));
  std::free(scratch);
  return S_OK;
}

int RKMMergeSort::RunTask(void *argument)
{
  const Task *t = static_cast<const Task *>(argument);
  t->sort->SortRange(t->src, t->dst, t->n, t->depth, t->intoDst, t->limit);
  return 0;
}

// src and dst are the same range of the two arrays; the sorted range ends in dst when intoDst, else in
// src. Both halves are sorted into the other array than this range's, so that one merge lands each level
// where its parent reads it and the root's result is in the caller's array.
void RKMMergeSort::SortRange(void **src, void **dst, long long n, int depth, bool intoDst, int limit) const
{
  if (depth + 1 >= limit || n < 2)
  {
    SortSequential(src, dst, n, intoDst);
    return;
  }
  const long long half = n / 2;
  Task first = {this, src, dst, half, depth + 1, !intoDst, limit};
  RKMThreads worker("RKMMergeSort", &first, 0, 0, 0);
  worker.SetFunction(&RKMMergeSort::RunTask);
  const bool started = SUCCEEDED(StartWorker(worker));
  SortRange(src + half, dst + half, n - half, depth + 1, !intoDst, limit);
  if (started)
    worker.Join();
  else
    RunTask(&first);
  if (intoDst)
    Merge(src, half, src + half, n - half, dst);
  else
    Merge(dst, half, dst + half, n - half, src);
}

void RKMMergeSort::SortSequential(void **src, void **dst, long long n, bool intoDst) const
{
  if (n <= kInsertionLength)
  {
    void **target = intoDst ? dst : src;
    if (intoDst && n > 0)
      std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(void *));
    InsertionSort(target, n);
    return;
  }
  const long long half = n / 2;
  SortSequential(src, dst, half, !intoDst);
  SortSequential(src + half, dst + half, n - half, !intoDst);
  if (intoDst)
    Merge(src, half, src + half, n - half, dst);
  else
    Merge(dst, half, dst + half, n - half, src);
}

// Takes from the left run while Compare (left, right) ≤ 0: equal elements keep their order.
void RKMMergeSort::Merge(void **left, long long nLeft, void **right, long long nRight, void **out) const
{
  if (Compare(left[nLeft - 1], right[0]) <= 0)
  {
    std::memcpy(out, left, static_cast<std::size_t>(nLeft) * sizeof(void *));
    std::memcpy(out + nLeft, right, static_cast<std::size_t>(nRight) * sizeof(void *));
    return;
  }
  void **leftEnd = left + nLeft, **rightEnd = right + nRight;
  // The comparison object is read once: the loop then makes only the virtual call per element.
  if (const RKMCompareElements *compare = m_compare)
    while (left < leftEnd && right < rightEnd)
      *out++ = compare->Compare(*left, *right) <= 0 ? *left++ : *right++;
  else
    while (left < leftEnd && right < rightEnd)
    {
      const bool takeLeft = reinterpret_cast<std::uintptr_t>(*left) <= reinterpret_cast<std::uintptr_t>(*right);
      *out++ = takeLeft ? *left++ : *right++;
    }
  if (left < leftEnd)
    std::memcpy(out, left, static_cast<std::size_t>(leftEnd - left) * sizeof(void *));
  else if (right < rightEnd)
    std::memcpy(out, right, static_cast<std::size_t>(rightEnd - right) * sizeof(void *));
}

// Each element goes after every earlier element that does not compare greater: stable.
void RKMMergeSort::InsertionSort(void **a, long long n) const
{
  for (long long i = 1; i < n; ++i)
  {
    void *x = a[i];
    if (Compare(a[i - 1], x) <= 0)
      continue;
    long long lo = 0, hi = i - 1;
    while (lo < hi)
    {
      const long long mid = lo + (hi - lo) / 2;
      if (Compare(a[mid], x) <= 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    std::memmove(a + lo + 1, a + lo, static_cast<std::size_t>(i - lo) * sizeof(void *));
    a[lo] = x;
  }
}
