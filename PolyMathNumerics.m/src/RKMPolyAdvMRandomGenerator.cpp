#include "RKMPolyAdvMRandomGenerator.h"
