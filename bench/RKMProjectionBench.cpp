// Projection of points onto a cubic B-spline curve of 100 spans (knots in [0, 1]), a bicubic B-spline
// surface of 20 × 20 patches and the PN triangles of the bunny: 10^5 points near each, every one
// started from the best of a coarse sampling (4 samples a span). Where installed, OpenCASCADE's local
// searches Extrema_LocateExtPC and Extrema_GenLocateExtPS run from the same starts, over adaptors
// built once; GeomAPI_ProjectPointOnCurve / ProjectPointOnSurf, which return every extremum, give the
// reference nearest point. Counters: the share of answers found (S_OK, IsDone) and the share farther
// than the reference by more than 1e-9 (curve) or 1e-6 (surface) of the scene size.
#include "RKMMeshReader.h"
#include "RKMPolyMathCubicBSplineCurve.h"
#include "RKMPolyMathCubicBSplineSurface.h"
#include "RKMPolyMathCurveProjectOper.h"
#include "RKMPolyMathPNTriangleSurface.h"
#include "RKMPolyMathQuadSurfaceProjectOper.h"
#include "RKMPolyMathTriangleSurfaceProjectOper.h"
#include "RKMSmooth.h"

#include "RKMMathPoint.h"
#include "RKMMathVector.h"

#include <benchmark/benchmark.h>

#ifdef RKM_BENCH_WITH_OCCT
#include <Extrema_GenLocateExtPS.hxx>
#include <Extrema_LocateExtPC.hxx>
#include <Extrema_POnCurv.hxx>
#include <Extrema_POnSurf.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#endif

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
// Points projected per scene, and in the PN benchmark.
constexpr int kPoints = 100000;
// Cubic spans of the curve, and of the surface in each direction; each needs spans + 3 control
// points.
constexpr int kCurveSpans = 100, kSurfaceSpans = 20;
// Coarse samples per span from which each start is picked: 401 on the curve, 81 × 81 on the
// surface.
constexpr int kSamplesPerSpan = 4;

// A new distribution on each call; only the engine carries state, so the draws follow g's
// sequence.
double Uniform(std::mt19937_64 &g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }

/// A point set to project, with the starts, and the reference distance of each point where a peer
/// gives one (negative where none).
struct Scene
{
  // The points to project, in the same order as u and v.
  std::vector<RKMMathPoint> q;
  // One start parameter per point; v stays empty for the curve.
  std::vector<double> u, v;
  // Empty when no peer is built in, so Report then compares nothing.
  std::vector<double> reference;
  // The scale that turns Report's relative tolerance into a distance.
  double size = 1.0;
};

// Gives spans + 1 evenly spaced values from 0 to last: spans 4 and last 1 give 0, 0.25, 0.5, 0.75,
// 1.
std::vector<double> UniformKnots(int spans, double last)
{
  std::vector<double> knots(static_cast<size_t>(spans) + 1);
  for (int k = 0; k <= spans; ++k)
    knots[static_cast<size_t>(k)] = last * k / spans;
  return knots;
}

/// A winding curve about 10 across: a helix of 8 turns with random wobbles.
struct CurveCase
{
  // Control points as flat x, y, z triples, kept beside the curve built from their data.
  std::vector<double> points, knots;
  RKMPolyMathCubicBSplineCurve curve;
  Scene scene;
};

// Built on first use and then kept; the fixed seed gives the same curve and points on every run.
const CurveCase &Curve()
{
  static const CurveCase c = []
  {
    CurveCase out;
    std::mt19937_64 g(7410);
    // 103 control points for 100 cubic spans. The angle runs from 0 to 16π over them, which makes
    // the 8 turns, while z climbs from 0 to 10.
    const int n = kCurveSpans + 3;
    for (int i = 0; i < n; ++i)
    {
      const double a = 16 * 3.141592653589793 * i / (n - 1);
      out.points.insert(out.points.end(), {4 * std::cos(a) + Uniform(g, -0.3, 0.3),
                                           4 * std::sin(a) + Uniform(g, -0.3, 0.3), 10.0 * i / (n - 1)});
    }
    out.knots = UniformKnots(kCurveSpans, 1.0);
    out.curve = RKMPolyMathCubicBSplineCurve(n, out.points.data(), out.knots.data(), 0);
    out.scene.size = 10.0;
    // 401 samples at t = k/400 for k = 0 … 400, both ends included.
    const int samples = kCurveSpans * kSamplesPerSpan;
    std::vector<RKMMathPoint> coarse(static_cast<size_t>(samples) + 1);
    for (int k = 0; k <= samples; ++k)
      out.curve.Evaluate(static_cast<double>(k) / samples, coarse[static_cast<size_t>(k)]);
    for (int i = 0; i < kPoints; ++i)
    {
      RKMMathPoint p;
      out.curve.Evaluate(Uniform(g, 0, 1), p);
      // A random point on the curve, shifted by up to 0.4 along each axis.
      const RKMMathPoint q = p + RKMMathVector(Uniform(g, -0.4, 0.4), Uniform(g, -0.4, 0.4), Uniform(g, -0.4, 0.4));
      int best = 0;
      // A full scan for the nearest sample; strict less-than keeps the lowest k on ties. The start
      // is best/400, so sample 200 gives t = 0.5.
      for (int k = 1; k <= samples; ++k)
        if (q.SquareDistanceTo(coarse[static_cast<size_t>(k)]) < q.SquareDistanceTo(coarse[static_cast<size_t>(best)]))
          best = k;
      out.scene.q.push_back(q);
      out.scene.u.push_back(static_cast<double>(best) / samples);
    }
    return out;
  }();
  return c;
}

/// A height field about 10 across over knots 0 … 20 each way.
struct SurfaceCase
{
  // Control points row by row, with i changing fastest. One knot vector serves both directions.
  std::vector<double> points, knots;
  RKMPolyMathCubicBSplineSurface surface;
  Scene scene;
};

const SurfaceCase &Surface()
{
  static const SurfaceCase c = []
  {
    SurfaceCase out;
    std::mt19937_64 g(7411);
    // 23 × 23 control points over x and y in [0, 10], with a sine–cosine height plus noise.
    const int n = kSurfaceSpans + 3;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        out.points.insert(out.points.end(), {10.0 * i / (n - 1), 10.0 * j / (n - 1),
                                             std::sin(0.9 * i) * std::cos(0.7 * j) + Uniform(g, -0.3, 0.3)});
    // The knots are 0, 1, … 20, so both parameters range over [0, 20], not [0, 1].
    out.knots = UniformKnots(kSurfaceSpans, kSurfaceSpans);
    out.surface = RKMPolyMathCubicBSplineSurface(n, n, out.points.data(), out.knots.data(), out.knots.data(), 0);
    out.scene.size = 10.0;
    // 80 samples per direction at parameters i/4 and j/4, 81 × 81 = 6561 in all, stored row by
    // row.
    const int samples = kSurfaceSpans * kSamplesPerSpan;
    std::vector<RKMMathPoint> coarse(static_cast<size_t>((samples + 1) * (samples + 1)));
    for (int j = 0; j <= samples; ++j)
      for (int i = 0; i <= samples; ++i)
        out.surface.Evaluate(static_cast<double>(i) / kSamplesPerSpan, static_cast<double>(j) / kSamplesPerSpan,
                             coarse[static_cast<size_t>(j * (samples + 1) + i)]);
    for (int k = 0; k < kPoints; ++k)
    {
      RKMMathPoint p;
      RKMMathVector normal;
      out.surface.Evaluate(Uniform(g, 0, kSurfaceSpans), Uniform(g, 0, kSurfaceSpans), p, normal);
      // Offset along the returned normal by up to 0.3 either side, plus a jitter of up to 0.05 on
      // each axis.
      const RKMMathPoint q = p + normal * Uniform(g, -0.3, 0.3) +
                             RKMMathVector(Uniform(g, -0.05, 0.05), Uniform(g, -0.05, 0.05), Uniform(g, -0.05, 0.05));
      size_t best = 0;
      for (size_t s = 1; s < coarse.size(); ++s)
        if (q.SquareDistanceTo(coarse[s]) < q.SquareDistanceTo(coarse[best]))
          best = s;
      out.scene.q.push_back(q);
      // The sample index splits back into column and row: best 165 gives 165 % 81 = 3, so u =
      // 0.75, and 165 / 81 = 2, so v = 0.5.
      out.scene.u.push_back(static_cast<double>(best % static_cast<size_t>(samples + 1)) / kSamplesPerSpan);
      out.scene.v.push_back(static_cast<double>(best / static_cast<size_t>(samples + 1)) / kSamplesPerSpan);
    }
    return out;
  }();
  return c;
}

/// Shares of answers found and of answers farther than the reference by more than tol·size.
void Report(benchmark::State &state, const Scene &scene, const std::vector<RKMMathPoint> &feet,
            const std::vector<char> &found, double tol)
{
  // ok counts every found answer. misses and compared count only points whose reference is zero or
  // more.
  long ok = 0, misses = 0, compared = 0;
  for (size_t i = 0; i < feet.size(); ++i)
  {
    ok += found[i];
    if (scene.reference.empty() || scene.reference[i] < 0)
      continue;
    ++compared;
    // The comparison adds 1 for each miss. With size 10 the margins are 1e-8 for the curve and
    // 1e-5 for the surface.
    misses += scene.q[i].DistanceTo(feet[i]) > scene.reference[i] + tol * scene.size;
  }
  // The shares come from the feet and flags of the last timed iteration.
  state.counters["found"] = static_cast<double>(ok) / static_cast<double>(feet.size());
  // Without any reference, no "farther" counter is set at all.
  if (compared > 0)
    state.counters["farther"] = static_cast<double>(misses) / static_cast<double>(compared);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(feet.size()));
}

#ifdef RKM_BENCH_WITH_OCCT
Handle(Geom_BSplineCurve) OcctCurve(const CurveCase &c)
{
  // OCCT arrays count from 1, so pole i + 1 takes the triple starting at 3i.
  TColgp_Array1OfPnt poles(1, static_cast<int>(c.points.size() / 3));
  for (int i = 0; i < poles.Length(); ++i)
    poles.SetValue(i + 1, gp_Pnt(c.points[3 * i], c.points[3 * i + 1], c.points[3 * i + 2]));
  const int count = static_cast<int>(c.knots.size());
  TColStd_Array1OfReal k(1, count);
  TColStd_Array1OfInteger m(1, count);
  for (int i = 0; i < count; ++i)
    k.SetValue(i + 1, c.knots[static_cast<size_t>(i)]), m.SetValue(i + 1, i == 0 || i == count - 1 ? 4 : 1);
  return new Geom_BSplineCurve(poles, k, m, 3);
}

Handle(Geom_BSplineSurface) OcctSurface(const SurfaceCase &c)
{
  // 21 knots give 23 poles per direction, matching the surface's n.
  const int n = static_cast<int>(c.knots.size()) + 2;
  TColgp_Array2OfPnt poles(1, n, 1, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
    {
      const double *p = &c.points[static_cast<size_t>(3 * (j * n + i))];
      // Pole (i + 1, j + 1): the first index follows i, the u direction, as in the flat layout j·n
      // + i.
      poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
    }
  const int count = static_cast<int>(c.knots.size());
  TColStd_Array1OfReal k(1, count);
  TColStd_Array1OfInteger m(1, count);
  for (int i = 0; i < count; ++i)
    k.SetValue(i + 1, c.knots[static_cast<size_t>(i)]), m.SetValue(i + 1, i == 0 || i == count - 1 ? 4 : 1);
  return new Geom_BSplineSurface(poles, k, k, m, m, 3, 3);
}

/// The reference nearest distances, once.
const Scene &CurveScene()
{
  static const Scene s = []
  {
    // A copy of the curve scene, with one reference distance added per point in the same order.
    Scene out = Curve().scene;
    const Handle(Geom_BSplineCurve) curve = OcctCurve(Curve());
    GeomAPI_ProjectPointOnCurve all;
    // Over the whole range [0, 1], so the reference considers every extremum on the curve.
    all.Init(curve, 0.0, 1.0);
    for (const RKMMathPoint &q : out.q)
    {
      all.Perform(gp_Pnt(q.x, q.y, q.z));
      // LowerDistance is the least over all extrema found; −1 marks a point with none, which
      // Report skips.
      out.reference.push_back(all.NbPoints() > 0 ? all.LowerDistance() : -1.0);
    }
    return out;
  }();
  return s;
}

const Scene &SurfaceScene()
{
  static const Scene s = []
  {
    Scene out = Surface().scene;
    const Handle(Geom_BSplineSurface) surface = OcctSurface(Surface());
    GeomAPI_ProjectPointOnSurf all;
    // The same [0, 20] range in both parameters as the knots.
    all.Init(surface, 0.0, kSurfaceSpans, 0.0, kSurfaceSpans);
    for (const RKMMathPoint &q : out.q)
    {
      all.Perform(gp_Pnt(q.x, q.y, q.z));
      out.reference.push_back(all.NbPoints() > 0 ? all.LowerDistance() : -1.0);
    }
    return out;
  }();
  return s;
}
#else
// Without OCCT the scenes carry no reference, and Report gives only the found share.
const Scene &CurveScene() { return Curve().scene; }
const Scene &SurfaceScene() { return Surface().scene; }
#endif

void BM_ProjectCurve_RKM(benchmark::State &state)
{
  const Scene &scene = CurveScene();
  // Built once, outside the timing, as are the scenes and their references.
  const RKMPolyMathCurveProjectOper oper(Curve().curve);
  std::vector<RKMMathPoint> feet(scene.q.size());
  std::vector<char> found(scene.q.size());
  for (auto _ : state)
    for (size_t i = 0; i < scene.q.size(); ++i)
    {
      // A fresh copy of the start, so every iteration begins from the scene's value whatever
      // Project leaves in t.
      double t = scene.u[i];
      // Only S_OK counts as found; feet[i] holds whatever Project wrote.
      found[i] = oper.Project(scene.q[i], feet[i], t) == S_OK;
    }
  Report(state, scene, feet, found, 1e-9);
}

void BM_ProjectSurface_RKM(benchmark::State &state)
{
  const Scene &scene = SurfaceScene();
  const RKMPolyMathQuadSurfaceProjectOper oper(Surface().surface);
  std::vector<RKMMathPoint> feet(scene.q.size());
  std::vector<char> found(scene.q.size());
  for (auto _ : state)
    for (size_t i = 0; i < scene.q.size(); ++i)
    {
      // Both starts are copied for the same reason as the curve's.
      double u = scene.u[i], v = scene.v[i];
      found[i] = oper.Project(scene.q[i], feet[i], u, v) == S_OK;
    }
  Report(state, scene, feet, found, 1e-6);
}

#ifdef RKM_BENCH_WITH_OCCT
void BM_ProjectCurve_OCCT(benchmark::State &state)
{
  const Scene &scene = CurveScene();
  // The adaptor is built once. A search object is made for each point inside the timing, from
  // start u with tolerance 1e-9.
  const GeomAdaptor_Curve adaptor(OcctCurve(Curve()));
  std::vector<RKMMathPoint> feet(scene.q.size());
  std::vector<char> found(scene.q.size());
  for (auto _ : state)
    for (size_t i = 0; i < scene.q.size(); ++i)
    {
      const RKMMathPoint &q = scene.q[i];
      const Extrema_LocateExtPC search(gp_Pnt(q.x, q.y, q.z), adaptor, scene.u[i], 1e-9);
      found[i] = search.IsDone();
      // When the search fails, the foot is the curve's point at the start, so Report still
      // measures a distance for it.
      const gp_Pnt p = found[i] ? search.Point().Value() : adaptor.Value(scene.u[i]);
      feet[i] = RKMMathPoint(p.X(), p.Y(), p.Z());
    }
  Report(state, scene, feet, found, 1e-9);
}

void BM_ProjectSurface_OCCT(benchmark::State &state)
{
  const Scene &scene = SurfaceScene();
  const GeomAdaptor_Surface adaptor(OcctSurface(Surface()));
  // One search object over the adaptor, reused by Perform for every point.
  Extrema_GenLocateExtPS search(adaptor);
  std::vector<RKMMathPoint> feet(scene.q.size());
  std::vector<char> found(scene.q.size());
  for (auto _ : state)
    for (size_t i = 0; i < scene.q.size(); ++i)
    {
      const RKMMathPoint &q = scene.q[i];
      search.Perform(gp_Pnt(q.x, q.y, q.z), scene.u[i], scene.v[i]);
      found[i] = search.IsDone();
      // The same fallback to the start's point as for the curve.
      const gp_Pnt p = found[i] ? search.Point().Value() : adaptor.Value(scene.u[i], scene.v[i]);
      feet[i] = RKMMathPoint(p.X(), p.Y(), p.Z());
    }
  Report(state, scene, feet, found, 1e-6);
}
#endif

/// PN triangles of the bunny (about 10 across): points near random faces, each started at its flat
/// triangle's barycentric foot.
void BM_ProjectPN_RKM(benchmark::State &state)
{
  rkmclash::Mesh mesh;
  std::string error;
  std::vector<std::array<double, 3>> normals;
  // The bunny and its vertex normals are read inside the benchmark but before the timed loop; if
  // either fails, the benchmark is skipped with its message.
  if (!rkmclash::ReadMesh(RKM_BENCH_BUNNY, mesh, error) || !rkmsurfaces::VertexNormals(mesh, normals, error))
  {
    state.SkipWithError(error.c_str());
    return;
  }
  auto point = [](const std::array<double, 3> &a) { return RKMMathPoint(a[0], a[1], a[2]); };
  std::vector<RKMPolyMathPNTriangleSurface> faces;
  for (const auto &t : mesh.triangles)
  {
    RKMMathPoint corners[3];
    RKMMathVector n[3];
    for (int k = 0; k < 3; ++k)
    {
      corners[k] = point(mesh.vertices[static_cast<size_t>(t[static_cast<size_t>(k)])]);
      const auto &m = normals[static_cast<size_t>(t[static_cast<size_t>(k)])];
      n[k] = RKMMathVector(m[0], m[1], m[2]);
    }
    // One PN triangle per mesh triangle, from its corners and their vertex normals.
    faces.emplace_back(corners, n);
  }
  std::mt19937_64 g(7412);
  std::vector<size_t> face;
  std::vector<RKMMathPoint> q;
  std::vector<double> a0, b0;
  for (int i = 0; i < kPoints; ++i)
  {
    const size_t f = static_cast<size_t>(g() % faces.size());
    double a = Uniform(g, 0, 1), b = Uniform(g, 0, 1);
    // Folding (a, b) across a + b = 1 keeps it in the triangle and uniform over it: (0.7, 0.6)
    // becomes (0.3, 0.4).
    if (a + b > 1)
      a = 1 - a, b = 1 - b;
    RKMMathPoint p, p1, p2, p3;
    RKMMathVector n;
    // Barycentric weights a, b and 1 − a − b. The point is then moved along the returned normal by
    // up to 0.1 either side.
    faces[f].Evaluate(a, b, 1 - a - b, p, n, 0);
    q.push_back(p + n * Uniform(g, -0.1, 0.1));
    // The flat triangle's barycentric foot: c·P1 + a·P2 + b·P3.
    faces[f].GetPoint(1, p1), faces[f].GetPoint(2, p2), faces[f].GetPoint(3, p3);
    const RKMMathVector e1 = p2 - p1, e2 = p3 - p1, d = q.back() - p1;
    // a and b solve the Gram system g11·a + g12·b = d·e1 and g12·a + g22·b = d·e2 by Cramer's
    // rule. With e1 = (1, 0, 0), e2 = (0, 1, 0) and d = (0.2, 0.3, 0.5), a = 0.2 and b = 0.3. A
    // degenerate triangle (det ≤ 0) starts at the centroid.
    const double g11 = e1 * e1, g12 = e1 * e2, g22 = e2 * e2, det = g11 * g22 - g12 * g12;
    a0.push_back(det > 0 ? (g22 * (d * e1) - g12 * (d * e2)) / det : 1.0 / 3);
    b0.push_back(det > 0 ? (g11 * (d * e2) - g12 * (d * e1)) / det : 1.0 / 3);
    face.push_back(f);
  }
  long ok = 0;
  for (auto _ : state)
  {
    // Reset so the share reports one iteration's answers.
    ok = 0;
    for (size_t i = 0; i < q.size(); ++i)
    {
      double a = a0[i], b = b0[i], c = 0;
      RKMMathPoint p;
      // The project operator is built for each point inside the timing, so its construction is
      // measured with the search; c starts at 0.
      ok += RKMPolyMathTriangleSurfaceProjectOper(faces[face[i]]).Project(q[i], p, a, b, c) == S_OK;
    }
  }
  state.counters["found"] = static_cast<double>(ok) / static_cast<double>(q.size());
  state.SetItemsProcessed(state.iterations() * static_cast<long>(q.size()));
}
} // namespace

// The OCCT peers are registered only when built with OCCT.
BENCHMARK(BM_ProjectCurve_RKM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSurface_RKM)->Unit(benchmark::kMillisecond);
#ifdef RKM_BENCH_WITH_OCCT
BENCHMARK(BM_ProjectCurve_OCCT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSurface_OCCT)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_ProjectPN_RKM)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
