#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathPoint;
class RKMMathVector;
class RKMMathTransformation;

/// Small static tools on vectors, triangles and transformations. Float vectors are arrays of three
/// floats.
class RKM_EXPORT RKMPolyMathBasicTools
{
public:
  /// The unit normal of (b − a) × (c − a), S_OK. When |n|² < 1e-15 or a coordinate (or the cross
  /// product) is not finite, the normal is (0, 0, 0) and the result E_FAIL.
  static HRESULT ComputeTriangleNormal(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                       RKMMathVector &normal);

  /// n = (b − a) × (c − a) in single precision, negated when reference is given and n · reference < 0,
  /// then VectorApplyCoordTol(n, 1e-15) and VectorNormalize(n). Nothing when a, b, c or normal is null.
  static void ComputeTriangleNormal(const float *a, const float *b, const float *c, const float *reference,
                                    float *normal);

  /// Every coordinate whose absolute value is below tol (1e-15 when tol is 0) becomes 0.
  static void ApplyToleranceToCoordinates(RKMMathVector &v, double tol);

  /// Every coordinate whose absolute value is at most tol (1e-15 when tol is 0) becomes 0; a null
  /// vector is left alone.
  static void VectorApplyCoordTol(float *v, double tol);

  /// Divides each coordinate by the length computed from the float sum of squares, unless that length
  /// is 0; a null vector is left alone.
  static void VectorNormalize(float *v);

  /// 1, 0 or −1: the sign of the determinant of the transformation's 3×3 matrix.
  static int GetSignOfDeterminant(const RKMMathTransformation &t);

  /// Whether |a| and |b| agree within the relative tolerance tol, signs ignored: tol ≥ 0 when both are
  /// 0, false when only a is 0, else with r = b/a false when r is 0 or not a number, else
  /// tol ≥ |1 − |r||.
  static bool TestSameFloatsFromRatio(double a, double b, double tol);
};
