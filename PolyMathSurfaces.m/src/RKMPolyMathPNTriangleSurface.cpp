/*
 * A cubic PN triangle: ten control points weighted by cubic Bernstein polynomials in barycentric
 * (a, b, c) give the position, and six control normals weighted quadratically give a smoothed
 * normal field. The constructors fill the three corners first. Each edge's two inner points then
 * come from the normal rule, a tangent rule or given data, the centre b111 comes from those, and
 * the three mid-edge normals come last, so each step reads only slots already written. Weight c
 * goes with b300, a with b030 and b with b003.
 */
#include "RKMPolyMathPNTriangleSurface.h"

#include "RKMPolyMathOptimalTangent.h"
#include "RKMPolyMathPNTriangleData.h"
#include "RKMPolyMathSurfaceConstVisitor.h"
#include "RKMPolyMathSurfaceVisitor.h"

#include "RKMMathBox.h"
#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMQNVOutput.h"
#include "RKMSysServices.h"

#include <cmath>
#include <cstring>

namespace
{
// Corner k (1 to 3) as control point and control normal.
constexpr int kCornerPoint[4] = {-1, RKMPolyMathPNTriangleSurface::b300, RKMPolyMathPNTriangleSurface::b030,
                                 RKMPolyMathPNTriangleSurface::b003};
constexpr int kCornerNormal[4] = {-1, RKMPolyMathPNTriangleSurface::N200, RKMPolyMathPNTriangleSurface::N020,
                                  RKMPolyMathPNTriangleSurface::N002};
// Labels for PrintPNTriangle, in index order.
constexpr const char *kPointNames[10] = {"b300", "b210", "b201", "b120", "b111",
                                         "b102", "b030", "b021", "b012", "b003"};
constexpr const char *kNormalNames[6] = {"N200", "N110", "N101", "N020", "N011", "N002"};

double MixedNormalWeight()
{
  // Weight 2 for the mixed normal terms only when the debug service is available and
  // UVUseQuadraticNormalProto is non-zero; the static is read once per process.
  static const double weight =
      RKMQNVDebugAvailable() && RKMMathDebug::_integerGetEnv("UVUseQuadraticNormalProto") != 0 ? 2.0 : 1.0;
  return weight;
}

// Components below 1e-15 in magnitude become 0; a vector that is not zero then becomes unit.
inline void Tidy(RKMMathVector &n)
{
  for (int i = 0; i < 3; ++i)
    if (std::fabs(n[i]) < 1e-15)
      n[i] = 0.0;
  // Well inside the range one square root and a product do; Normalize rescales first where squares
  // could underflow or overflow.
  const double square = n * n;
  // Example: (3, 4, 1e-16) becomes (3, 4, 0), the square is 25 and the result is (0.6, 0.8, 0).
  if (square > 1e-280 && square < 1e280)
    n = n * (1.0 / std::sqrt(square));
  else
    n.Normalize();
}

// The cubic Bernstein weights at (a, b, c), in control point order.
void PointWeights(double a, double b, double c, double *w)
{
  using PN = RKMPolyMathPNTriangleSurface;
  const double a2 = a * a, b2 = b * b, c2 = c * c;
  // At (0, 0, 1) only w[b300] is 1, so the surface passes through b300, and likewise through the
  // other two corners.
  w[PN::b300] = c2 * c, w[PN::b030] = a2 * a, w[PN::b003] = b2 * b;
  w[PN::b210] = 3.0 * c2 * a, w[PN::b201] = 3.0 * c2 * b, w[PN::b120] = 3.0 * a2 * c;
  w[PN::b021] = 3.0 * a2 * b, w[PN::b012] = 3.0 * b2 * a, w[PN::b102] = 3.0 * b2 * c;
  // The weights sum to (a + b + c)³, which is 1 for barycentric input; at a = b = c = 1/3 each
  // corner gets 1/27, each edge point 3/27 and the centre 6/27.
  w[PN::b111] = 6.0 * a * b * c;
}

// The weights of the quadratic normal field at (a, b, c), in control normal order.
void NormalWeights(double a, double b, double c, double *w)
{
  using PN = RKMPolyMathPNTriangleSurface;
  // With weight 1 the weights sum to a² + b² + c² + ab + bc + ca rather than 1; the callers' Tidy
  // removes that scale. Weight 2 makes the sum (a + b + c)².
  const double mixed = MixedNormalWeight();
  w[PN::N200] = c * c, w[PN::N020] = a * a, w[PN::N002] = b * b;
  w[PN::N110] = c * a * mixed, w[PN::N011] = a * b * mixed, w[PN::N101] = c * b * mixed;
}

// Σ w[k]·table[k] for count rows of three.
RKMMathVector Combine(const double *w, const double (*table)[3], int count)
{
  double x = 0.0, y = 0.0, z = 0.0;
  for (int k = 0; k < count; ++k)
  {
    x += w[k] * table[k][0];
    y += w[k] * table[k][1];
    z += w[k] * table[k][2];
  }
  return {x, y, z};
}

// Copies one row of three doubles.
void Store(double *to, const double *from) { std::memcpy(to, from, 3 * sizeof(double)); }
}

// A surface built this way, or from null input, keeps all-zero tables.
RKMPolyMathPNTriangleSurface::RKMPolyMathPNTriangleSurface() : m_points{}, m_normals{} {}

RKMPolyMathPNTriangleSurface::RKMPolyMathPNTriangleSurface(const RKMMathPoint *controlPoints)
    : RKMPolyMathPNTriangleSurface()
{
  // Null input leaves the zero surface from the delegated constructor.
  if (!controlPoints)
    return;
  // controlPoints must hold ten points in index order.
  for (int i = 0; i < 10; ++i)
    SetPoint(i, controlPoints[i]);
  // Each corner's normal from the two edge points beside it, in the face's orientation.
  const RKMMathVector face = (Point(b030) - Point(b300)) ^ (Point(b003) - Point(b300));
  // Row 0 is unused so k can run from 1; each row is a corner followed by the two edge points
  // beside it.
  const int beside[4][3] = {{}, {b300, b210, b201}, {b030, b021, b120}, {b003, b102, b012}};
  for (int k = 1; k <= 3; ++k)
  {
    const RKMMathPoint corner = Point(beside[k][0]);
    RKMMathVector n = (Point(beside[k][1]) - corner) ^ (Point(beside[k][2]) - corner);
    // Flipped toward the face side so that all three corner normals agree.
    if (n * face < 0.0)
      n = -n;
    // When Normalize fails, for example with collinear edge points, the face normal stands in.
    if (FAILED(n.Normalize()))
    {
      n = face;
      n.Normalize();
    }
    SetNormal(kCornerNormal[k], n);
  }
  // The mid-edge normals come last because they read the corner normals just set.
  ComputeControlNormals();
}

RKMPolyMathPNTriangleSurface::RKMPolyMathPNTriangleSurface(const RKMMathPoint *corners, const RKMMathVector *normals)
    : RKMPolyMathPNTriangleSurface()
{
  // Either null leaves the zero surface.
  if (!corners || !normals)
    return;
  for (int k = 1; k <= 3; ++k)
  {
    // corners and normals hold three entries each, for corners 1 to 3 in order.
    SetPoint(kCornerPoint[k], corners[k - 1]);
    SetNormal(kCornerNormal[k], normals[k - 1]);
  }
  // No tangents, so every edge's inner points come from the normal rule before the centre is
  // formed.
  ComputeControlPoints(nullptr, nullptr, nullptr);
  ComputeControlNormals();
}

RKMPolyMathPNTriangleSurface::RKMPolyMathPNTriangleSurface(const RKMPolyMathPNTriangleData &data, int optimalTangent)
    : RKMPolyMathPNTriangleSurface()
{
  // A non-zero optimalTangent picks the A + T tangent rule even when the environment switch is
  // off.
  FillFromData(data, optimalTangent);
}

HRESULT RKMPolyMathPNTriangleSurface::Accept(RKMPolyMathSurfaceVisitor &visitor)
{
  return visitor.VisitConcrete(*this);
}

HRESULT RKMPolyMathPNTriangleSurface::Accept(RKMPolyMathSurfaceConstVisitor &visitor) const
{
  return visitor.VisitConcrete(*this);
}

RKMMathPoint RKMPolyMathPNTriangleSurface::Point(int index) const
{
  return {m_points[index][0], m_points[index][1], m_points[index][2]};
}

RKMMathVector RKMPolyMathPNTriangleSurface::Normal(int index) const
{
  return {m_normals[index][0], m_normals[index][1], m_normals[index][2]};
}

void RKMPolyMathPNTriangleSurface::SetPoint(int index, const RKMMathPoint &p)
{
  m_points[index][0] = p.x;
  m_points[index][1] = p.y;
  m_points[index][2] = p.z;
}

void RKMPolyMathPNTriangleSurface::SetNormal(int index, const RKMMathVector &n)
{
  m_normals[index][0] = n.x;
  m_normals[index][1] = n.y;
  m_normals[index][2] = n.z;
}

const double *RKMPolyMathPNTriangleSurface::GetControlPoint(ControlPointIndex index) const
{
  // Returns a pointer into the table that is valid while the surface lives, or null for an index
  // out of range.
  return index >= 0 && index < 10 ? m_points[index] : nullptr;
}

void RKMPolyMathPNTriangleSurface::GetControlPoint(ControlPointIndex index, RKMMathPoint &p) const
{
  if (index >= 0 && index < 10)
    p = Point(index);
}

void RKMPolyMathPNTriangleSurface::SetControlPoint(ControlPointIndex index, const RKMMathPoint &p)
{
  if (index >= 0 && index < 10)
    SetPoint(index, p);
}

void RKMPolyMathPNTriangleSurface::GetControlNormal(ControlNormalIndex index, RKMMathVector &n) const
{
  if (index >= 0 && index < 6)
    n = Normal(index);
}

void RKMPolyMathPNTriangleSurface::SetControlNormal(ControlNormalIndex index, const RKMMathVector &n)
{
  if (index >= 0 && index < 6)
    SetNormal(index, n);
}

void RKMPolyMathPNTriangleSurface::NormalRule(int point, int a, int b, int normalOfA)
{
  const RKMMathPoint A = Point(a), B = Point(b);
  const RKMMathVector N = Normal(normalOfA);
  // w is B − A along N; subtracting w·N moves the one-third point into A's tangent plane when N is
  // unit.
  const double w = (B - A) * N;
  // (2A + B − w·N)/3. Example: A = (0,0,0), B = (3,0,3) and N = (0,0,1) give w = 3 and the point
  // (1,0,0).
  SetPoint(point, RKMMathPoint((A.AsVector() * 2.0 + B.AsVector() - N * w) * (1.0 / 3.0)));
}

void RKMPolyMathPNTriangleSurface::TangentRule(int point, int a, int b, const RKMMathVector &t, bool optimal)
{
  const RKMMathPoint A = Point(a), B = Point(b);
  // The default form, for unit t, is A plus a third of the chord's projection on t; the optimal
  // form takes t as the whole offset. Example: A = (0,0,0), B = (3,3,0) and t = (1,0,0) give
  // (1,0,0) by default and A + t = (1,0,0) too.
  SetPoint(point, optimal ? A + t : A + t * (((B - A) * t) / 3.0));
}

void RKMPolyMathPNTriangleSurface::ComputeCenter()
{
  // E is the mean of the six edge points and V the mean of the three corners.
  const RKMMathVector E = (Point(b210).AsVector() + Point(b120).AsVector() + Point(b021).AsVector() +
                           Point(b012).AsVector() + Point(b102).AsVector() + Point(b201).AsVector()) *
                          (1.0 / 6.0);
  const RKMMathVector V = (Point(b300).AsVector() + Point(b030).AsVector() + Point(b003).AsVector()) * (1.0 / 3.0);
  // b111 = E + (E − V)/2; with corners averaging (0,0,0) and edge points averaging (0,0,1), b111
  // is (0,0,1.5).
  SetPoint(b111, RKMMathPoint(E + (E - V) * 0.5));
}

// Each of edge12, edge23 and edge31 is null or a pair of tangents, [0] at the edge's first corner
// and [1] at its second.
void RKMPolyMathPNTriangleSurface::ComputeControlPoints(const RKMMathVector *edge12, const RKMMathVector *edge23,
                                                        const RKMMathVector *edge31)
{
  // Per edge: its first and second corner, the point near each, and the first corner's normal.
  struct Edge
  {
    const RKMMathVector *tangents;
    int first, second, nearFirst, nearSecond, firstNormal, secondNormal;
  };
  // Edges run b300 → b030 → b003 → b300, and the inner point nearer the first corner is listed
  // first.
  const Edge edges[3] = {{edge12, b300, b030, b210, b120, N200, N020},
                         {edge23, b030, b003, b021, b012, N020, N002},
                         {edge31, b003, b300, b102, b201, N002, N200}};
  for (const Edge &e : edges)
  {
    if (e.tangents)
    {
      TangentRule(e.nearFirst, e.first, e.second, e.tangents[0], RKMPolyMathUseOptimalTangent());
      // Corners swapped, so the second inner point is built out from the second corner toward the
      // first.
      TangentRule(e.nearSecond, e.second, e.first, e.tangents[1], RKMPolyMathUseOptimalTangent());
    }
    else
    {
      NormalRule(e.nearFirst, e.first, e.second, e.firstNormal);
      NormalRule(e.nearSecond, e.second, e.first, e.secondNormal);
    }
  }
  // The centre comes last because it averages the six edge points just written.
  ComputeCenter();
}

void RKMPolyMathPNTriangleSurface::ComputeEdgeNormal(int normal, int a, int b, int c, int na, int nb, int nc)
{
  const RKMMathPoint A = Point(a), B = Point(b), C = Point(c);
  // sum of the two end normals, and d the edge from A to B.
  const RKMMathVector sum = Normal(na) + Normal(nb), d = B - A;
  const double dd = d * d;
  // A zero-length edge gives v = 0 instead of dividing by zero.
  const double v = dd != 0.0 ? 2.0 * (d * sum) / dd : 0.0;
  // Reflects sum in the plane perpendicular to the edge. Example: d = (1,0,0) and end normals
  // (0,0,1) and (0.6,0,0.8) give sum (0.6,0,1.8), v = 1.2 and n = (−0.6,0,1.8) before normalising.
  RKMMathVector n = sum - d * v;
  if (FAILED(n.Normalize()))
  {
    // Opposite corner normals: the face normal, turned toward the third corner's normal.
    n = d ^ (C - A);
    if (n * Normal(nc) < 0.0)
      n = -n;
    Tidy(n);
  }
  SetNormal(normal, n);
}

void RKMPolyMathPNTriangleSurface::ComputeControlNormals()
{
  // Each call names the mid-edge slot, the edge's two corners, the opposite corner, and then their
  // normals in the same order.
  ComputeEdgeNormal(N110, b300, b030, b003, N200, N020, N002);
  ComputeEdgeNormal(N011, b030, b003, b300, N020, N002, N200);
  ComputeEdgeNormal(N101, b003, b300, b030, N002, N200, N020);
}

void RKMPolyMathPNTriangleSurface::FillFromData(const RKMPolyMathPNTriangleData &data, int optimalTangent)
{
  // Cleared first, so a missing corner leaves a zero surface and nothing stale.
  std::memset(m_points, 0, sizeof m_points);
  std::memset(m_normals, 0, sizeof m_normals);
  // Every corner needs both its point and its normal; otherwise the zero tables stand.
  for (int k = 1; k <= 3; ++k)
    if (!data.IsControlPointSet(kCornerPoint[k]) || !data.IsControlNormalSet(kCornerNormal[k]))
      return;
  for (int k = 1; k <= 3; ++k)
  {
    data.GetControlPoint(kCornerPoint[k], m_points[kCornerPoint[k]]);
    data.GetControlNormal(kCornerNormal[k], m_normals[kCornerNormal[k]]);
  }
  // Either the argument or the environment switch picks the A + T tangent rule.
  const bool optimal = optimalTangent != 0 || RKMPolyMathUseOptimalTangent();
  // Per edge: its corners, the points near each, their tangents and the corners' normals.
  struct Edge
  {
    int first, second, nearFirst, nearSecond, tangentFirst, tangentSecond, firstNormal, secondNormal;
  };
  // Tangent slots pair up per edge: 0 and 1 on the b300–b030 edge, 2 and 3 on b030–b003, and 4 and
  // 5 on b003–b300.
  const Edge edges[3] = {{b300, b030, b210, b120, 0, 1, N200, N020},
                         {b030, b003, b021, b012, 2, 3, N020, N002},
                         {b003, b300, b102, b201, 4, 5, N002, N200}};
  for (const Edge &e : edges)
  {
    // Given inner points come first, then tangents, then the normal rule; an edge that has only
    // one of a pair falls through to the next option.
    if (data.IsControlPointSet(e.nearFirst) && data.IsControlPointSet(e.nearSecond))
    {
      data.GetControlPoint(e.nearFirst, m_points[e.nearFirst]);
      data.GetControlPoint(e.nearSecond, m_points[e.nearSecond]);
    }
    else if (data.IsTangentSet(e.tangentFirst) && data.IsTangentSet(e.tangentSecond))
    {
      RKMMathVector t1, t2;
      data.GetTangent(e.tangentFirst, t1);
      data.GetTangent(e.tangentSecond, t2);
      TangentRule(e.nearFirst, e.first, e.second, t1, optimal);
      TangentRule(e.nearSecond, e.second, e.first, t2, optimal);
    }
    else
    {
      NormalRule(e.nearFirst, e.first, e.second, e.firstNormal);
      NormalRule(e.nearSecond, e.second, e.first, e.secondNormal);
    }
  }
  // The centre is computed only once every edge point is final.
  if (data.IsControlPointSet(b111))
    data.GetControlPoint(b111, m_points[b111]);
  else
    ComputeCenter();
  const int edgeNormals[3][7] = {{N110, b300, b030, b003, N200, N020, N002},
                                 {N011, b030, b003, b300, N020, N002, N200},
                                 {N101, b003, b300, b030, N002, N200, N020}};
  for (const int *e : edgeNormals)
  {
    // A given mid-edge normal is copied as it is, without normalising.
    if (data.IsControlNormalSet(e[0]))
      data.GetControlNormal(e[0], m_normals[e[0]]);
    else
      ComputeEdgeNormal(e[0], e[1], e[2], e[3], e[4], e[5], e[6]);
  }
}

void RKMPolyMathPNTriangleSurface::GetPoint(unsigned int corner, RKMMathPoint &point) const
{
  if (corner >= 1 && corner <= 3)
    point = Point(kCornerPoint[corner]);
}

void RKMPolyMathPNTriangleSurface::GetNormal(unsigned int corner, RKMMathVector &normal) const
{
  if (corner >= 1 && corner <= 3)
    normal = Normal(kCornerNormal[corner]);
}

void RKMPolyMathPNTriangleSurface::Evaluate(double a, double b, double c, RKMMathPoint &point) const
{
  double w[10];
  PointWeights(a, b, c, w);
  point = RKMMathPoint(Combine(w, m_points, 10));
}

void RKMPolyMathPNTriangleSurface::Evaluate(const double *abc, int count, RKMMathPoint *points, RKMMathVector *normals,
                                            int normalMode) const
{
  // abc holds count barycentric triples; null abc or null points does nothing.
  if (!abc || !points)
    return;
  if (normals && normalMode == 0)
  {
    // The common case of a smoothed mesh, with the weights of both fields formed once a sample.
    for (int k = 0; k < count; ++k, abc += 3)
    {
      double wp[10], wn[6];
      PointWeights(abc[0], abc[1], abc[2], wp);
      NormalWeights(abc[0], abc[1], abc[2], wn);
      points[k] = RKMMathPoint(Combine(wp, m_points, 10));
      normals[k] = Combine(wn, m_normals, 6);
      // Normalised the same way as the one-sample form, which also ends in Tidy.
      Tidy(normals[k]);
    }
    return;
  }
  // Called by their qualified names, the one-sample forms are bound statically and inline here.
  for (int k = 0; k < count; ++k, abc += 3)
  {
    // Null normals means positions only.
    if (normals)
      RKMPolyMathPNTriangleSurface::Evaluate(abc[0], abc[1], abc[2], points[k], normals[k], normalMode);
    else
      RKMPolyMathPNTriangleSurface::Evaluate(abc[0], abc[1], abc[2], points[k]);
  }
}

void RKMPolyMathPNTriangleSurface::WeightPartials(double a, double b, double c, RKMMathVector &pa, RKMMathVector &pb,
                                                  RKMMathVector &pc) const
{
  for (int i = 0; i < 3; ++i)
  {
    auto P = [this, i](int k) { return m_points[k][i]; };
    // Each partial treats a, b and c as independent and is 3 times a quadratic in the control
    // points; for example ∂(a³·b030)/∂a is 3a²·b030 and ∂(6abc·b111)/∂a is 6bc·b111.
    pa[i] = 3.0 * (a * a * P(b030) + c * c * P(b210) + 2.0 * a * c * P(b120) + 2.0 * a * b * P(b021) +
                   b * b * P(b012) + 2.0 * b * c * P(b111));
    pb[i] = 3.0 * (b * b * P(b003) + c * c * P(b201) + a * a * P(b021) + 2.0 * a * b * P(b012) +
                   2.0 * b * c * P(b102) + 2.0 * a * c * P(b111));
    pc[i] = 3.0 * (c * c * P(b300) + 2.0 * c * a * P(b210) + 2.0 * c * b * P(b201) + a * a * P(b120) +
                   b * b * P(b102) + 2.0 * a * b * P(b111));
  }
}

void RKMPolyMathPNTriangleSurface::EvaluatePartialDerivatives(double a, double b, double c, double *d1,
                                                              double *d2) const
{
  // c = 1 − a − b: moving a or b takes as much from c.
  RKMMathVector pa, pb, pc;
  WeightPartials(a, b, c, pa, pb, pc);
  for (int i = 0; i < 3; ++i)
  {
    // Either output may be null to skip it.
    if (d1)
      d1[i] = pa[i] - pc[i];
    if (d2)
      d2[i] = pb[i] - pc[i];
  }
}

void RKMPolyMathPNTriangleSurface::Evaluate(double a, double b, double c, RKMMathPoint &point, RKMMathVector &normal,
                                            int normalMode) const
{
  RKMPolyMathPNTriangleSurface::Evaluate(a, b, c, point);
  switch (normalMode)
  {
  // Mode 0: the quadratic normal field.
  case 0:
  {
    double w[6];
    NormalWeights(a, b, c, w);
    normal = Combine(w, m_normals, 6);
    break;
  }
  // Mode 1: a linear blend of the corner normals, with the same weight pairing as the corner
  // points.
  case 1:
    normal = Normal(N200) * c + Normal(N020) * a + Normal(N002) * b;
    break;
  // Mode 2: the geometric normal, the cross product of the a-direction and b-direction partials.
  case 2:
  {
    double d1[3], d2[3];
    EvaluatePartialDerivatives(a, b, c, d1, d2);
    normal = RKMMathVector(d1[0], d1[1], d1[2]) ^ RKMMathVector(d2[0], d2[1], d2[2]);
    break;
  }
  default:
    // Mode 3, and any mode outside the contract: never the caller's stale vector.
    normal = RKMMathVector(0, 0, 0);
    break;
  }
  // Every mode is normalised here; the zero vector from the default case goes to Normalize because
  // its square is below the range that is divided directly.
  Tidy(normal);
}

// Side 1 runs from b300 (t = 0, c = 1) to b030 (t = 1, a = 1), side 2 from b030 to b003, and side
// 3 from b003 to b300, matching the rows of SideCurve. Any other side gives zero weights and
// false.
bool RKMPolyMathPNTriangleSurface::SideWeights(int side, double t, double &a, double &b, double &c)
{
  switch (side)
  {
  case 1:
    a = t, b = 0.0, c = 1.0 - t;
    return true;
  case 2:
    a = 1.0 - t, b = t, c = 0.0;
    return true;
  case 3:
    a = 0.0, b = 1.0 - t, c = t;
    return true;
  default:
    a = b = c = 0.0;
    return false;
  }
}

bool RKMPolyMathPNTriangleSurface::SideCurve(int side, int q[4])
{
  // Each row is that edge's cubic Bézier in order, so along a side the surface is a cubic in t
  // with these four control points.
  static const int curves[3][4] = {{b300, b210, b120, b030}, {b030, b021, b012, b003}, {b003, b102, b201, b300}};
  if (side < 1 || side > 3)
    return false;
  std::memcpy(q, curves[side - 1], sizeof curves[0]);
  return true;
}

void RKMPolyMathPNTriangleSurface::EvaluateAlongSide(int side, double t, RKMMathPoint &point, RKMMathVector &normal,
                                                     int normalMode) const
{
  double a, b, c;
  // An invalid side leaves all weights 0, so the point comes out as (0,0,0).
  SideWeights(side, t, a, b, c);
  Evaluate(a, b, c, point, normal, normalMode);
}

void RKMPolyMathPNTriangleSurface::EvaluateAlongSide(int side, double t, RKMMathPoint &point) const
{
  double a, b, c;
  SideWeights(side, t, a, b, c);
  Evaluate(a, b, c, point);
}

void RKMPolyMathPNTriangleSurface::EvaluateDerivativeAlongSide(int side, double t, double *d) const
{
  if (!d)
    return;
  double a, b, c, d1[3], d2[3];
  if (!SideWeights(side, t, a, b, c))
  {
    d[0] = d[1] = d[2] = 0.0;
    return;
  }
  EvaluatePartialDerivatives(a, b, c, d1, d2);
  for (int i = 0; i < 3; ++i)
    d[i] = side == 1 ? d1[i] : side == 2 ? d2[i] - d1[i] : -d2[i];
}

void RKMPolyMathPNTriangleSurface::EvaluateSecondDerivativeAlongSide(int side, double t, double *d) const
{
  if (!d)
    return;
  int q[4];
  if (!SideCurve(side, q))
  {
    d[0] = d[1] = d[2] = 0.0;
    return;
  }
  for (int i = 0; i < 3; ++i)
  {
    auto Q = [this, i, q](int k) { return m_points[q[k]][i]; };
    // The second derivative of a cubic Bézier, 6[(1 − t)(Q0 − 2Q1 + Q2) + t(Q1 − 2Q2 + Q3)], which
    // is linear in t.
    d[i] = 6.0 * ((1.0 - t) * (Q(0) - 2.0 * Q(1) + Q(2)) + t * (Q(1) - 2.0 * Q(2) + Q(3)));
  }
}

double RKMPolyMathPNTriangleSurface::GetMaxSecondDerivativeAlongSide(int side) const
{
  int q[4];
  if (!SideCurve(side, q))
    return 0.0;
  const RKMMathPoint Q0 = Point(q[0]), Q1 = Point(q[1]), Q2 = Point(q[2]), Q3 = Point(q[3]);
  // Because the second derivative is linear in t, its norm is largest at t = 0 or t = 1; these are
  // the two end values, before the factor 6.
  const RKMMathVector first = (Q0 - Q1) + (Q2 - Q1), second = (Q1 - Q2) + (Q3 - Q2);
  return 6.0 * std::fmax(first.Norm(), second.Norm());
}

void RKMPolyMathPNTriangleSurface::EvaluateBoundingBox(RKMMathBox &box) const
{
  double lo[3], hi[3];
  // Box of the ten control points, which holds the surface for a, b and c that are non-negative
  // and sum to 1, since the Bernstein weights are then non-negative and sum to 1.
  Store(lo, m_points[0]);
  Store(hi, m_points[0]);
  for (const double *p : m_points)
    for (int i = 0; i < 3; ++i)
    {
      lo[i] = std::fmin(lo[i], p[i]);
      hi[i] = std::fmax(hi[i], p[i]);
    }
  box.SetExtremities(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
}

void RKMPolyMathPNTriangleSurface::PrintPNTriangle(RKMQNVOutput &out) const
{
  // Points, then normals, one labelled row each.
  out << "PN triangle\n";
  for (int i = 0; i < 10; ++i)
    out << "  " << kPointNames[i] << " " << m_points[i][0] << " " << m_points[i][1] << " " << m_points[i][2] << "\n";
  for (int i = 0; i < 6; ++i)
    out << "  " << kNormalNames[i] << " " << m_normals[i][0] << " " << m_normals[i][1] << " " << m_normals[i][2]
        << "\n";
}
