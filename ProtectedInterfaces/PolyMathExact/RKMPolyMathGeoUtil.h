#pragma once

#include "RKMExport.h"
#include "RKMMathVector.h"
#include "RKMSysTypes.h"

class RKMMathBox;
class RKMMathBox2D;
class RKMMathDirection;
class RKMMathPoint;
class RKMTolerance;

/// Geometric helpers on elementary types. The distance and angle members are compiled in the
/// distance module (PolyMathDistances) and need it linked.
class RKM_EXPORT RKMPolyMathGeoUtil
{
public:
  /// The largest absolute value among the box's limits; E_FAIL with 0 for an empty box.
  static HRESULT GetMaximumCoordinate(const RKMMathBox2D &box, double &maxCoord);
  static HRESULT GetMaximumCoordinate(const RKMMathBox &box, double &maxCoord);

  /// Squared distance from p to the line ab; to a when a = b.
  static double ComputeSquareDistance(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &p);
  /// Squared distance from p to the plane of triangle abc; to their line when they are collinear, to
  /// a when they coincide.
  static double ComputeSquareDistance(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                      const RKMMathPoint &p);
  /// The cosine of the angle between the vectors, clamped to [−1, 1]; 1 when either is null (as the
  /// angle of a null vector is 0).
  static double ComputeCosineOfAngleBetweenVectors(const RKMMathDirection &u, const RKMMathDirection &v);
  static double ComputeCosineOfAngleBetweenVectors(const RKMMathDirection &u, const RKMMathVector &v);
  static double ComputeCosineOfAngleBetweenVectors(const RKMMathVector &u, const RKMMathVector &v);

  /// Per-thread scratch and thresholds for many contact tests in a row: the fast test allocates
  /// nothing and reads no tolerance. The thresholds come from the tolerance given: a triangle whose
  /// normal |(b − a) × (c − a)| is at most its small length skips its plane test, and the cube of the
  /// small length bounds the triple products of the final distance search. An unusable tolerance is
  /// reported through RKMToleranceError and the default tolerance's values are taken instead.
  class RKM_EXPORT FastTriangleContactAccelerator
  {
  public:
    explicit FastTriangleContactAccelerator(const RKMTolerance &tolerance);
    FastTriangleContactAccelerator(const FastTriangleContactAccelerator &other) = default;
    FastTriangleContactAccelerator &operator=(const FastTriangleContactAccelerator &other) = default;

    /// As TriangleToTriangleContact without the crossing option, with this object's thresholds.
    unsigned char FastTestPlaneContact(const RKMMathPoint *t1, const RKMMathPoint *t2, double maxSq, double &d2,
                                       RKMMathPoint &p1, RKMMathPoint &p2);

  private:
    /// Edge vectors and normals of the current pair; no meaning between calls.
    RKMMathVector m_edges[6];
    RKMMathVector m_normals[2];
    /// Signed plane distances (unnormalised) of each triangle's vertices to the other's plane.
    double m_scratch[6];
    double m_reserved[2];
    /// The small length, its square, and the bound on triple products.
    double m_epsilon;
    double m_epsilon2;
    double m_tolDet;
  };

  /// 1 exactly when triangles t1 and t2 come within √maxSq of each other (to within tol at the
  /// boundary), with d2 the squared distance and p1 on t1, p2 on t2 realising it, as
  /// RKMPolyMathGeoDistanceUtil::SqDistanceMin_TriangleTriangle gives them. With `crossing` set, two
  /// triangles that cross give d2 = 0 and the two ends of their crossing in p1 and p2. Plane
  /// separations are tried first; tol is a length (a normal of length at most tol skips its plane
  /// test). On 0 the outputs may be left as they were.
  static unsigned char TriangleToTriangleContact(const RKMMathPoint *t1, const RKMMathPoint *t2, double maxSq,
                                                 double &d2, RKMMathPoint &p1, RKMMathPoint &p2,
                                                 unsigned char crossing, double tol);
  /// accelerator.FastTestPlaneContact(t1, t2, maxSq, d2, p1, p2).
  static unsigned char FastTriangleToTriangleContact(const RKMMathPoint *t1, const RKMMathPoint *t2, double maxSq,
                                                     double &d2, RKMMathPoint &p1, RKMMathPoint &p2,
                                                     FastTriangleContactAccelerator &accelerator);
};
