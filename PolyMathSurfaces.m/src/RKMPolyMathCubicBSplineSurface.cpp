/*
 * Builds a bicubic B-spline surface over nu × nv control points, stored row by row with
 * interleaved coordinates, point (i, j) at 3(j·nu + i), with nu − 2 knots in u and nv − 2 in v.
 * The constructors take Greville abscissae, from which knots are derived, or knots with optional
 * interpolation, or a single 4 × 4 patch on [0, 1]². All of them go through Build, which
 * validates, copies and, when asked, solves for control points with the curve's Interpolate, first
 * along u and then along v. Build finishes by storing the Greville abscissae and a table of
 * power-basis coefficients per patch. The evaluators read that table after locating the patch, and
 * write NaN while it is null.
 */
#include "RKMPolyMathCubicBSplineSurface.h"

#include "RKMPolyMathCubicBSplineCurve.h"
#include "RKMPolyMathCubicBSplineTools.h"
#include "RKMPolyMathCubicBezierSurface.h"
#include "RKMPolyMathSurfaceConstVisitor.h"
#include "RKMPolyMathSurfaceVisitor.h"

#include "RKMMathPoint.h"
#include "RKMMathVector.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{
using namespace RKMPolyMathCubicBSpline;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Keeps 48·(nu − 3)·(nv − 3) and every count derived from it well inside int.
constexpr long kMaxPoints = std::numeric_limits<int>::max() / 64;

void WriteNaN(double *d) { d[0] = d[1] = d[2] = kNaN; }

// nv ≤ kMaxPoints / nu keeps the product nu·nv within kMaxPoints without forming it.
bool ValidSizes(long nu, long nv) { return nu >= 4 && nv >= 4 && nu <= kMaxPoints && nv <= kMaxPoints / nu; }

// Knots of one direction from the Greville abscissae of its n control points.
std::unique_ptr<double[]> KnotsFromGreville(const double *g, long n)
{
  // Inverts the Greville relation used by the curve's Interpolate: the first abscissa is the first
  // knot, the second is (2·t0 + t1)/3, and each later one averages three consecutive knots. Only
  // g[0] … g[n − 3] enter. Example: g = (0, 1/3, 1) gives knots 0, 1, 2.
  std::unique_ptr<double[]> knots(NewArray(static_cast<size_t>(n - 2)));
  knots[0] = g[0];
  knots[1] = 3.0 * g[1] - 2.0 * knots[0];
  for (long k = 2; k < n - 2; ++k)
    knots[k] = 3.0 * g[k] - knots[k - 1] - knots[k - 2];
  return knots;
}

// Wraps a 4 × 4 matrix so that an array of them can come from one array new and be held by
// unique_ptr.
struct SpanMatrix
{
  double m[4][4];
};

SpanMatrix *NewMatrices(long count)
{
  auto *matrices = new (std::nothrow) SpanMatrix[static_cast<size_t>(count)];
  if (!matrices)
    RKMQNVnull();
  return matrices;
}

double *GrevilleArray(const double *knots, long n)
{
  double *g = NewArray(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i)
    g[i] = Greville(knots, n - 2, i);
  return g;
}
} // namespace

RKMPolyMathCubicBSplineSurface::RKMPolyMathCubicBSplineSurface(long nu, long nv, const double *points,
                                                               const double *gu, const double *gv)
{
  // Refused input leaves every array null; Build checks the control points themselves.
  if (!ValidSizes(nu, nv) || !points || !gu || !gv || !AllFinite(gu, static_cast<size_t>(nu)) ||
      !AllFinite(gv, static_cast<size_t>(nv)))
    return;
  const std::unique_ptr<double[]> uKnots = KnotsFromGreville(gu, nu), vKnots = KnotsFromGreville(gv, nv);
  Build(nu, nv, points, uKnots.get(), vKnots.get(), false);
}

RKMPolyMathCubicBSplineSurface::RKMPolyMathCubicBSplineSurface(long nu, long nv, const double *points,
                                                               const double *uKnots, const double *vKnots,
                                                               unsigned char interpolate)
{
  if (ValidSizes(nu, nv))
    Build(nu, nv, points, uKnots, vKnots, interpolate != 0);
}

RKMPolyMathCubicBSplineSurface::RKMPolyMathCubicBSplineSurface(const double *points)
{
  // One span per direction on [0, 1]: four points each way and two knots.
  static constexpr double kUnit[2] = {0.0, 1.0};
  Build(4, 4, points, kUnit, kUnit, false);
}

bool RKMPolyMathCubicBSplineSurface::Build(long nu, long nv, const double *points, const double *uKnots,
                                           const double *vKnots, bool interpolate)
{
  const size_t count = static_cast<size_t>(nu * nv);
  // Nothing is allocated before these checks pass.
  if (!points || !ValidKnots(uKnots, nu - 2) || !ValidKnots(vKnots, nv - 2) || !AllFinite(points, 3 * count))
    return false;
  m_uKnots = CopyArray(uKnots, static_cast<size_t>(nu - 2));
  m_vKnots = CopyArray(vKnots, static_cast<size_t>(nv - 2));
  m_points = CopyArray(points, 3 * count);
  if (interpolate)
  {
    // Along u for every row and coordinate, then along v for every column and coordinate.
    const std::unique_ptr<double[]> rows(NewArray(3 * count)), columns(NewArray(3 * count));
    // For each coordinate c and control row j, rows holds that row's nu values together at (c·nv +
    // j)·nu, so one factorization of the u system serves all 3·nv right-hand sides. Example: with
    // nu = 5 and nv = 4, y of point (2, 3) is at (4 + 3)·5 + 2 = 37.
    for (long j = 0; j < nv; ++j)
      for (long i = 0; i < nu; ++i)
        for (long c = 0; c < 3; ++c)
          rows[static_cast<size_t>((c * nv + j) * nu + i)] = points[3 * (j * nu + i) + c];
    // Input and output are the same array: Interpolate reads every input into its sums before
    // writing any coefficient.
    bool solved = Interpolate(m_uKnots, nu, 3 * nv, rows.get(), rows.get(), 1, nu);
    if (solved)
    {
      // Transposes the u-solved values so that each column's nv values lie together for the v
      // solve.
      for (long c = 0; c < 3; ++c)
        for (long j = 0; j < nv; ++j)
          for (long i = 0; i < nu; ++i)
            columns[static_cast<size_t>((c * nu + i) * nv + j)] = rows[static_cast<size_t>((c * nv + j) * nu + i)];
      solved = Interpolate(m_vKnots, nv, 3 * nu, columns.get(), columns.get(), 1, nv);
    }
    if (!solved)
    {
      // Releases the arrays copied above, so a failed interpolation leaves the surface empty.
      Clear();
      return false;
    }
    // Scatters the solved control points back into the interleaved row-major layout.
    for (long c = 0; c < 3; ++c)
      for (long i = 0; i < nu; ++i)
        for (long j = 0; j < nv; ++j)
          m_points[3 * (j * nu + i) + c] = columns[static_cast<size_t>((c * nu + i) * nv + j)];
  }
  // The counts are set only after success, and m_table stays null until ComputePolynomials, which
  // is what marks a usable surface.
  m_uKnotCount = static_cast<int>(nu - 2);
  m_vKnotCount = static_cast<int>(nv - 2);
  m_nu = static_cast<int>(nu);
  m_nv = static_cast<int>(nv);
  m_gu = GrevilleArray(m_uKnots, nu);
  m_gv = GrevilleArray(m_vKnots, nv);
  ComputePolynomials();
  return true;
}

RKMPolyMathCubicBSplineSurface::RKMPolyMathCubicBSplineSurface(const RKMPolyMathCubicBSplineSurface &other)
    : RKMPolyMathQuadSurface(other)
{
  CopyFrom(other);
}

// Moves through the move assignment, so other receives whatever this object's members hold on
// entry.
RKMPolyMathCubicBSplineSurface::RKMPolyMathCubicBSplineSurface(RKMPolyMathCubicBSplineSurface &&other) noexcept
    : RKMPolyMathQuadSurface(other)
{
  *this = std::move(other);
}

RKMPolyMathCubicBSplineSurface &RKMPolyMathCubicBSplineSurface::operator=(const RKMPolyMathCubicBSplineSurface &other)
{
  if (this != &other)
  {
    Clear();
    CopyFrom(other);
  }
  return *this;
}

RKMPolyMathCubicBSplineSurface &
RKMPolyMathCubicBSplineSurface::operator=(RKMPolyMathCubicBSplineSurface &&other) noexcept
{
  if (this != &other)
  {
    std::swap(m_points, other.m_points);
    std::swap(m_uKnots, other.m_uKnots);
    std::swap(m_vKnots, other.m_vKnots);
    std::swap(m_uKnotCount, other.m_uKnotCount);
    std::swap(m_vKnotCount, other.m_vKnotCount);
    std::swap(m_nu, other.m_nu);
    std::swap(m_nv, other.m_nv);
    std::swap(m_table, other.m_table);
    std::swap(m_gu, other.m_gu);
    std::swap(m_gv, other.m_gv);
    std::swap(m_orientation, other.m_orientation);
  }
  return *this;
}

RKMPolyMathCubicBSplineSurface::~RKMPolyMathCubicBSplineSurface() { Clear(); }

void RKMPolyMathCubicBSplineSurface::Clear()
{
  // All six arrays are freed and nulled, so repeated Clear calls delete nothing twice.
  for (double **array : {&m_points, &m_uKnots, &m_vKnots, &m_table, &m_gu, &m_gv})
  {
    delete[] *array;
    *array = nullptr;
  }
  m_uKnotCount = m_vKnotCount = m_nu = m_nv = 0;
}

void RKMPolyMathCubicBSplineSurface::CopyFrom(const RKMPolyMathCubicBSplineSurface &other)
{
  // The orientation is copied even from an empty source.
  m_orientation = other.m_orientation;
  if (!other.m_table)
    return;
  const size_t nu = static_cast<size_t>(other.m_nu), nv = static_cast<size_t>(other.m_nv);
  m_points = CopyArray(other.m_points, 3 * nu * nv);
  m_uKnots = CopyArray(other.m_uKnots, nu - 2);
  m_vKnots = CopyArray(other.m_vKnots, nv - 2);
  // 16 coefficients per patch for each of three coordinates, over (nu − 3)(nv − 3) patches.
  m_table = CopyArray(other.m_table, 48 * (nu - 3) * (nv - 3));
  m_gu = CopyArray(other.m_gu, nu);
  m_gv = CopyArray(other.m_gv, nv);
  m_uKnotCount = other.m_uKnotCount;
  m_vKnotCount = other.m_vKnotCount;
  m_nu = other.m_nu;
  m_nv = other.m_nv;
}

void RKMPolyMathCubicBSplineSurface::ComputePolynomials()
{
  const long uSpans = m_nu - 3, vSpans = m_nv - 3;
  // Coordinate-major table: each coordinate holds 16 doubles per patch, patch (i, j) at (vSpans·i
  // + j)·16, and coefficient 4a + b multiplies s^a·r^b.
  const size_t stride = static_cast<size_t>(16 * uSpans * vSpans);
  m_table = NewArray(3 * stride);
  // One power-basis matrix per span and direction, each turning a span's four control values into
  // its cubic's coefficients.
  const std::unique_ptr<SpanMatrix[]> uPower(NewMatrices(uSpans)), vPower(NewMatrices(vSpans));
  for (long i = 0; i < uSpans; ++i)
    SpanPowerMatrix(m_uKnots, m_uKnotCount, i, uPower[i].m);
  for (long j = 0; j < vSpans; ++j)
    SpanPowerMatrix(m_vKnots, m_vKnotCount, j, vPower[j].m);
  // A patch's coefficients are Pu·P·Pvᵀ over its 4 × 4 control points, computed in two passes: 128
  // products per coordinate instead of 256.
  for (long i = 0; i < uSpans; ++i)
    for (long j = 0; j < vSpans; ++j)
    {
      const double(*pu)[4] = uPower[i].m, (*pv)[4] = vPower[j].m;
      for (int c = 0; c < 3; ++c)
      {
        // along[a][q]: the u coefficient a of control row j + q.
        double along[4][4];
        for (int a = 0; a < 4; ++a)
          for (int q = 0; q < 4; ++q)
          {
            double sum = 0.0;
            for (int p = 0; p < 4; ++p)
              sum += pu[a][p] * m_points[3 * ((j + q) * m_nu + i + p) + c];
            along[a][q] = sum;
          }
        double *coefs = m_table + c * stride + (vSpans * i + j) * 16;
        for (int a = 0; a < 4; ++a)
          for (int b = 0; b < 4; ++b)
          {
            double sum = 0.0;
            for (int q = 0; q < 4; ++q)
              sum += pv[b][q] * along[a][q];
            coefs[4 * a + b] = sum;
          }
      }
    }
}

const double *RKMPolyMathCubicBSplineSurface::Locate(double u, double v, double &s, double &r, double &inverseU,
                                                     double &inverseV) const
{
  // Each search result is one past the span index.
  const long i = FindSpan(m_uKnots, m_uKnotCount, u) - 1, j = FindSpan(m_vKnots, m_vKnotCount, v) - 1;
  inverseU = 1.0 / (m_uKnots[i + 1] - m_uKnots[i]);
  inverseV = 1.0 / (m_vKnots[j + 1] - m_vKnots[j]);
  s = (u - m_uKnots[i]) * inverseU;
  r = (v - m_vKnots[j]) * inverseV;
  // Points at the x block of the patch; callers add the table stride to reach y and z.
  return m_table + ((m_nv - 3) * i + j) * 16;
}

void RKMPolyMathCubicBSplineSurface::NewEvalUpToFirstDeriv(double u, double v, RKMMathPoint &point, double *du,
                                                           double *dv) const
{
  if (!m_table || !std::isfinite(u) || !std::isfinite(v))
  {
    point = RKMMathPoint(kNaN, kNaN, kNaN);
    WriteNaN(du);
    return WriteNaN(dv);
  }
  double s, r, inverseU, inverseV;
  const double *c = Locate(u, v, s, r, inverseU, inverseV);
  const size_t stride = static_cast<size_t>(16 * (m_nu - 3) * (m_nv - 3));
  for (int k = 0; k < 3; ++k, c += stride)
  {
    // q[a] = Σ_b c[4a + b]·r^b and its derivative in r, then Horner in s.
    double q[4], dq[4];
    for (int a = 0; a < 4; ++a)
    {
      const double *row = c + 4 * a;
      q[a] = ((row[3] * r + row[2]) * r + row[1]) * r + row[0];
      dq[a] = (3.0 * row[3] * r + 2.0 * row[2]) * r + row[1];
    }
    point[k] = ((q[3] * s + q[2]) * s + q[1]) * s + q[0];
    // The s derivative comes from q and the r derivative from dq; each is scaled back to u or v by
    // its span's inverse length.
    du[k] = ((3.0 * q[3] * s + 2.0 * q[2]) * s + q[1]) * inverseU;
    dv[k] = (((dq[3] * s + dq[2]) * s + dq[1]) * s + dq[0]) * inverseV;
  }
}

void RKMPolyMathCubicBSplineSurface::Evaluate(double u, double v, RKMMathPoint &point, RKMMathVector &normal) const
{
  double du[3], dv[3];
  NewEvalUpToFirstDeriv(u, v, point, du, dv);
  // The normal is du × dv, normalized and reversed when m_orientation is −1.
  normal = RKMMathVector(du[0], du[1], du[2]) ^ RKMMathVector(dv[0], dv[1], dv[2]);
  normal.Normalize();
  if (m_orientation == -1)
    normal = -normal;
}

void RKMPolyMathCubicBSplineSurface::Evaluate(double u, double v, RKMMathVector &normal) const
{
  RKMMathPoint point;
  Evaluate(u, v, point, normal);
}

void RKMPolyMathCubicBSplineSurface::Evaluate(double u, double v, RKMMathPoint &point) const
{
  if (!m_table || !std::isfinite(u) || !std::isfinite(v))
  {
    point = RKMMathPoint(kNaN, kNaN, kNaN);
    return;
  }
  double s, r, inverseU, inverseV;
  const double *c = Locate(u, v, s, r, inverseU, inverseV);
  const size_t stride = static_cast<size_t>(16 * (m_nu - 3) * (m_nv - 3));
  for (int k = 0; k < 3; ++k, c += stride)
  {
    double q[4];
    for (int a = 0; a < 4; ++a)
    {
      const double *row = c + 4 * a;
      q[a] = ((row[3] * r + row[2]) * r + row[1]) * r + row[0];
    }
    point[k] = ((q[3] * s + q[2]) * s + q[1]) * s + q[0];
  }
}

void RKMPolyMathCubicBSplineSurface::EvaluatePartialDerivatives(double u, double v, double *du, double *dv) const
{
  RKMMathPoint point;
  NewEvalUpToFirstDeriv(u, v, point, du, dv);
}

// Sides run around the parameter rectangle: side 1 is v = v0 with u = t, side 2 is u = u1 with v =
// t, and sides 3 (v = v1) and 4 (u = u0) reverse the parameter. Example: u0 = 0, u1 = 2, side 3
// and t = 0.5 give u = 1.5. Any other side returns false and leaves u and v unset.
bool RKMPolyMathCubicBSplineSurface::SideParameterToUV(int side, double t, double &u, double &v) const
{
  if (!m_table)
    return false;
  const double u0 = m_uKnots[0], u1 = m_uKnots[m_uKnotCount - 1];
  const double v0 = m_vKnots[0], v1 = m_vKnots[m_vKnotCount - 1];
  switch (side)
  {
  case 1: u = t, v = v0; return true;
  case 2: u = u1, v = t; return true;
  case 3: u = u0 + u1 - t, v = v1; return true;
  case 4: u = u0, v = v0 + v1 - t; return true;
  default: return false;
  }
}

void RKMPolyMathCubicBSplineSurface::EvaluateAlongSide(int side, double t, RKMMathPoint &point,
                                                       RKMMathVector &normal) const
{
  double u, v;
  // A valid side on an empty surface yields NaN; an invalid side leaves the outputs unchanged.
  if (side >= 1 && side <= 4 && !m_table)
  {
    point = RKMMathPoint(kNaN, kNaN, kNaN);
    normal = RKMMathVector(kNaN, kNaN, kNaN);
  }
  else if (SideParameterToUV(side, t, u, v))
    Evaluate(u, v, point, normal);
}

void RKMPolyMathCubicBSplineSurface::EvaluateAlongSide(int side, double t, RKMMathPoint &point) const
{
  double u, v;
  if (side >= 1 && side <= 4 && !m_table)
    point = RKMMathPoint(kNaN, kNaN, kNaN);
  else if (SideParameterToUV(side, t, u, v))
    Evaluate(u, v, point);
}

void RKMPolyMathCubicBSplineSurface::EvaluateDerivativeAlongSide(int side, double t, double *d) const
{
  double u, v;
  if (side >= 1 && side <= 4 && !m_table)
    return WriteNaN(d);
  if (!SideParameterToUV(side, t, u, v))
    return;
  double du[3], dv[3];
  EvaluatePartialDerivatives(u, v, du, dv);
  // Sides 1 and 3 run along u, 2 and 4 along v; sides 3 and 4 run with the parameter reversed, so
  // their derivative is negated.
  const double *along = side % 2 == 1 ? du : dv;
  const double sign = side <= 2 ? 1.0 : -1.0;
  for (int k = 0; k < 3; ++k)
    d[k] = sign * along[k];
}

void RKMPolyMathCubicBSplineSurface::GetMaxSecondDerivatives(double &alongU, double &alongV) const
{
  alongU = alongV = 0.0;
  if (!m_table)
    return;
  const long uSpans = m_nu - 3, vSpans = m_nv - 3;
  const size_t stride = static_cast<size_t>(16 * uSpans * vSpans);
  for (long i = 0; i < uSpans; ++i)
    for (long j = 0; j < vSpans; ++j)
    {
      const double hu = m_uKnots[i + 1] - m_uKnots[i], hv = m_vKnots[j + 1] - m_vKnots[j];
      const double *c = m_table + (vSpans * i + j) * 16;
      RKMMathVector uStart, uEnd, vStart, vEnd;
      for (int k = 0; k < 3; ++k)
      {
        const double *ck = c + k * stride;
        // ck[8] and ck[12] are the s² and s³ coefficients of r⁰, so these are the u second
        // derivatives at s = 0 and s = 1 along r = 0; ck[2] and ck[3] give the v ones along s = 0.
        uStart[k] = 2.0 * ck[8] / (hu * hu);
        uEnd[k] = (2.0 * ck[8] + 6.0 * ck[12]) / (hu * hu);
        vStart[k] = 2.0 * ck[2] / (hv * hv);
        vEnd[k] = (2.0 * ck[2] + 6.0 * ck[3]) / (hv * hv);
      }
      alongU = std::fmax(alongU, uStart.Norm());
      if (i == uSpans - 1)
        alongU = std::fmax(alongU, uEnd.Norm());
      alongV = std::fmax(alongV, vStart.Norm());
      if (j == vSpans - 1)
        alongV = std::fmax(alongV, vEnd.Norm());
    }
}

RKMPolyMathQuadSurface *RKMPolyMathCubicBSplineSurface::Clone() const
{
  // An empty surface clones to nullptr.
  if (!m_table)
    return nullptr;
  // Rebuilt from the stored control points and knots with interpolation off, since these are
  // already control points; the copy computes its own table.
  auto *copy = new (std::nothrow) RKMPolyMathCubicBSplineSurface(m_nu, m_nv, m_points, m_uKnots, m_vKnots, 0);
  if (!copy)
    RKMQNVnull();
  copy->m_orientation = m_orientation;
  return copy;
}

void RKMPolyMathCubicBSplineSurface::GetPoint(unsigned int index, RKMMathPoint &point) const
{
  if (!m_points || index < 1 || index > 4)
    return;
  // Corners follow the side order: 1 at (0, 0), 2 at (nu − 1, 0), 3 at (nu − 1, nv − 1), 4 at (0,
  // nv − 1); any other index leaves point unchanged.
  const long i = index == 2 || index == 3 ? m_nu - 1 : 0, j = index >= 3 ? m_nv - 1 : 0;
  const double *p = m_points + 3 * (j * m_nu + i);
  point = RKMMathPoint(p[0], p[1], p[2]);
}

RKMPolyMathCubicBezierSurface *RKMPolyMathCubicBSplineSurface::GetBezierPatch(long i, long j) const
{
  // Patch indices range over 0 … nu − 4 and 0 … nv − 4.
  if (!m_table || i < 0 || j < 0 || i >= m_nu - 3 || j >= m_nv - 3)
    return nullptr;
  double mu[4][4], mv[4][4];
  SpanBezierMatrix(m_uKnots, m_uKnotCount, i, mu);
  SpanBezierMatrix(m_vKnots, m_vKnotCount, j, mv);
  double net[48];
  for (int q = 0; q < 4; ++q)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c)
      {
        double sum = 0.0;
        for (int p = 0; p < 4; ++p)
          for (int k = 0; k < 4; ++k)
            sum += mu[q][p] * mv[r][k] * m_points[3 * ((j + k) * m_nu + i + p) + c];
        // Bézier point q along u and r along v is stored at 3(4r + q), u varying fastest, each
        // point mixed from the patch's 4 × 4 control points.
        net[3 * (4 * r + q) + c] = sum;
      }
  auto *patch = new (std::nothrow) RKMPolyMathCubicBezierSurface(net);
  if (!patch)
    RKMQNVnull();
  return patch;
}

RKMPolyMathCubicBSplineCurve *RKMPolyMathCubicBSplineSurface::GetBoundary(int side) const
{
  if (!m_table || side < 1 || side > 4)
    return nullptr;
  // Sides 1 and 3 take control rows j = 0 and nv − 1, sides 2 and 4 control columns i = nu − 1 and
  // 0. Every boundary curve runs with increasing u or v, unlike the reversed sides 3 and 4 of
  // SideParameterToUV.
  const bool alongU = side % 2 == 1;
  const long n = alongU ? m_nu : m_nv;
  const std::unique_ptr<double[]> points(NewArray(static_cast<size_t>(3 * n)));
  for (long k = 0; k < n; ++k)
  {
    const long i = alongU ? k : (side == 2 ? m_nu - 1 : 0), j = alongU ? (side == 3 ? m_nv - 1 : 0) : k;
    for (int c = 0; c < 3; ++c)
      points[3 * k + c] = m_points[3 * (j * m_nu + i) + c];
  }
  // The curve reuses this surface's knots for its direction, with interpolation off.
  auto *curve = new (std::nothrow) RKMPolyMathCubicBSplineCurve(n, points.get(), alongU ? m_uKnots : m_vKnots, 0);
  if (!curve)
    RKMQNVnull();
  return curve;
}

void RKMPolyMathCubicBSplineSurface::GetData(int &nu, int &nv, const double *&points, const double *&uKnots) const
{
  nu = m_nu;
  nv = m_nv;
  // The returned pointers are the surface's own arrays and stay valid only while it keeps them.
  points = m_points;
  uKnots = m_uKnots;
}

void RKMPolyMathCubicBSplineSurface::GetDataParameters(const double *&gu, const double *&gv) const
{
  gu = m_gu;
  gv = m_gv;
}

HRESULT RKMPolyMathCubicBSplineSurface::Accept(RKMPolyMathSurfaceVisitor &visitor)
{
  return visitor.VisitConcrete(*this);
}

HRESULT RKMPolyMathCubicBSplineSurface::Accept(RKMPolyMathSurfaceConstVisitor &visitor) const
{
  return visitor.VisitConcrete(*this);
}
