#include "RKMPolyMathNxNBandSymMatrix.h"
