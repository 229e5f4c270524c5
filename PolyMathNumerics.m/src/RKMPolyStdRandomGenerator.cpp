#include "RKMPolyStdRandomGenerator.h"
