#pragma once

#include "RKMExport.h"
#include "RKMHTable_D.h"
#include "RKMRawColl.h"

/// Allocator of int buffers whose sizes are powers of two, at least 2. Buffers of up to 1024 ints are
/// carved from 1024-int blocks, one run of blocks per size class, and a freed one goes onto its class's
/// free list for the next request of that class; larger ones are allocated one by one. Small buffers go
/// back to the system only when the pool is destroyed. Buffer contents are not cleared: a buffer taken
/// again holds whatever its last user left. One thread at a time.
class RKM_EXPORT RKMPoolOfIntBuffers
{
public:
  static constexpr int kBlockInts = 1024;
  static constexpr int kMaxClasses = 10;
  /// The largest request served: 2^30 ints.
  static constexpr int kMaxRequest = 1 << 30;

  /// count is the number of pooled size classes, 2 … 2^count ints, clamped to 1 … 10; buffers above
  /// the largest pooled class are allocated one by one.
  explicit RKMPoolOfIntBuffers(int count = kMaxClasses);
  RKMPoolOfIntBuffers(const RKMPoolOfIntBuffers &) = delete;
  RKMPoolOfIntBuffers &operator=(const RKMPoolOfIntBuffers &) = delete;
  ~RKMPoolOfIntBuffers();

  /// A buffer of at least n ints and its size (GetSizeOfBuffer(n)); null and size 0 for n ≤ 0, for n above
  /// kMaxRequest, and when memory runs out.
  int *NewBuffer(int n, int &size);
  /// Returns a buffer of NewBuffer with the size it was given; null is ignored.
  void DeleteBuffer(int *buffer, int size);
  /// The smallest power of two ≥ max(n, 2): 0 for n = 0, 2 for 1 or 2; 0 for n < 0 or n > kMaxRequest.
  static int GetSizeOfBuffer(int n);

private:
  RKMRawCollPV m_blocks;
  RKMHTable_D m_large;
  int *m_current[kMaxClasses];
  int m_fill[kMaxClasses];
  int *m_freeHead[kMaxClasses];
  int m_count;
  int m_blockSize = kBlockInts;
};
