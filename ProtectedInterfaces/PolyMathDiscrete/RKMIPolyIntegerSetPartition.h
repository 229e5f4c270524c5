#pragma once

#include "RKMExport.h"
#include "RKMIPolyIntIterator.h"
#include "RKMSysTypes.h"

/// Positive integers (elements) grouped into numbered, disjoint subsets: an element lies in at most
/// one subset. Elements and subsets are numbered from 1; killed subset numbers are reused.
class RKM_EXPORT RKMIPolyIntegerSetPartition
{
public:
  virtual ~RKMIPolyIntegerSetPartition() = default;

  virtual HRESULT MakeSubSet(int &subset) = 0;
  virtual HRESULT KillSubSet(int subset) = 0;
  virtual HRESULT EmptySubSet(int subset) = 0;
  virtual HRESULT AddElementToSubSet(int element, int subset) = 0;
  virtual HRESULT RemoveElementFromSubSet(int element, int subset) = 0;
  virtual HRESULT Empty() = 0;
  virtual HRESULT GetSubSetsIterator(RKMIPolyIntIterator *&iterator) const = 0;
  virtual HRESULT GetSubSetElementsIterator(int subset, RKMIPolyIntIterator *&iterator) const = 0;
  virtual HRESULT GetContainingSubSet(int element, int &subset) const = 0;
};
