#pragma once

#include "RKMBuckets.h"

/// Growable array of pointers whose elements never move (chunks of 256). Positions are 1-based.
using RKMBucketsOfPtr = RKMBuckets<void *, 8>;
