#include "RKMPolyNormalRandomGenerator.h"
