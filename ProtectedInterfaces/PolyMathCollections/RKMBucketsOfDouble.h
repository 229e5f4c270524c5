#pragma once

#include "RKMBuckets.h"

/// Growable array of doubles whose elements never move (chunks of 128). Positions are 1-based.
using RKMBucketsOfDouble = RKMBuckets<double, 7>;
