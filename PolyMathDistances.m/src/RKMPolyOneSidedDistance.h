/*
 * Declares the one-sided maximum distances. Each static method takes an object X and then an
 * object Y, and puts in d2 the largest squared distance from X to a point of Y whose projection
 * lies in X; for a plane or a point, any point of Y counts. The witness points are returned as
 * well. The unsigned char result is 0 when no point qualifies, with d2 left at −1; the plane forms
 * return nothing and mark a degenerate normal by d2 = −1.
 */
#pragma once

class RKMMathBox;
class RKMMathPoint;
class RKMMathVector;

/// The one-sided maximum family: the farthest point of Y from X among those in X's normal zone.
class RKMPolyOneSidedDistance
{
public:
  // X is the half-line from a through b; q receives the foot of p on it.
  static unsigned char HalfLinePoint(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &p, double &d2,
                                     RKMMathPoint &q, double tol);
  static unsigned char HalfLineSegment(const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
                                       const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                       double tol);
  static unsigned char HalfLineTriangle(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t, double &d2,
                                        RKMMathPoint &pa, RKMMathPoint &pb, double tol);
  static unsigned char LineSegment(const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
                                   const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol);
  static unsigned char LineTriangle(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t, double &d2,
                                    RKMMathPoint &pa, RKMMathPoint &pb, double tol);
  // X is the plane given by n and c; e receives the farthest end and q its foot.
  static void PlaneSegment(const RKMMathVector &n, double c, const RKMMathPoint &a, const RKMMathPoint &b, double &d2,
                           RKMMathPoint &q, RKMMathPoint &e);
  static void PlaneTriangle(const RKMMathVector &n, double c, const RKMMathPoint *t, double &d2, RKMMathPoint &q,
                            RKMMathPoint &e);
  // q receives whichever end of a b lies farther from p.
  static unsigned char PointSegment(const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b, double &d2,
                                    RKMMathPoint &q);
  static unsigned char PointTriangle(const RKMMathPoint &p, const RKMMathPoint *t, double &d2, RKMMathPoint &q);
  static unsigned char SegmentPoint(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &p, double &d2,
                                    RKMMathPoint &q, double tol);
  static unsigned char SegmentSegment(const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0,
                                      const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb,
                                      double tol);
  static unsigned char SegmentTriangle(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t, double &d2,
                                       RKMMathPoint &pa, RKMMathPoint &pb, double tol);
  static unsigned char TrianglePoint(const RKMMathPoint *t, const RKMMathPoint &p, double &d2, RKMMathPoint &q);
  // A segment whose squared length is below tol collapses to a; tolDist widens the triangle's
  // sides.
  static unsigned char TriangleSegment(const RKMMathPoint *t, const RKMMathPoint &a, const RKMMathPoint &b, double &d2,
                                       RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  // t1 is X and t2 is Y.
  static unsigned char TriangleTriangle(const RKMMathPoint *t1, const RKMMathPoint *t2, double &d2, RKMMathPoint &pa,
                                        RKMMathPoint &pb, double tol, double tolDet, double tolDist);
};
