#pragma once

#include "RKMPolyMathTriangleSurface.h"

class RKMMathBox;
class RKMPolyMathPNTriangleData;
class RKMQNVOutput;

/// A PN triangle: the cubic Bézier triangle built from a flat triangle's corner positions and normals,
/// with a quadratic normal field beside it. Neighbours that share an edge, its corners and their
/// normals, share that edge's curve exactly, so a mesh of PN triangles is watertight.
///
/// Weights (a, b, c) are those of corners 2, 3 and 1. Control points are named by the powers of the
/// weights of corners 1, 2, 3 (b300 is corner 1, b111 the centre); control normals likewise (N200 is
/// corner 1's normal, N110 edge 1–2's). Setters store single entries and recompute nothing.
///
/// Two process-wide settings, each read once on first use: "UVUseOptimalTangent" (set to anything: an
/// edge point from a tangent T at corner A is A + T instead of A + ((B − A)·T / 3)·T) and
/// "UVUseQuadraticNormalProto" (a non-zero integer, honoured where debug settings are: the mixed terms
/// of the quadratic normal count twice).
class RKM_EXPORT RKMPolyMathPNTriangleSurface : public RKMPolyMathTriangleSurface
{
public:
  enum ControlPointIndex
  {
    b300 = 0,
    b210 = 1,
    b201 = 2,
    b120 = 3,
    b111 = 4,
    b102 = 5,
    b030 = 6,
    b021 = 7,
    b012 = 8,
    b003 = 9
  };
  enum ControlNormalIndex
  {
    N200 = 0,
    N110 = 1,
    N101 = 2,
    N020 = 3,
    N011 = 4,
    N002 = 5
  };

  using RKMPolyMathTriangleSurface::Evaluate;
  using RKMPolyMathTriangleSurface::EvaluatePartialDerivatives;

  /// Every control point and normal zero.
  RKMPolyMathPNTriangleSurface();
  /// The ten control points in index order. The corner normals are taken from the net, each the
  /// normal of the two edge points beside its corner, oriented like (P2 − P1) × (P3 − P1) (that face
  /// normal where the net is degenerate at a corner); then the edge normals are computed.
  explicit RKMPolyMathPNTriangleSurface(const RKMMathPoint *controlPoints);
  /// Three corners and their normals: the edge points by the normal rule, the centre, the edge normals.
  RKMPolyMathPNTriangleSurface(const RKMMathPoint *corners, const RKMMathVector *normals);
  /// FillFromData(data, optimalTangent).
  RKMPolyMathPNTriangleSurface(const RKMPolyMathPNTriangleData &data, int optimalTangent);

  Type GetType() const override { return PNTriangleSurface; }
  HRESULT Accept(RKMPolyMathSurfaceVisitor &visitor) override;
  HRESULT Accept(RKMPolyMathSurfaceConstVisitor &visitor) const override;

  /// The three doubles of a control point; null for an index outside 0…9.
  const double *GetControlPoint(ControlPointIndex index) const;
  void GetControlPoint(ControlPointIndex index, RKMMathPoint &p) const;
  void SetControlPoint(ControlPointIndex index, const RKMMathPoint &p);
  void GetControlNormal(ControlNormalIndex index, RKMMathVector &n) const;
  void SetControlNormal(ControlNormalIndex index, const RKMMathVector &n);

  /// The six edge points and the centre from the corners. Each argument is null (the normal rule:
  /// the point near corner A toward B is (2A + B − ((B − A)·NA)·NA) / 3) or two tangents of its edge,
  /// at the edge's first and at its second corner (the tangent rule). Edges 1–2, 2–3, 3–1.
  void ComputeControlPoints(const RKMMathVector *edge12, const RKMMathVector *edge23, const RKMMathVector *edge31);
  /// The three edge normals from the corners and their normals: NA + NB reflected in the plane
  /// perpendicular to the edge, or, where that vanishes, the face normal turned toward the third
  /// corner's normal.
  void ComputeControlNormals();
  /// The surface from what the record sets: corners and corner normals must all be set (otherwise
  /// every control point and normal becomes zero); each edge takes its given inner points, else its
  /// two tangents, else the normal rule; the centre and the edge normals likewise. A non-zero
  /// optimalTangent acts as "UVUseOptimalTangent" does.
  void FillFromData(const RKMPolyMathPNTriangleData &data, int optimalTangent);

  /// Corner 1, 2 or 3; any other leaves the output unchanged.
  void GetPoint(unsigned int corner, RKMMathPoint &point) const override;
  void GetNormal(unsigned int corner, RKMMathVector &normal) const override;
  /// normalMode 0: the quadratic normal field; 1: the linear blend of the corner normals; 2: the
  /// normal ∂P/∂a × ∂P/∂b of the cubic; 3 and any other: the zero vector. Components below 1e-15 in
  /// magnitude are zeroed, then the normal is made unit when it is not zero.
  void Evaluate(double a, double b, double c, RKMMathPoint &point, RKMMathVector &normal,
                int normalMode) const override;
  void Evaluate(double a, double b, double c, RKMMathPoint &point) const override;
  /// count samples at once: the weights of sample k are abc[3k], abc[3k + 1], abc[3k + 2]; points[k]
  /// and, where normals is not null, normals[k] are what the one-sample forms give. One call for a
  /// whole grid of a face spares a call a sample.
  void Evaluate(const double *abc, int count, RKMMathPoint *points, RKMMathVector *normals, int normalMode) const;
  void EvaluatePartialDerivatives(double a, double b, double c, double *d1, double *d2) const override;
  /// Side 1 at (a, b, c) = (t, 0, 1 − t), side 2 at (1 − t, t, 0), side 3 at (0, 1 − t, t); any other
  /// side at (0, 0, 0).
  void EvaluateAlongSide(int side, double t, RKMMathPoint &point, RKMMathVector &normal, int normalMode) const override;
  void EvaluateAlongSide(int side, double t, RKMMathPoint &point) const override;
  /// The derivative in t of the side point: ∂P/∂a on side 1, ∂P/∂b − ∂P/∂a on side 2, −∂P/∂b on side 3.
  void EvaluateDerivativeAlongSide(int side, double t, double *d) const override;
  /// The second derivative in t of the side's cubic Bézier curve; zero for any other side.
  void EvaluateSecondDerivativeAlongSide(int side, double t, double *d) const override;
  /// 6·max(|Q0 − 2Q1 + Q2|, |Q1 − 2Q2 + Q3|) over the side's curve Q; 0 for any other side.
  double GetMaxSecondDerivativeAlongSide(int side) const override;

  /// The box of the ten control points, which holds the surface.
  void EvaluateBoundingBox(RKMMathBox &box) const;
  /// The control net as text, one named entry a line.
  void PrintPNTriangle(RKMQNVOutput &out) const;

private:
  RKMMathPoint Point(int index) const;
  RKMMathVector Normal(int index) const;
  void SetPoint(int index, const RKMMathPoint &p);
  void SetNormal(int index, const RKMMathVector &n);
  /// The edge point near corner a toward corner b by the normal rule.
  void NormalRule(int point, int a, int b, int normalOfA);
  /// The edge point near corner a toward corner b from tangent t at a.
  void TangentRule(int point, int a, int b, const RKMMathVector &t, bool optimal);
  void ComputeCenter();
  void ComputeEdgeNormal(int normal, int a, int b, int c, int na, int nb, int nc);
  /// The partial derivatives of the cubic in its three weights.
  void WeightPartials(double a, double b, double c, RKMMathVector &pa, RKMMathVector &pb, RKMMathVector &pc) const;
  /// The weights of a side at t; false for a side outside 1…3.
  static bool SideWeights(int side, double t, double &a, double &b, double &c);
  /// The control point indices of a side's Bézier curve; false for a side outside 1…3.
  static bool SideCurve(int side, int q[4]);

  double m_points[10][3];
  double m_normals[6][3];
};
