#include "RKMSelectionListOfPositionInt.h"
