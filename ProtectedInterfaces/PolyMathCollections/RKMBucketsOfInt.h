#pragma once

#include "RKMBuckets.h"

/// Growable array of ints whose elements never move (chunks of 256). Positions are 1-based.
using RKMBucketsOfInt = RKMBuckets<int, 8>;
