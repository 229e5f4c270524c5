#include "RKMPolyMathMxNMatrix.h"
