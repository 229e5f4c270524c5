#include "RKMBucketsOfInt.h"

RKMBucketsOfInt::~RKMBucketsOfInt() = default;

bool RKMBucketsOfInt::SetBeyond(int pos, int value)
{
  // Padding and value go in one step: the chunks are made before the count moves, so a failure leaves
  // the array as it was.
  if (pos < 1 || !m_array.GrowTo(pos, 0))
    return false;
  m_array[pos] = value;
  return true;
}

void RKMBucketsOfInt::Clear() { m_array.Clear(); }
