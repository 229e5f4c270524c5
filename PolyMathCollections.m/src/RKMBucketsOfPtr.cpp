#include "RKMBucketsOfPtr.h"

RKMBucketsOfPtr::~RKMBucketsOfPtr() = default;

bool RKMBucketsOfPtr::SetBeyond(int pos, void *value)
{
  // Padding and value go in one step: the chunks are made before the count moves, so a failure leaves
  // the array as it was.
  if (pos < 1 || !m_array.GrowTo(pos, nullptr))
    return false;
  m_array[pos] = value;
  return true;
}

void RKMBucketsOfPtr::Clear() { m_array.Clear(); }
