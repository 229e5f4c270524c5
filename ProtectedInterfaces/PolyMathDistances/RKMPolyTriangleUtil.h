#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathPoint;
class RKMMathPoint2D;
class RKMMathSetOfPoints;
class RKMMathVector;

/// Floating-point measures of single triangles a, b, c. Bar i runs from vertex i to vertex i + 1
/// (mod 3): L0 = |ab|, L1 = |bc|, L2 = |ca|. Direction codes are those of RKMPolyGetMainAxisDirection
/// (±1, ±2, ±3 for x, y, z; 0 for none).
///
/// Every member takes any input: lengths and heights are formed on differences scaled by a power of
/// two, so huge and tiny triangles neither overflow nor underflow before their results do. A vertex
/// with a NaN or infinite coordinate makes the triangle degenerate: lengths +∞ (NaN when a coordinate
/// is NaN), heights 0, cosines 0 (angles π/2), dihedral angles 0, signs 0.
class RKM_EXPORT RKMPolyTriangleUtil
{
public:
  /// The dominant axis of the normal (b − a) × (c − a), signed.
  static int GetProjectionDirTo2D(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c);
  /// The dominant axis of v, signed.
  static int GetProjectionDirTo2D(const RKMMathVector &v);
  /// Drops the code's axis (see RKMPolyProjectOntoCartesianPlane): S_OK, or S_FALSE with q unchanged for
  /// a code outside ±1..±3.
  static HRESULT ProjectPointTo2D(const RKMMathPoint &p, int code, RKMMathPoint2D &q);
  /// The code of the triangle and its vertices projected under it, counter-clockwise; for code 0 (no
  /// normal) the projections are left unchanged.
  static int ProjectTriangleTo2D(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                 RKMMathPoint2D &a2, RKMMathPoint2D &b2, RKMMathPoint2D &c2);

  /// RKMPolyComputeTriangleArea(a, b, c).
  static double GetTriangleArea(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c);

  /// The bar lengths, the height h on the longest bar and the cosines of the angles at a, b and c.
  /// The longest bar is searched in the order L1, L2, L0, a later one replacing the current only when
  /// strictly longer; the result is the index of the vertex opposite it (0 for bc, 1 for ca, 2 for ab).
  /// h is 0 when every bar is null or the lengths violate the triangle inequality by rounding. Each
  /// cosine is by the law of cosines, clamped to [−1, 1], and 0 when one of its two bars is null.
  static int GetBarLengthsAndHeightAndCosines(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                              double &L0, double &L1, double &L2, double &h, double &cosA, double &cosB,
                                              double &cosC);
  static void GetTriangleEdgeLengths(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c, double &L0,
                                     double &L1, double &L2);
  /// The cosines of GetBarLengthsAndHeightAndCosines.
  static void GetTriangleAngleCosines(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c, double &cosA,
                                      double &cosB, double &cosC);
  /// The arccosines of those cosines, in radians (π/2 at a vertex with a null bar).
  static void GetTriangleAngles(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c, double &alpha,
                                double &beta, double &gamma);
  static void GetTriangleEdgeLengthsAngleCosines(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                                 double &L0, double &L1, double &L2, double &cosA, double &cosB,
                                                 double &cosC);
  static void GetTriangleEdgeLengthsAngles(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                           double &L0, double &L1, double &L2, double &alpha, double &beta,
                                           double &gamma);

  /// Angle in [0, π] between the normals (b − a) × (c − a) and (e − d) × (f − d); 0 when either is null.
  static double GetDihedralAngle(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                 const RKMMathPoint &d, const RKMMathPoint &e, const RKMMathPoint &f);

  /// Area of the closed polygon through the points (the last joined to the first): half the length of
  /// Newell's sum Σ pᵢ × pᵢ₊₁, taken about the first point. 0 for fewer than three points; NaN or +∞
  /// as RKMPolyComputeTriangleArea for a non-finite point.
  static double GetPolygonArea(const RKMMathSetOfPoints &points);

  /// The sign (+1, −1, 0) of the component of (a − c) × (b − c) on the axis of |code|, times the sign
  /// of code; 0 for code 0 or outside ±1..±3.
  static int CompareOrientationToDirection(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                           int code);
  /// Compares the normals (a − c) × (b − c) and (d − f) × (e − f): 0 when their dominant axes differ
  /// (y wins over x only when strictly larger in magnitude, z over the winner likewise), otherwise the
  /// sign of the product of their components on that axis.
  static int CompareTriangleNormals(const RKMMathPoint &a, const RKMMathPoint &b, const RKMMathPoint &c,
                                    const RKMMathPoint &d, const RKMMathPoint &e, const RKMMathPoint &f);
};
