/*
 * Builds a cubic B-spline curve over n control points and n − 2 knots, that is n − 3 spans.
 * Construction validates the input, then copies the knots and control points or, when asked to
 * interpolate, solves for control points whose curve passes through the given points at their
 * Greville abscissae. ComputePolynomials then turns each span into a cubic in the local parameter
 * s, stored coordinate by coordinate. The evaluators therefore only locate the span, map t to s
 * and run Horner's scheme, scaling derivatives back to t. A curve whose input was refused keeps
 * null arrays, and its point and derivative evaluators then write NaN, as they do for a non-finite
 * t.
 */
#include "RKMPolyMathCubicBSplineCurve.h"

#include "RKMPolyMathCubicBSplineTools.h"
#include "RKMPolyMathNxNBandSymMatrix.h"

#include "RKMMathPoint.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{
using namespace RKMPolyMathCubicBSpline;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Keeps 12·(n − 3) and every count derived from it well inside int.
constexpr long kMaxPoints = std::numeric_limits<int>::max() / 16;

void WriteNaN(double *d) { d[0] = d[1] = d[2] = kNaN; }

// The coefficients c0 … c3 of each coordinate's cubic on one span of the curve's table.
class SpanCubics
{
public:
  // The table is coordinate-major: each coordinate holds 4·(pointCount − 3) doubles and span m's
  // c0 … c3 start at 4m. With 6 points, span 1 of y starts at 12 + 4 = 16.
  SpanCubics(const double *table, int pointCount, long span)
      : m_first(table + 4 * span), m_stride(static_cast<size_t>(4 * (pointCount - 3)))
  {
  }
  const double *operator[](int coordinate) const { return m_first + static_cast<size_t>(coordinate) * m_stride; }

private:
  const double *m_first;
  size_t m_stride;
};

// Index of element (i, j), j ≤ i ≤ j + 3, in the packed lower band of 4 diagonals.
inline size_t BandIndex(long i, long j)
{
  // Rows 0 … 3 are packed as a triangle, row i starting at i(i + 1)/2. Each later row holds
  // exactly four entries starting at 3i − 3, which continues row 3's start of 6. Example: (5, 3)
  // is at 12 + 3 = 15. For n unknowns, the last element (n − 1, n − 1) lands at 4n − 7, hence the
  // 4n − 6 doubles allocated below.
  const long base = i <= 3 ? i * (i + 1) / 2 : 3 * i - 3;
  return static_cast<size_t>(base + j);
}
} // namespace

bool RKMPolyMathCubicBSpline::Interpolate(const double *knots, long n, long nrhs, const double *in, double *out,
                                          long pointStride, long rhsStride)
{
  // The number of knots; spans run from 0 to count − 2.
  const long count = n - 2;
  // The normal equations AᵀA·c = Aᵀ·x, summed row by row of A: row i holds the four basis values of
  // the span of abscissa i at that abscissa.
  const std::unique_ptr<double[]> normal(NewZeroedArray(static_cast<size_t>(4 * n - 6)));
  const std::unique_ptr<double[]> rhs(NewZeroedArray(static_cast<size_t>(n * nrhs)));
  SpanMatrices matrices(knots, count);
  double bezier[4][4];
  long cached = -1, m = 0;
  for (long i = 0; i < n; ++i)
  {
    // The abscissae increase: the span of each is found by walking on from the last one's.
    const double g = i >= 2 && i < count ? (knots[i - 2] + knots[i - 1] + knots[i]) / 3.0 : Greville(knots, count, i);
    // m stops at count − 2, the last span, so abscissae at or past its start stay in it.
    while (m < count - 2 && g > knots[m + 1])
      ++m;
    // The span's Bézier matrix is rebuilt only when the span changes.
    if (m != cached)
      matrices.Bezier(m, bezier);
    cached = m;
    // The basis values: the Bernstein weights at s through the span's Bézier weights.
    const double s = (g - knots[m]) / (knots[m + 1] - knots[m]), r = 1.0 - s;
    const double w[4] = {r * r * r, 3.0 * s * r * r, 3.0 * s * s * r, s * s * s};
    // Only the nonzero Bézier weights enter: control point m reaches only the first Bézier point
    // and m + 3 only the last, as in ComputePolynomials.
    const double row[4] = {w[0] * bezier[0][0],
                           w[0] * bezier[0][1] + w[1] * bezier[1][1] + w[2] * bezier[2][1] + w[3] * bezier[3][1],
                           w[0] * bezier[0][2] + w[1] * bezier[1][2] + w[2] * bezier[2][2] + w[3] * bezier[3][2],
                           w[3] * bezier[3][3]};
    // Rows from 3 on have the fixed layout described at BandIndex, so the lower four-by-four block
    // is addressed directly.
    if (m >= 3)
    {
      // Rows m … m + 3 past the first three start at 3·row − 3: element (m + a, m + b) is at 4m + 3a + b − 3.
      double *block = normal.get() + 4 * m - 3;
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b <= a; ++b)
          block[3 * a + b] += row[a] * row[b];
    }
    else
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b <= a; ++b)
          normal[BandIndex(m + a, m + b)] += row[a] * row[b];
    // Right-hand side r occupies the n doubles from r·n; the row's four entries land on unknowns m
    // … m + 3.
    for (long r = 0; r < nrhs; ++r)
    {
      // The curve constructor passes pointStride 3 and rhsStride 1, so coordinate r of point i is
      // in[3i + r]; the same strides place the solution in out.
      const double x = in[r * rhsStride + i * pointStride];
      double *to = rhs.get() + r * n + m;
      to[0] += row[0] * x, to[1] += row[1] * x, to[2] += row[2] * x, to[3] += row[3] * x;
    }
  }
  // Factored in place: with every variable free the substitutions need only the factor.
  RKMPolyMathNxNBandSymMatrix matrix(n, 4);
  matrix.SetCoef(normal.get());
  if (FAILED(matrix.Cholesky(&matrix)) || FAILED(matrix.SolveWithFactor(rhs.get(), nrhs, nullptr, matrix)))
    return false;
  // A solve that yields non-finite coefficients is reported as a failure, after out has been
  // written.
  bool finite = true;
  for (long r = 0; r < nrhs; ++r)
    for (long i = 0; i < n; ++i)
    {
      const double c = rhs[r * n + i];
      finite = finite && std::isfinite(c);
      out[r * rhsStride + i * pointStride] = c;
    }
  return finite;
}

RKMPolyMathCubicBSplineCurve::RKMPolyMathCubicBSplineCurve(long n, const double *points, const double *knots,
                                                           unsigned char interpolate)
{
  // Refused input returns before anything is allocated. With interpolate set, points are the
  // values to pass through and the control points are solved for.
  if (n < 4 || n > kMaxPoints || !points || !ValidKnots(knots, n - 2) ||
      !AllFinite(points, static_cast<size_t>(3 * n)))
    return;
  const size_t count = static_cast<size_t>(n);
  m_knots = CopyArray(knots, count - 2);
  m_points = interpolate ? NewArray(3 * count) : CopyArray(points, 3 * count);
  if (interpolate && !Interpolate(m_knots, n, 3, points, m_points, 3, 1))
  {
    // On a failed solve, the copied knots and the new point array are released and the curve stays
    // empty.
    Clear();
    return;
  }
  m_knotCount = static_cast<int>(n - 2);
  m_pointCount = static_cast<int>(n);
  // Set only for n = 4, a curve of a single span.
  m_singleSpan = n == 4 ? 1 : 0;
  ComputePolynomials();
}

RKMPolyMathCubicBSplineCurve::RKMPolyMathCubicBSplineCurve(const RKMPolyMathCubicBSplineCurve &other)
    : RKMPolyMathCurve(other)
{
  CopyFrom(other);
}

// The source is left with null arrays and zero counts, so its destructor frees nothing;
// m_indexScale is copied and kept.
RKMPolyMathCubicBSplineCurve::RKMPolyMathCubicBSplineCurve(RKMPolyMathCubicBSplineCurve &&other) noexcept
    : RKMPolyMathCurve(other), m_points(std::exchange(other.m_points, nullptr)),
      m_knots(std::exchange(other.m_knots, nullptr)), m_knotCount(std::exchange(other.m_knotCount, 0)),
      m_pointCount(std::exchange(other.m_pointCount, 0)), m_singleSpan(std::exchange(other.m_singleSpan, 0)),
      m_table(std::exchange(other.m_table, nullptr)), m_spanIndex(std::exchange(other.m_spanIndex, nullptr)),
      m_indexScale(other.m_indexScale)
{
}

RKMPolyMathCubicBSplineCurve &RKMPolyMathCubicBSplineCurve::operator=(const RKMPolyMathCubicBSplineCurve &other)
{
  if (this != &other)
  {
    Clear();
    CopyFrom(other);
  }
  return *this;
}

RKMPolyMathCubicBSplineCurve &RKMPolyMathCubicBSplineCurve::operator=(RKMPolyMathCubicBSplineCurve &&other) noexcept
{
  if (this != &other)
  {
    // Swapping hands this object's former arrays to other, whose destructor then frees them.
    std::swap(m_points, other.m_points);
    std::swap(m_knots, other.m_knots);
    std::swap(m_knotCount, other.m_knotCount);
    std::swap(m_pointCount, other.m_pointCount);
    std::swap(m_singleSpan, other.m_singleSpan);
    std::swap(m_table, other.m_table);
    std::swap(m_spanIndex, other.m_spanIndex);
    std::swap(m_indexScale, other.m_indexScale);
  }
  return *this;
}

RKMPolyMathCubicBSplineCurve::~RKMPolyMathCubicBSplineCurve() { Clear(); }

void RKMPolyMathCubicBSplineCurve::Clear()
{
  delete[] m_points;
  delete[] m_knots;
  delete[] m_table;
  delete[] m_spanIndex;
  // Nulling lets Clear run again, as the destructor does after a failed constructor, without
  // deleting twice.
  m_points = m_knots = m_table = nullptr;
  m_spanIndex = nullptr;
  m_knotCount = m_pointCount = m_singleSpan = 0;
}

void RKMPolyMathCubicBSplineCurve::CopyFrom(const RKMPolyMathCubicBSplineCurve &other)
{
  const size_t n = static_cast<size_t>(other.m_pointCount);
  // An empty source leaves this object empty, with m_indexScale untouched.
  if (n == 0)
    return;
  m_points = CopyArray(other.m_points, 3 * n);
  m_knots = CopyArray(other.m_knots, n - 2);
  // The sizes follow the invariants: 3n coordinates, n − 2 knots and 12·(n − 3) coefficients.
  m_table = CopyArray(other.m_table, 12 * (n - 3));
  // The span index is copied only when the source has one; without it Locate uses FindSpan.
  if (other.m_spanIndex)
  {
    m_spanIndex = new (std::nothrow) int[n - 3];
    if (!m_spanIndex)
      RKMQNVnull();
    std::copy(other.m_spanIndex, other.m_spanIndex + (n - 3), m_spanIndex);
  }
  m_indexScale = other.m_indexScale;
  m_knotCount = other.m_knotCount;
  m_pointCount = other.m_pointCount;
  m_singleSpan = other.m_singleSpan;
}

void RKMPolyMathCubicBSplineCurve::ComputePolynomials()
{
  // Span m draws only on control points m … m + 3.
  const long spans = m_pointCount - 3;
  const size_t stride = static_cast<size_t>(4 * spans);
  m_table = NewArray(3 * stride);
  m_spanIndex = NewSpanIndex(m_knots, m_knotCount, m_indexScale);
  SpanMatrices matrices(m_knots, m_knotCount);
  double w[4][4];
  for (long m = 0; m < spans; ++m)
  {
    // The span's Bézier points (each from at most three control points), then its power basis.
    matrices.Bezier(m, w);
    const double *p = m_points + 3 * m;
    for (int c = 0; c < 3; ++c)
    {
      const double p0 = p[c], p1 = p[3 + c], p2 = p[6 + c], p3 = p[9 + c];
      // The Bézier points of span m: b0 from the first three control points, b1 and b2 from the
      // middle two, and b3 from the last three.
      const double b0 = w[0][0] * p0 + w[0][1] * p1 + w[0][2] * p2, b1 = w[1][1] * p1 + w[1][2] * p2;
      const double b2 = w[2][1] * p1 + w[2][2] * p2, b3 = w[3][1] * p1 + w[3][2] * p2 + w[3][3] * p3;
      double *coefs = m_table + c * stride + 4 * m;
      coefs[0] = b0;
      coefs[1] = 3.0 * (b1 - b0);
      coefs[2] = 3.0 * (b0 - 2.0 * b1 + b2);
      coefs[3] = b3 - b0 + 3.0 * (b1 - b2);
    }
  }
}

long RKMPolyMathCubicBSplineCurve::Locate(double &t, double &s, double &inverseLength) const
{
  // The search result is one past the span index; inverseLength is kept for the chain rule from s
  // back to t.
  const long m = (m_spanIndex ? FindSpanIndexed(m_knots, m_knotCount, m_spanIndex, m_indexScale, t)
                              : FindSpan(m_knots, m_knotCount, t)) -
                 1;
  inverseLength = 1.0 / (m_knots[m + 1] - m_knots[m]);
  s = (t - m_knots[m]) * inverseLength;
  return m;
}

void RKMPolyMathCubicBSplineCurve::GetPoint(unsigned int index, RKMMathPoint &point) const
{
  if (!m_points || (index != 1 && index != 2))
    return;
  // Index 1 is the first control point and 2 the last; any other index leaves point unchanged.
  const double *p = m_points + (index == 1 ? 0 : 3 * (m_pointCount - 1));
  point = RKMMathPoint(p[0], p[1], p[2]);
}

void RKMPolyMathCubicBSplineCurve::Evaluate(double t, RKMMathPoint &point) const
{
  if (!m_table || !std::isfinite(t))
  {
    point = RKMMathPoint(kNaN, kNaN, kNaN);
    return;
  }
  double s, inverseLength;
  const SpanCubics c(m_table, m_pointCount, Locate(t, s, inverseLength));
  for (int i = 0; i < 3; ++i)
    point[i] = ((c[i][3] * s + c[i][2]) * s + c[i][1]) * s + c[i][0];
}

void RKMPolyMathCubicBSplineCurve::EvaluateDerivative(double t, double *d) const
{
  if (!m_table || !std::isfinite(t))
    return WriteNaN(d);
  double s, inverseLength;
  const SpanCubics c(m_table, m_pointCount, Locate(t, s, inverseLength));
  for (int i = 0; i < 3; ++i)
    d[i] = ((3.0 * c[i][3] * s + 2.0 * c[i][2]) * s + c[i][1]) * inverseLength;
}

void RKMPolyMathCubicBSplineCurve::EvalFirstDeriv(double t, RKMMathPoint &point, double *d) const
{
  if (!m_table || !std::isfinite(t))
  {
    point = RKMMathPoint(kNaN, kNaN, kNaN);
    return WriteNaN(d);
  }
  double s, inverseLength;
  const SpanCubics c(m_table, m_pointCount, Locate(t, s, inverseLength));
  for (int i = 0; i < 3; ++i)
  {
    point[i] = ((c[i][3] * s + c[i][2]) * s + c[i][1]) * s + c[i][0];
    d[i] = ((3.0 * c[i][3] * s + 2.0 * c[i][2]) * s + c[i][1]) * inverseLength;
  }
}

void RKMPolyMathCubicBSplineCurve::EvaluateSecondDerivative(double t, double *d) const
{
  if (!m_table || !std::isfinite(t))
    return WriteNaN(d);
  double s, inverseLength;
  const SpanCubics c(m_table, m_pointCount, Locate(t, s, inverseLength));
  for (int i = 0; i < 3; ++i)
    d[i] = (2.0 * c[i][2] + 6.0 * c[i][3] * s) * inverseLength * inverseLength;
}

double RKMPolyMathCubicBSplineCurve::GetMaxSecondDerivative() const
{
  if (!m_table)
    return 0.0;
  const long spans = m_pointCount - 3;
  const size_t stride = static_cast<size_t>(4 * spans);
  double bound = 0.0;
  // The second derivative is linear on each span, so its norm peaks at an end. The loop takes
  // every span's start, and the end only of the last span.
  for (long m = 0; m < spans; ++m)
  {
    const double h = m_knots[m + 1] - m_knots[m];
    const double *c = m_table + 4 * m;
    RKMMathVector start, end;
    for (int i = 0; i < 3; ++i)
    {
      start[i] = 2.0 * c[i * stride + 2] / (h * h);
      end[i] = (2.0 * c[i * stride + 2] + 6.0 * c[i * stride + 3]) / (h * h);
    }
    bound = std::fmax(bound, start.Norm());
    if (m == spans - 1)
      bound = std::fmax(bound, end.Norm());
  }
  return bound;
}

HRESULT RKMPolyMathCubicBSplineCurve::Accept(RKMPolyMathCurveVisitor &) { return S_OK; }

HRESULT RKMPolyMathCubicBSplineCurve::Accept(RKMPolyMathCurveConstVisitor &) const { return S_OK; }
