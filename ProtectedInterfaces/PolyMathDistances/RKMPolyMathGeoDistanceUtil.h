#pragma once

#include "RKMExport.h"

class RKMMathBox;
class RKMMathPoint;
class RKMMathVector;

/// Floating-point distances and angles between points, lines, half-lines, segments, triangles, planes
/// and boxes. Nothing here is exact: plain double arithmetic with absolute tolerances.
///
/// Primitives: a line, half-line or segment is two points a, b (the half-line starts at a and passes
/// through b); a triangle is a pointer to three consecutive points; a plane is a normal n (any
/// non-zero length) and an offset c, the points x with n·x = c; boxes are closed.
/// Results are squared distances, with the realising points in the order of the primitives in the
/// name (a point–X query gives only the point on X). Every returned point lies on its primitive.
///
/// Tolerances: `tol` is compared with squared lengths: |b − a|² below it (or zero) makes the primitive
/// its point a, and directions u, v are parallel when |u × v|²/|u|² (|v|² sin²θ) is below it (or
/// zero). `tolDet` bounds a triple product (|det| below it, or zero, counts as parallel or coplanar)
/// and `tolDist` a distance to a plane or line below which a point counts as on it.
/// Every degeneracy test also holds for an exactly zero quantity, so tolerances of 0 are valid.
/// Triangles without area (collinear or repeated vertices) are measured as the union of their edges.
///
/// Ties are broken the same way on every call: candidates are tried in a fixed order, a later one
/// replaces an earlier only when strictly nearer, and one proven nearest ends the search. For a linear
/// primitive against a triangle: a crossing (distance 0), its end points against the triangle, then the
/// triangle's edges ab, bc, ca against it. For two triangles: an edge of either crossing the other;
/// for faces within about 6° of parallel, a vertex over the other's face; the nine edge pairs, the pair
/// whose midpoints are nearest first, then (ab, bc, ca) × (ab, bc, ca); then a vertex over a face.
///
/// The directional family moves X along d (either sense): found = 1 with the smallest squared length
/// of a move that brings X into contact with Y, the contact points on X (before the move) and on Y;
/// found = 0 with d2 = 1e50 when no move does. Boxes that are empty answer −1 from the maximum
/// members and 0 with d2 = 1e50 from the directional ones. A null normal is not a plane: members
/// taking one answer as if the plane were unreachable (d2 = 1e50, the points those of the other
/// primitive) unless its offset is 0, where every point is on it.
class RKM_EXPORT RKMPolyMathGeoDistanceUtil
{
public:
  /// The "unreachable" squared distance of the directional family.
  static constexpr double Unreachable = 1.0e50;

  // Smallest squared distance and a closest pair.
  static void SqDistanceMin_HalfLineHalfLine(const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
                                             const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                             double tol);
  static void SqDistanceMin_HalfLinePlane(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathVector &n,
                                          double c, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol);
  static void SqDistanceMin_HalfLineSegment(const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
                                            const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                            double tol);
  static void SqDistanceMin_HalfLineTriangle(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t,
                                             double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet);
  static void SqDistanceMin_LineHalfLine(const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
                                         const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                         double tol);
  static void SqDistanceMin_LineLine(const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
                                     const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                     double tol);
  /// Each line as a point and a direction.
  static void SqDistanceMin_LineLine(const RKMMathPoint &pa0, const RKMMathVector &ua, const RKMMathPoint &pb0,
                                     const RKMMathVector &ub, double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                     double tol);
  static void SqDistanceMin_LinePlane(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathVector &n, double c,
                                      double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol);
  static void SqDistanceMin_LineSegment(const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
                                        const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                        double tol);
  static void SqDistanceMin_LineTriangle(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t,
                                         double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet);
  /// Parallel planes (the squared sine of their normals' angle below tol) give their gap, with p1 the
  /// point of the first nearest the origin; others 0 with p1 = p2 on their common line.
  static void SqDistanceMin_PlanePlane(const RKMMathVector &n1, double c1, const RKMMathVector &n2, double c2,
                                       double &d2, RKMMathPoint &p1, RKMMathPoint &p2, double tol);
  static void SqDistanceMin_PointHalfLine(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b,
                                          double &d2, RKMMathPoint &q, double tol);
  static void SqDistanceMin_PointLine(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b, double &d2,
                                      RKMMathPoint &q, double tol);
  static void SqDistanceMin_PointPlane(const RKMMathPoint &p, const RKMMathVector &n, double c, double &d2,
                                       RKMMathPoint &q);
  static void SqDistanceMin_PointSegment(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b,
                                         double &d2, RKMMathPoint &q, double tol);
  static void SqDistanceMin_PointTriangle(const RKMMathPoint &p, const RKMMathPoint *t, double &d2, RKMMathPoint &q);
  static void SqDistanceMin_SegmentPlane(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathVector &n, double c,
                                         double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol);
  static void SqDistanceMin_SegmentSegment(const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
                                           const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                           double tol);
  static void SqDistanceMin_SegmentTriangle(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t,
                                            double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet);
  static void SqDistanceMin_TrianglePlane(const RKMMathPoint *t, const RKMMathVector &n, double c, double &d2,
                                          RKMMathPoint &pa, RKMMathPoint &pb);
  static void SqDistanceMin_TriangleTriangle(const RKMMathPoint *t1, const RKMMathPoint *t2, double &d2,
                                             RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet);

  // Largest squared distance and a farthest pair (always vertices). Ties keep the earlier vertex.
  /// −1 when either box is empty.
  static double SqDistanceMax_BoxBox(const RKMMathBox &b1, const RKMMathBox &b2);
  /// −1 when the box is empty.
  static double SqDistanceMax_PointBox(const RKMMathPoint &p, const RKMMathBox &box);
  static void SqDistanceMax_PointSegment(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b,
                                         double &d2, RKMMathPoint &q);
  static void SqDistanceMax_PointTriangle(const RKMMathPoint &p, const RKMMathPoint *t, double &d2, RKMMathPoint &q);
  static void SqDistanceMax_SegmentSegment(const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
                                           const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb);
  static void SqDistanceMax_SegmentTriangle(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t,
                                            double &d2, RKMMathPoint &pa, RKMMathPoint &pb);
  static void SqDistanceMax_TriangleTriangle(const RKMMathPoint *t1, const RKMMathPoint *t2, double &d2,
                                             RKMMathPoint &pa, RKMMathPoint &pb);

  // One-sided: the largest squared distance from X over the points of Y whose closest point on X's
  // carrier (line or plane) lies in X (its normal zone), with pa that closest point and pb the point
  // of Y. Found = 1 when that set is not empty; otherwise 0 with d2 = −1. A degenerate X (a piece
  // shorter than tol, a triangle without area) finds nothing, and a null plane normal gives d2 = −1.
  // For a triangle X, tolDist moves the sides of its normal zone out; tol makes a shorter segment its
  // point a.
  static unsigned char SqDistanceMax1To2_HalfLinePoint(const RKMMathPoint &a, const RKMMathPoint &b,
                                                       const RKMMathPoint &p, double &d2, RKMMathPoint &q, double tol);
  static unsigned char SqDistanceMax1To2_HalfLineSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                         const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
                                                         RKMMathPoint &pa, RKMMathPoint &pb, double tol);
  static unsigned char SqDistanceMax1To2_HalfLineTriangle(const RKMMathPoint &a, const RKMMathPoint &b,
                                                          const RKMMathPoint *t, double &d2, RKMMathPoint &pa,
                                                          RKMMathPoint &pb, double tol);
  static unsigned char SqDistanceMax1To2_LineSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                     const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
                                                     RKMMathPoint &pa, RKMMathPoint &pb, double tol);
  static unsigned char SqDistanceMax1To2_LineTriangle(const RKMMathPoint &a, const RKMMathPoint &b,
                                                      const RKMMathPoint *t, double &d2, RKMMathPoint &pa,
                                                      RKMMathPoint &pb, double tol);
  /// The end point e of the segment farther from the plane (a on ties), its foot q on the plane.
  static void SqDistanceMax1To2_PlaneSegment(const RKMMathVector &n, double c, const RKMMathPoint &a,
                                             const RKMMathPoint &b, double &d2, RKMMathPoint &q, RKMMathPoint &e);
  static void SqDistanceMax1To2_PlaneTriangle(const RKMMathVector &n, double c, const RKMMathPoint *t, double &d2,
                                              RKMMathPoint &q, RKMMathPoint &e);
  /// Always 1: the farther end point (a on ties).
  static unsigned char SqDistanceMax1To2_PointSegment(const RKMMathPoint &p, const RKMMathPoint &a,
                                                      const RKMMathPoint &b, double &d2, RKMMathPoint &q);
  /// Always 1: the farthest vertex.
  static unsigned char SqDistanceMax1To2_PointTriangle(const RKMMathPoint &p, const RKMMathPoint *t, double &d2,
                                                       RKMMathPoint &q);
  static unsigned char SqDistanceMax1To2_SegmentPoint(const RKMMathPoint &a, const RKMMathPoint &b,
                                                      const RKMMathPoint &p, double &d2, RKMMathPoint &q, double tol);
  static unsigned char SqDistanceMax1To2_SegmentSegment(const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                        const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
                                                        RKMMathPoint &pa, RKMMathPoint &pb, double tol);
  static unsigned char SqDistanceMax1To2_SegmentTriangle(const RKMMathPoint &a, const RKMMathPoint &b,
                                                         const RKMMathPoint *t, double &d2, RKMMathPoint &pa,
                                                         RKMMathPoint &pb, double tol);
  /// Found when the point's foot on the triangle's plane lies in the triangle.
  static unsigned char SqDistanceMax1To2_TrianglePoint(const RKMMathPoint *t, const RKMMathPoint &p, double &d2,
                                                       RKMMathPoint &q);
  static unsigned char SqDistanceMax1To2_TriangleSegment(const RKMMathPoint *t, const RKMMathPoint &a,
                                                         const RKMMathPoint &b, double &d2, RKMMathPoint &pa,
                                                         RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char SqDistanceMax1To2_TriangleTriangle(const RKMMathPoint *t1, const RKMMathPoint *t2, double &d2,
                                                          RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet,
                                                          double tolDist);

  // Directional: X moved along d into contact with Y (see the class comment).
  static unsigned char SqDistanceMinDir_BoxBox(const RKMMathVector &d, const RKMMathBox &b1, const RKMMathBox &b2,
                                               double &d2, double tol);
  static unsigned char SqDistanceMinDir_HalfLineHalfLine(const RKMMathVector &d, const RKMMathPoint &a0,
                                                         const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                         const RKMMathPoint &b1, double &d2, RKMMathPoint &pa,
                                                         RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char SqDistanceMinDir_HalfLinePlane(const RKMMathVector &d, const RKMMathPoint &a,
                                                      const RKMMathPoint &b, const RKMMathVector &n, double c,
                                                      double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tolDet,
                                                      double tolDist);
  static unsigned char SqDistanceMinDir_HalfLineSegment(const RKMMathVector &d, const RKMMathPoint &a0,
                                                        const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                        const RKMMathPoint &b1, double &d2, RKMMathPoint &pa,
                                                        RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char SqDistanceMinDir_HalfLineTriangle(const RKMMathVector &d, const RKMMathPoint &a,
                                                         const RKMMathPoint &b, const RKMMathPoint *t, double &d2,
                                                         RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet,
                                                         double tolDist);
  static unsigned char SqDistanceMinDir_LineHalfLine(const RKMMathVector &d, const RKMMathPoint &a0,
                                                     const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                     const RKMMathPoint &b1, double &d2, RKMMathPoint &pa,
                                                     RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char SqDistanceMinDir_LineLine(const RKMMathVector &d, const RKMMathPoint &a0, const RKMMathPoint &a1,
                                                 const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2,
                                                 RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet,
                                                 double tolDist);
  static unsigned char SqDistanceMinDir_LinePlane(const RKMMathVector &d, const RKMMathPoint &a, const RKMMathPoint &b,
                                                  const RKMMathVector &n, double c, double &d2, RKMMathPoint &pa,
                                                  RKMMathPoint &pb, double tolDet, double tolDist);
  static unsigned char SqDistanceMinDir_LineSegment(const RKMMathVector &d, const RKMMathPoint &a0,
                                                    const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                    const RKMMathPoint &b1, double &d2, RKMMathPoint &pa,
                                                    RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char SqDistanceMinDir_LineTriangle(const RKMMathVector &d, const RKMMathPoint &a,
                                                     const RKMMathPoint &b, const RKMMathPoint *t, double &d2,
                                                     RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet,
                                                     double tolDist);
  /// A plane moves only when parallel to the other (by tol); otherwise they already meet.
  static unsigned char SqDistanceMinDir_PlanePlane(const RKMMathVector &d, const RKMMathVector &n1, double c1,
                                                   const RKMMathVector &n2, double c2, double &d2, RKMMathPoint &p1,
                                                   RKMMathPoint &p2, double tol);
  static unsigned char SqDistanceMinDir_PointBox(const RKMMathVector &d, const RKMMathPoint &p, const RKMMathBox &box,
                                                 double &d2, double tol);
  static unsigned char SqDistanceMinDir_PointHalfLine(const RKMMathVector &d, const RKMMathPoint &p,
                                                      const RKMMathPoint &a, const RKMMathPoint &b, double &d2,
                                                      RKMMathPoint &q, double tol);
  static unsigned char SqDistanceMinDir_PointLine(const RKMMathVector &d, const RKMMathPoint &p, const RKMMathPoint &a,
                                                  const RKMMathPoint &b, double &d2, RKMMathPoint &q, double tol);
  static unsigned char SqDistanceMinDir_PointPlane(const RKMMathVector &d, const RKMMathPoint &p,
                                                   const RKMMathVector &n, double c, double &d2, RKMMathPoint &q,
                                                   double tolDet, double tolDist);
  static unsigned char SqDistanceMinDir_PointSegment(const RKMMathVector &d, const RKMMathPoint &p,
                                                     const RKMMathPoint &a, const RKMMathPoint &b, double &d2,
                                                     RKMMathPoint &q, double tol);
  static unsigned char SqDistanceMinDir_PointTriangle(const RKMMathVector &d, const RKMMathPoint &p,
                                                      const RKMMathPoint *t, double &d2, RKMMathPoint &q, double tolDet,
                                                      double tolDist);
  static unsigned char SqDistanceMinDir_SegmentPlane(const RKMMathVector &d, const RKMMathPoint &a,
                                                     const RKMMathPoint &b, const RKMMathVector &n, double c,
                                                     double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tolDet,
                                                     double tolDist);
  static unsigned char SqDistanceMinDir_SegmentSegment(const RKMMathVector &d, const RKMMathPoint &a0,
                                                       const RKMMathPoint &a1, const RKMMathPoint &b0,
                                                       const RKMMathPoint &b1, double &d2, RKMMathPoint &pa,
                                                       RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char SqDistanceMinDir_SegmentTriangle(const RKMMathVector &d, const RKMMathPoint &a,
                                                        const RKMMathPoint &b, const RKMMathPoint *t, double &d2,
                                                        RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet,
                                                        double tolDist);
  static unsigned char SqDistanceMinDir_TrianglePlane(const RKMMathVector &d, const RKMMathPoint *t,
                                                      const RKMMathVector &n, double c, double &d2, RKMMathPoint &pa,
                                                      RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char SqDistanceMinDir_TriangleTriangle(const RKMMathVector &d, const RKMMathPoint *t1,
                                                         const RKMMathPoint *t2, double &d2, RKMMathPoint &pa,
                                                         RKMMathPoint &pb, double tol, double tolDet, double tolDist);

  // Angles in radians, each primitive given as a point and a vector; tol is a length below which a
  // vector counts as null (the angle is then 0) and theta0 the parameter from which a closest point
  // counts as past its line's point.
  /// The angle in [0, π] between the rays from the lines' closest points towards p1 and p2 (π − the
  /// acute angle when exactly one of them lies past its point); 0 for parallel or null lines.
  static double Angle_LineLine(const RKMMathPoint &p1, const RKMMathVector &e1, const RKMMathPoint &p2,
                               const RKMMathVector &e2, double tol, double theta0);
  /// The acute angle in [0, π/2] between the line (p1, e1) and the plane through p2 of normal e2: 0
  /// when the line is parallel to the plane, π/2 along its normal; 0 for a null vector.
  static double Angle_LinePlane(const RKMMathPoint &p1, const RKMMathVector &e1, const RKMMathPoint &p2,
                                const RKMMathVector &e2, double tol, double theta0);
  /// The dihedral angle in [0, π/2] between the planes through p1 and p2 of normals e1 and e2 (the
  /// acute angle between the normals, the sense of a normal not counting); 0 for a null normal.
  static double Angle_PlanePlane(const RKMMathPoint &p1, const RKMMathVector &e1, const RKMMathPoint &p2,
                                 const RKMMathVector &e2, double tol, double theta0);
};
