#pragma once

#include "RKMSysServices.h"

/// Whether "UVUseOptimalTangent" is set (to anything): the tangent rules then place an inner point at
/// A + T instead of A + ((B − A)·T / 3)·T. Read once per process; a function-local static of an inline
/// function is one object in the library and is initialised exactly once, even under concurrent
/// first calls.
inline bool RKMPolyMathUseOptimalTangent()
{
  static const bool optimal = RKMGetEnv("UVUseOptimalTangent") != nullptr;
  return optimal;
}
