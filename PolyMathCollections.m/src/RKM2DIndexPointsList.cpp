/*
 * Sizes and empties the list by shrinking its m_points array.
 */
#include "RKM2DIndexPointsList.h"

RKM2DIndexPointsList::~RKM2DIndexPointsList() = default;

void RKM2DIndexPointsList::Resize(int n) { m_points.Shrink(n); }

void RKM2DIndexPointsList::Clear() { m_points.Shrink(0); }
