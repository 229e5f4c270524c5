/*
 * Explicitly instantiates the shared k-d tree build for RKMMathVector items.
 */
#include "RKM3DVectorSetKDTree.h"

#include "RKM3DSetKDTreeBuild.h"

template class RKM3DSetKDTree<RKMMathVector>;
