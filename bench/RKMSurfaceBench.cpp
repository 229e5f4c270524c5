// Point and both partial derivatives of a sphere, a cone and a torus at 10^6 random (u, v), ours
// called through the quad surface base class, against OpenCASCADE's bare ElSLib functions and
// GeomAdaptor_Surface::D1 on the same surfaces, in the same frame, in the same run. Ours takes arc
// lengths and OpenCASCADE angles: each input set is converted before anything is timed, and every
// result is compared first. Prints ns per evaluation and each peer's time over ours.

#include "RKMMathConstants.h"
#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMPolyMathConeSurface.h"
#include "RKMPolyMathQuadSurface.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathTorusSurface.h"

#include <benchmark/benchmark.h>

#include <ElSLib.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Standard_Version.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kEvaluations = 1000000;
constexpr unsigned kSeed = 20261208;

enum class Kind
{
  Sphere,
  Cone,
  Torus
};

const char *Name(Kind k) { return k == Kind::Sphere ? "sphere" : (k == Kind::Cone ? "cone" : "torus"); }

// One frame for the three surfaces: a turned right-handed frame away from the origin, its axes unit
// and orthogonal to rounding, so that OpenCASCADE's re-normalisation leaves them as they are.
struct Frame
{
  RKMMathPoint origin{1.25, -0.5, 2.0};
  RKMMathVector u, v, w;

  Frame()
  {
    const double a = 0.7, b = -0.4, c = 1.9;
    const RKMMathVector x(std::cos(a), std::sin(a), 0.0);
    const RKMMathVector y(-std::sin(a), std::cos(a), 0.0);
    const RKMMathVector z(0.0, 0.0, 1.0);
    // Turn about x by b, then about the new z by c.
    const RKMMathVector y1 = y * std::cos(b) + z * std::sin(b);
    u = x * std::cos(c) + y1 * std::sin(c);
    v = y1 * std::cos(c) - x * std::sin(c);
    w = u ^ v;
  }

  gp_Ax3 Occ() const
  {
    return gp_Ax3(gp_Pnt(origin.x, origin.y, origin.z), gp_Dir(w.x, w.y, w.z), gp_Dir(u.x, u.y, u.z));
  }
};

// The surfaces' sizes: sphere radius, cone half angle and height of the base above the apex, torus
// radii.
constexpr double kSphereRadius = 1.7;
constexpr double kConeAngle = 0.45, kConeHeight = 2.5;
constexpr double kTorusMajor = 3.0, kTorusMinor = 0.8;

struct Surface
{
  Kind kind;
  std::unique_ptr<RKMPolyMathQuadSurface> owned;
  const RKMPolyMathQuadSurface *ours = nullptr;
  gp_Ax3 frame;
  double radius = 0.0, minor = 0.0, angle = 0.0; // OpenCASCADE's parameters
  Handle(Geom_Surface) geom;
  std::unique_ptr<GeomAdaptor_Surface> adaptor;
  // Ours per radian = ours times these; OpenCASCADE's angle = our arc length over them.
  double scaleU = 1.0, scaleV = 1.0;
  std::vector<double> uv, angles; // pairs: ours, OpenCASCADE's
  double size = 0.0;
};

std::unique_ptr<Surface> MakeSurface(Kind kind, const Frame &f)
{
  auto s = std::make_unique<Surface>();
  s->kind = kind;
  s->frame = f.Occ();
  double uLow = 0.0, uHigh = 0.0, vLow = 0.0, vHigh = 0.0;
  if (kind == Kind::Sphere)
  {
    auto sphere = std::make_unique<RKMPolyMathSphereSurface>(f.origin, kSphereRadius);
    sphere->SetBaseAxis(f.u, f.v, f.w);
    s->owned = std::move(sphere);
    s->radius = kSphereRadius;
    s->geom = new Geom_SphericalSurface(s->frame, kSphereRadius);
    s->scaleU = s->scaleV = kSphereRadius;
    uHigh = 2.0 * RKMPI * kSphereRadius;
    vLow = -0.5 * RKMPI * kSphereRadius;
    vHigh = 0.5 * RKMPI * kSphereRadius;
  }
  else if (kind == Kind::Cone)
  {
    // The base circle through the frame's origin, its radius the reference radius, so that u is the
    // arc length along it; v runs from the apex to twice the base radius.
    const double base = std::tan(kConeAngle) * kConeHeight;
    auto cone = std::make_unique<RKMPolyMathConeSurface>(f.origin - f.w * kConeHeight, f.w, kConeAngle);
    cone->SetBaseAxis(f.origin, f.u, f.v);
    cone->SetRefRadius(base);
    s->owned = std::move(cone);
    s->radius = base;
    s->angle = kConeAngle;
    s->geom = new Geom_ConicalSurface(s->frame, kConeAngle, base);
    s->scaleU = base;
    uHigh = 2.0 * RKMPI * base;
    vLow = -kConeHeight / std::cos(kConeAngle);
    vHigh = kConeHeight / std::cos(kConeAngle);
  }
  else
  {
    auto torus = std::make_unique<RKMPolyMathTorusSurface>(f.origin, f.w, kTorusMajor, kTorusMinor);
    torus->SetBaseAxis(f.u, f.v);
    s->owned = std::move(torus);
    s->radius = kTorusMajor;
    s->minor = kTorusMinor;
    s->geom = new Geom_ToroidalSurface(s->frame, kTorusMajor, kTorusMinor);
    s->scaleU = kTorusMajor;
    s->scaleV = kTorusMinor;
    uHigh = 2.0 * RKMPI * kTorusMajor;
    vHigh = 2.0 * RKMPI * kTorusMinor;
  }
  s->ours = s->owned.get();
  s->adaptor = std::make_unique<GeomAdaptor_Surface>(s->geom);

  std::mt19937_64 rng(kSeed + static_cast<unsigned>(kind));
  std::uniform_real_distribution<double> du(uLow, uHigh), dv(vLow, vHigh);
  s->uv.resize(2 * kEvaluations);
  s->angles.resize(2 * kEvaluations);
  for (int i = 0; i < kEvaluations; ++i)
  {
    const double u = du(rng), v = dv(rng);
    s->uv[2 * i] = u;
    s->uv[2 * i + 1] = v;
    s->angles[2 * i] = u / s->scaleU;
    s->angles[2 * i + 1] = v / s->scaleV;
  }
  return s;
}

// The bare function of each kind.
inline void ElSLibD1(const Surface &s, double U, double V, gp_Pnt &P, gp_Vec &Du, gp_Vec &Dv)
{
  if (s.kind == Kind::Sphere)
    ElSLib::SphereD1(U, V, s.frame, s.radius, P, Du, Dv);
  else if (s.kind == Kind::Cone)
    ElSLib::ConeD1(U, V, s.frame, s.radius, s.angle, P, Du, Dv);
  else
    ElSLib::TorusD1(U, V, s.frame, s.radius, s.minor, P, Du, Dv);
}

std::vector<std::unique_ptr<Surface>> &Surfaces()
{
  static std::vector<std::unique_ptr<Surface>> surfaces;
  return surfaces;
}

struct Result
{
  double p[3], du[3], dv[3];
};

Result Ours(const Surface &s, int i)
{
  Result r;
  RKMMathPoint p;
  s.ours->Evaluate(s.uv[2 * i], s.uv[2 * i + 1], p);
  s.ours->EvaluatePartialDerivatives(s.uv[2 * i], s.uv[2 * i + 1], r.du, r.dv);
  r.p[0] = p.x;
  r.p[1] = p.y;
  r.p[2] = p.z;
  return r;
}

// The largest difference of the point and of the partials (ours scaled to per radian), in the
// surface's size.
double Difference(const Surface &s, const Result &ours, const gp_Pnt &P, const gp_Vec &Du, const gp_Vec &Dv)
{
  double worst = 0.0;
  for (int k = 0; k < 3; ++k)
  {
    worst = std::fmax(worst, std::fabs(ours.p[k] - P.Coord(k + 1)));
    worst = std::fmax(worst, std::fabs(ours.du[k] * s.scaleU - Du.Coord(k + 1)));
    worst = std::fmax(worst, std::fabs(ours.dv[k] * s.scaleV - Dv.Coord(k + 1)));
  }
  return worst / s.size;
}

void PrintExample(const Surface &s, const char *peer, int i, const Result &ours, const gp_Pnt &P, const gp_Vec &Du,
                  const gp_Vec &Dv)
{
  std::printf("  %s, input %d: (u, v) = (%.17g, %.17g), angles (%.17g, %.17g)\n", Name(s.kind), i, s.uv[2 * i],
              s.uv[2 * i + 1], s.angles[2 * i], s.angles[2 * i + 1]);
  std::printf("    ours point (%.17g, %.17g, %.17g), du*%g (%.17g, %.17g, %.17g), dv*%g (%.17g, %.17g, %.17g)\n",
              ours.p[0], ours.p[1], ours.p[2], s.scaleU, ours.du[0] * s.scaleU, ours.du[1] * s.scaleU,
              ours.du[2] * s.scaleU, s.scaleV, ours.dv[0] * s.scaleV, ours.dv[1] * s.scaleV, ours.dv[2] * s.scaleV);
  std::printf("    %s point (%.17g, %.17g, %.17g), D1U (%.17g, %.17g, %.17g), D1V (%.17g, %.17g, %.17g)\n", peer,
              P.X(), P.Y(), P.Z(), Du.X(), Du.Y(), Du.Z(), Dv.X(), Dv.Y(), Dv.Z());
}

// Every input through ours and both peers; the number of (input, peer) where the peer is off by
// more than 1e-12 of the size: the distance of the frame's origin from 0 plus that of the farthest
// point from the frame's origin.
long Check(Surface &s)
{
  const gp_Pnt &o = s.frame.Location();
  double extent = 0.0;
  for (int i = 0; i < kEvaluations; ++i)
  {
    const Result r = Ours(s, i);
    extent = std::fmax(extent, std::hypot(r.p[0] - o.X(), r.p[1] - o.Y(), r.p[2] - o.Z()));
  }
  s.size = std::hypot(o.X(), o.Y(), o.Z()) + extent;

  const char *const names[2] = {"ElSLib", "GeomAdaptor"};
  long off[2] = {0, 0};
  double worst[2] = {0.0, 0.0};
  for (int i = 0; i < kEvaluations; ++i)
  {
    const Result ours = Ours(s, i);
    const double U = s.angles[2 * i], V = s.angles[2 * i + 1];
    for (int peer = 0; peer < 2; ++peer)
    {
      gp_Pnt P;
      gp_Vec Du, Dv;
      if (peer == 0)
        ElSLibD1(s, U, V, P, Du, Dv);
      else
        s.adaptor->D1(U, V, P, Du, Dv);
      const double d = Difference(s, ours, P, Du, Dv);
      worst[peer] = std::fmax(worst[peer], d);
      if (!(d <= 1e-12) && off[peer]++ == 0)
        PrintExample(s, names[peer], i, ours, P, Du, Dv);
    }
  }
  for (int peer = 0; peer < 2; ++peer)
    if (off[peer] > 0)
      std::printf("  %s: %ld of %d inputs off %s by more than 1e-12 of the size\n", Name(s.kind), off[peer],
                  kEvaluations, names[peer]);
  std::printf("%s: size %.4g, largest difference from ElSLib %.1e, from GeomAdaptor %.1e of the size\n", Name(s.kind),
              s.size, worst[0], worst[1]);
  return off[0] + off[1];
}

const char *const kMethods[] = {"ours", "GeomAdaptor", "ElSLib"};

std::string BenchName(const Surface &s, int method) { return std::string("D1/") + Name(s.kind) + "/" + kMethods[method]; }

// One iteration walks the whole set; the reporter divides by its size.
void Run(benchmark::State &state, const Surface &s, int method)
{
  const double *uv = s.uv.data(), *angles = s.angles.data();
  const RKMPolyMathQuadSurface *ours = s.ours;
  const GeomAdaptor_Surface &adaptor = *s.adaptor;
  for (auto _ : state)
  {
    if (method == 0)
      for (int i = 0; i < kEvaluations; ++i)
      {
        RKMMathPoint p;
        double du[3], dv[3];
        ours->Evaluate(uv[2 * i], uv[2 * i + 1], p);
        ours->EvaluatePartialDerivatives(uv[2 * i], uv[2 * i + 1], du, dv);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(du);
        benchmark::DoNotOptimize(dv);
      }
    else if (method == 1)
      for (int i = 0; i < kEvaluations; ++i)
      {
        gp_Pnt P;
        gp_Vec Du, Dv;
        adaptor.D1(angles[2 * i], angles[2 * i + 1], P, Du, Dv);
        benchmark::DoNotOptimize(P);
        benchmark::DoNotOptimize(Du);
        benchmark::DoNotOptimize(Dv);
      }
    else
      for (int i = 0; i < kEvaluations; ++i)
      {
        gp_Pnt P;
        gp_Vec Du, Dv;
        ElSLibD1(s, angles[2 * i], angles[2 * i + 1], P, Du, Dv);
        benchmark::DoNotOptimize(P);
        benchmark::DoNotOptimize(Du);
        benchmark::DoNotOptimize(Dv);
      }
  }
  state.SetItemsProcessed(state.iterations() * kEvaluations);
}

// Collects ns per evaluation and prints, per surface, each peer's time over ours.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run> &runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Iteration)
        m_ns[r.benchmark_name()] = r.GetAdjustedRealTime() / kEvaluations;
  }
  void Finalize() override
  {
    ConsoleReporter::Finalize();
    std::printf("\nns per evaluation (point and both partials), and peer time / our time (above 1: ours faster)\n");
    std::printf("%-8s %9s %12s %9s %17s %12s\n", "surface", "ours", "GeomAdaptor", "ElSLib", "GeomAdaptor/ours",
                "ElSLib/ours");
    for (const auto &s : Surfaces())
    {
      double ns[3];
      for (int m = 0; m < 3; ++m)
      {
        const auto it = m_ns.find(BenchName(*s, m));
        ns[m] = it == m_ns.end() ? std::nan("") : it->second;
      }
      if (std::isnan(ns[0]) && std::isnan(ns[1]) && std::isnan(ns[2]))
        continue;
      std::printf("%-8s %9.2f %12.2f %9.2f %17.2f %12.2f\n", Name(s->kind), ns[0], ns[1], ns[2], ns[1] / ns[0],
                  ns[2] / ns[0]);
    }
  }

private:
  std::map<std::string, double> m_ns;
};
} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  std::printf("%d random (u, v) per surface, seed %u, OpenCASCADE %s\n", kEvaluations, kSeed, OCC_VERSION_COMPLETE);
  const Frame frame;
  long wrong = 0;
  for (Kind k : {Kind::Sphere, Kind::Cone, Kind::Torus})
  {
    Surfaces().push_back(MakeSurface(k, frame));
    wrong += Check(*Surfaces().back());
  }
  if (wrong > 0)
  {
    std::fprintf(stderr, "ours disagrees with OpenCASCADE on %ld evaluations; nothing timed\n", wrong);
    return 1;
  }
  for (const auto &s : Surfaces())
    for (int m = 0; m < 3; ++m)
      benchmark::RegisterBenchmark(BenchName(*s, m).c_str(), [&in = *s, m](benchmark::State &st) { Run(st, in, m); });

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
