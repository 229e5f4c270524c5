/*
 * Declares a stateless set of static queries, one for each pair of primitive kinds, all taking the
 * direction d first and then the two primitives. Each reports through an unsigned char result and
 * the out-parameter d2, and most also write contact points. Linear primitives come as two points,
 * planes as a normal n with a scalar c, and triangles as a pointer to their vertices. No state is
 * shared between calls, so they can be made in any order.
 */
#pragma once

// Forward declarations are enough here because every parameter is a reference or a pointer; code
// that calls these queries must include the full class definitions.
class RKMMathBox;
class RKMMathPoint;
class RKMMathVector;

/// The directional family: X moved along d (either sense) into contact with Y, the smallest such move.
class RKMPolyDirectionalDistance
{
public:
  // The box pairs write no contact points, only d2 and the result, and take the single tolerance
  // tol.
  static unsigned char BoxBox(const RKMMathVector &d, const RKMMathBox &b1, const RKMMathBox &b2, double &d2, double tol);
  // The two linear primitives are given as point pairs a0–a1 and b0–b1, not as a point and a
  // direction, and the three tolerances are passed separately.
  static unsigned char HalfLineHalfLine(const RKMMathVector &d, const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  // Like LinePlane and SegmentPlane, this takes tolDet and tolDist but no tol.
  static unsigned char HalfLinePlane(const RKMMathVector &d, const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathVector &n, double c, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tolDet, double tolDist);
  static unsigned char HalfLineSegment(const RKMMathVector &d, const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  // The triangle is read through a pointer to its vertex array, so the caller must keep that array
  // alive for the whole call.
  static unsigned char HalfLineTriangle(const RKMMathVector &d, const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  // Only the line-first order of this pair is declared, since there is no HalfLineLine.
  static unsigned char LineHalfLine(const RKMMathVector &d, const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char LineLine(const RKMMathVector &d, const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char LinePlane(const RKMMathVector &d, const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathVector &n, double c, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tolDet, double tolDist);
  static unsigned char LineSegment(const RKMMathVector &d, const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char LineTriangle(const RKMMathVector &d, const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  // Both operands are planes, so the outputs are named p1 and p2, one for each plane, and tol is
  // the only tolerance.
  static unsigned char PlanePlane(const RKMMathVector &d, const RKMMathVector &n1, double c1, const RKMMathVector &n2, double c2, double &d2, RKMMathPoint &p1, RKMMathPoint &p2, double tol);
  // Like BoxBox, this writes no contact point.
  static unsigned char PointBox(const RKMMathVector &d, const RKMMathPoint &p, const RKMMathBox &box, double &d2, double tol);
  // Each query that starts from a point writes a single point q instead of a pair, and the
  // point-to-linear queries take only tol.
  static unsigned char PointHalfLine(const RKMMathVector &d, const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b, double &d2, RKMMathPoint &q, double tol);
  static unsigned char PointLine(const RKMMathVector &d, const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b, double &d2, RKMMathPoint &q, double tol);
  // PointPlane and PointTriangle take tolDet and tolDist instead of tol.
  static unsigned char PointPlane(const RKMMathVector &d, const RKMMathPoint &p, const RKMMathVector &n, double c, double &d2, RKMMathPoint &q, double tolDet, double tolDist);
  static unsigned char PointSegment(const RKMMathVector &d, const RKMMathPoint &p, const RKMMathPoint &a, const RKMMathPoint &b, double &d2, RKMMathPoint &q, double tol);
  static unsigned char PointTriangle(const RKMMathVector &d, const RKMMathPoint &p, const RKMMathPoint *t, double &d2, RKMMathPoint &q, double tolDet, double tolDist);
  static unsigned char SegmentPlane(const RKMMathVector &d, const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathVector &n, double c, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tolDet, double tolDist);
  static unsigned char SegmentSegment(const RKMMathVector &d, const RKMMathPoint &a0, const RKMMathPoint &a1, const RKMMathPoint &b0, const RKMMathPoint &b1, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char SegmentTriangle(const RKMMathVector &d, const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint *t, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  // Among the plane queries, only this one takes tol along with tolDet and tolDist.
  static unsigned char TrianglePlane(const RKMMathVector &d, const RKMMathPoint *t, const RKMMathVector &n, double c, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
  static unsigned char TriangleTriangle(const RKMMathVector &d, const RKMMathPoint *t1, const RKMMathPoint *t2, double &d2, RKMMathPoint &pa, RKMMathPoint &pb, double tol, double tolDet, double tolDist);
};
