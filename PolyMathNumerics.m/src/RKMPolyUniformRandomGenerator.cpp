#include "RKMPolyUniformRandomGenerator.h"
