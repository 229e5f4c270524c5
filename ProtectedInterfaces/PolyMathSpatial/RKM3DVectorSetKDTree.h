#pragma once

#include "RKM3DSetKDTree.h"
#include "RKMMathVector.h"

/// A KD tree over a caller's array of vectors (RKM3DSetKDTree), split and boxed by their
/// coordinates as points would be; GetPoint gives the vectors.
using RKM3DVectorSetKDTree = RKM3DSetKDTree<RKMMathVector>;

extern template class RKM_EXPORT RKM3DSetKDTree<RKMMathVector>;
