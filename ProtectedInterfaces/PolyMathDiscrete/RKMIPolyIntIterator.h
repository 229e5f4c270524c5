#pragma once

#include "RKMExport.h"

/// Walks a sequence of ints. Iterators are handed out on the heap; the caller deletes them. An
/// iterator reads its container as it is when stepped: changing the container while walking it
/// may skip or repeat values, and deleting it leaves the iterator unusable.
class RKM_EXPORT RKMIPolyIntIterator
{
public:
  virtual ~RKMIPolyIntIterator() = default;
  /// Back to the first value.
  virtual void Begin() = 0;
  /// True when there is no current value.
  virtual bool IsDone() const = 0;
  virtual void Next() = 0;
  /// The current value; 0 once done.
  virtual int Get() const = 0;
};
