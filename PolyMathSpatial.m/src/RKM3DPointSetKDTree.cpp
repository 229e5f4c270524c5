/*
 * Explicitly instantiates the shared k-d tree build for RKMMathPoint items.
 */
#include "RKM3DPointSetKDTree.h"

#include "RKM3DSetKDTreeBuild.h"

template class RKM3DSetKDTree<RKMMathPoint>;
