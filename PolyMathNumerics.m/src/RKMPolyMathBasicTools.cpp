#include "RKMPolyMathBasicTools.h"
