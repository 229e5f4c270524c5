#pragma once

#include "RKM3DSetKDTree.h"
#include "RKMMathPoint.h"

/// A KD tree over a caller's array of points (RKM3DSetKDTree); GetPoint gives the points.
using RKM3DPointSetKDTree = RKM3DSetKDTree<RKMMathPoint>;

extern template class RKM_EXPORT RKM3DSetKDTree<RKMMathPoint>;
