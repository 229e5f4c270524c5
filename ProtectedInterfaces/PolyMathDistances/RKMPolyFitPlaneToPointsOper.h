#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathPlane;
class RKMMathPoint;

/// Least-squares plane of a point set.
class RKM_EXPORT RKMPolyFitPlaneToPointsOper
{
public:
  /// Sets plane to the plane through the centroid of the count points that minimises the sum of
  /// squared distances: its normal is the eigenvector of the smallest eigenvalue of the points'
  /// covariance and its directions the other two eigenvectors (orthonormal, right-handed with the
  /// normal; any orthonormal pair when those two eigenvalues are equal).
  ///
  /// E_FAIL with plane unchanged for a null array, fewer than 3 points, a point with a NaN or infinite
  /// coordinate, or no single best plane: points all equal or collinear (fewer than two eigenvalues
  /// clearly above zero), or spread alike along the normal and a direction (the smallest eigenvalue
  /// repeated, which includes sets spread alike in every direction, such as a cube's corners).
  /// Eigenvalues count as equal as in RKMMath3x3SymMatrix::EigenVectors. S_OK otherwise.
  static HRESULT Fit(const RKMMathPoint *points, int count, RKMMathPlane &plane);
};
