#include "RKM3DVectorSetKDTree.h"
