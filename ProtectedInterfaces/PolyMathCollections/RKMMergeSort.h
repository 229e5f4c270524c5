#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMCompareElements;
class RKMThreads;

/// Stable sort of arrays of pointers, run on several threads for large inputs. The comparison object
/// must be callable from several threads at once; without one, pointers are ordered by their value.
/// Every worker thread is joined before Sort returns, and each works on a range of its own.
class RKM_EXPORT RKMMergeSort
{
public:
  /// The largest thread count used; the result does not depend on it.
  static constexpr int kMaxThreads = 64;

  /// threads is clamped to 1 … kMaxThreads.
  RKMMergeSort(const RKMCompareElements *compare, int threads);
  RKMMergeSort(const RKMMergeSort &) = delete;
  RKMMergeSort &operator=(const RKMMergeSort &) = delete;
  virtual ~RKMMergeSort();

  /// Sorts array[0 … n − 1] so that Compare (a, b) ≤ 0 for every element a before b; equal elements
  /// keep their order. S_OK (at once for n < 2); E_INVALIDARG for a null array with n ≥ 2;
  /// E_OUTOFMEMORY when the scratch array of n pointers cannot be had (the array then unchanged).
  HRESULT Sort(void **array, long long n) const;

  int GetThreadCount() const { return m_threads; }
  /// The depth below which ranges are split over a worker thread: ⌊log2 t⌋ + 2, t = n / 16 when
  /// n < 16·threads, else threads, and at least 1. A sort of n starts 2^(limit − 2) − 1 workers.
  int GetDepthLimit(long long n) const;

protected:
  /// Starts a worker; a derived class may count or refuse. A worker that does not start (a failed
  /// result) has its range sorted by the calling thread instead. Called from several threads at once.
  virtual HRESULT StartWorker(RKMThreads &worker) const;

private:
  struct Task;
  static int RunTask(void *task);
  void SortRange(void **src, void **dst, long long n, int depth, bool intoDst, int limit) const;
  void SortSequential(void **src, void **dst, long long n, bool intoDst) const;
  void Merge(void **left, long long nLeft, void **right, long long nRight, void **out) const;
  void InsertionSort(void **a, long long n) const;
  int Compare(void *a, void *b) const;

  const RKMCompareElements *m_compare;
  int m_threads;
};
