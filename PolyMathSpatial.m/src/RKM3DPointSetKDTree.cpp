#include "RKM3DPointSetKDTree.h"
