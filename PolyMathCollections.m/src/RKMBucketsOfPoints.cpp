/*
 * Empties the buckets by clearing m_array.
 */
#include "RKMBucketsOfPoints.h"

RKMBucketsOfPoints::~RKMBucketsOfPoints() = default;

void RKMBucketsOfPoints::RemoveAll() { m_array.Clear(); }
