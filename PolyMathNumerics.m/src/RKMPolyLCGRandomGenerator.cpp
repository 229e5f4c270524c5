#include "RKMPolyLCGRandomGenerator.h"
