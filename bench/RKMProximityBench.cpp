// The proximity query on real meshes: the minimum distance of two meshes that do not touch, ours (the
// clash pipeline's minimum walk) against FCL's distance (OBBRSS and RSS hierarchies), and every triangle
// pair within d, ours (the pipeline's walk within the clearance) against CGAL's AABB tree with its
// triangle distance. Each method runs in a child process so that its peak memory is its own; the
// parent compares the answers.
//
// usage: rkm_bench_proximity [mesh folder] [scene...]   (folder filled by bench/get_meshes.sh)
// A scene is a mesh file of the folder or "assembly", as in rkm_bench_clash. For the minimum, a mesh's
// copy is moved along its box diagonal until the two no longer touch, then by 0.1% of the diagonal
// more; of the assembly, every pair of meshes that do not touch is measured on its own.

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "RKMClash.h"
#include "RKMClashBenchScenes.h"
#include "RKMProximityBenchPeers.h"

namespace
{
using namespace rkmclash;
using rkmbench::ChildReader;
using rkmbench::ChildRun;
using rkmbench::ChildWriter;
using rkmbench::RunInChild;
using rkmbench::Scene;

// Offsets of a mesh's copy along its box diagonal, in fractions of the diagonal: at kCrossing (the
// clash benchmark's) the copy crosses the mesh; the minimum is measured kSeparation past the first
// offset found apart, which the bisection brackets to within kBisectionWidth, well below that step.
constexpr double kCrossing = 0.01, kSeparation = 0.001, kBisectionWidth = 1e-7;
// The within distances, fractions of the diagonal.
constexpr double kWithin[2] = {0.001, 0.01};
// Ours may exceed FCL's minimum by this much of the diagonal; more would be a minimum missed.
constexpr double kMinimumSlack = 1e-9;
// A minimum query takes a millisecond or less: each method runs it this many times in its child and
// the least time counts.
constexpr int kMinimumRuns = 5;
// Triangle pairs whose distance lies within this relative band of d may be found by one method and
// not the other: rounding decides them.
constexpr double kBand = 1e-9;
// Differences outside the band measured in CGAL's exact kernel to tell which method is right.
constexpr size_t kMostRefereed = 1000;
// Pairs within d stored of each two meshes, by each method: up to this many, the methods are compared
// pair for pair; beyond, by their counts.
constexpr long kMostStored = 40000000;
// A larger d is skipped when the pairs found at the smaller one, scaled by the square of their ratio
// (near surfaces: the pairs grow with the area within d of each triangle), foretell more than this
// many: on the buildings' copy at 1%, about 10^9 pairs, ours had not finished after 20 minutes.
constexpr double kMostExpected = 2e8;

// The least box diagonal of the scene's meshes, in their own coordinates: for a mesh against its copy,
// the mesh's.
double Diagonal(const Scene &s)
{
  double least = HUGE_VAL, lo[3], hi[3];
  for (const PlacedMesh &m : s.meshes)
    least = std::min(least, rkmbench::BoxDiagonal(m.mesh.vertices, lo, hi));
  return least;
}

// The distance between the placed boxes of two meshes.
double BoxGap(const BenchSoup &a, const BenchSoup &b)
{
  double alo[3], ahi[3], blo[3], bhi[3];
  rkmbench::BoxDiagonal(a.vertices, alo, ahi);
  rkmbench::BoxDiagonal(b.vertices, blo, bhi);
  double s = 0.0;
  for (int k = 0; k < 3; ++k)
  {
    const double g = std::max({0.0, blo[k] - ahi[k], alo[k] - bhi[k]});
    s += g * g;
  }
  return std::sqrt(s);
}

[[noreturn]] void Fail(const std::string &error)
{
  std::fprintf(stderr, "%s\n", error.c_str());
  _exit(1);
}

// The pairs of meshes whose triangles meet, by the exact clash query on one thread.
std::vector<std::pair<int, int>> Touching(const std::vector<PlacedMesh> &meshes)
{
  ClashOptions options;
  options.threads = 1;
  ClashReport report;
  std::string error;
  if (!FindClashes(meshes, options, report, error))
    Fail(error);
  std::vector<std::pair<int, int>> out;
  for (const ObjectPairReport &p : report.pairs)
    if (p.crossing + p.touching + p.coplanar > 0)
      out.push_back({p.object[0], p.object[1]});
  return out;
}

// The offset (fraction of the box diagonal along it) from which a mesh's turned copy no longer touches
// it, by bisection between one that touches and one that does not.
double SeparatingFraction(const Mesh &m)
{
  auto touches = [&](double fraction) {
    std::vector<double> place;
    const std::vector<PlacedMesh> meshes = {
        {m, RKMMathTransformation()},
        {m, rkmbench::NearCopy(m, rkmbench::kCopyTurn[0], rkmbench::kCopyTurn[1], rkmbench::kCopyTurn[2], fraction,
                               place)}};
    return !Touching(meshes).empty();
  };
  double lo = kCrossing, hi = 2 * kCrossing;
  if (!touches(lo))
    Fail("the copy at the clash benchmark's offset does not touch");
  while (touches(hi))
  {
    lo = hi;
    hi *= 2;
    if (hi > 4.0)
      Fail("the copy touches at every offset tried");
  }
  while (hi - lo > kBisectionWidth)
  {
    const double mid = (lo + hi) / 2;
    (touches(mid) ? lo : hi) = mid;
  }
  return hi;
}

// What the pipeline reports, with its times: build is placing and scaling the coordinates and the
// hierarchies; query the phase measured (finding the near meshes, then the minimum walks or the walks
// within d); pipeline the whole run, the clash walk and the other proximity walk included.
struct OursTimes
{
  double build = 0.0, query = 0.0, pipeline = 0.0;
};

ClashReport RunPipeline(const Scene &s, double clearance, long maxPairs)
{
  ClashOptions options;
  options.threads = 1;
  options.proximity = true;
  options.clearance = clearance;
  options.maxPairs = maxPairs;
  ClashReport report;
  std::string error;
  if (!FindClashes(s.meshes, options, report, error))
    Fail(error);
  return report;
}

double PipelineSeconds(const ClashReport &r)
{
  return r.prepareSeconds + r.buildSeconds + r.walkSeconds + r.nearMeshesSeconds + r.withinSeconds +
         r.minimumSeconds;
}

// The minimum of meshes 0 and 1, with the clearance the least that brings their boxes within reach:
// the pipeline then measures this pair, and its walk within the clearance has the least to do. The
// build and the whole pipeline are the first run's (as the peers' build, the only one), the query the
// least of all runs.
void OursMinimum(const Scene &s, ChildWriter &out)
{
  const double clearance = BoxGap(s.soups[0], s.soups[1]) * (1 + 1e-6);
  OursTimes t;
  MeshMinimum m;
  for (int run = 0; run < kMinimumRuns; ++run)
  {
    const ClashReport report = RunPipeline(s, clearance, 0);
    if (report.proximity.size() != 1 || report.proximity[0].minimum.triangle[0] < 0)
      Fail("the pipeline did not measure the pair");
    const double query = report.nearMeshesSeconds + report.minimumSeconds;
    if (run == 0)
    {
      t = {report.prepareSeconds + report.buildSeconds, query, PipelineSeconds(report)};
      m = report.proximity[0].minimum;
    }
    else if (report.proximity[0].minimum.distance != m.distance)
      Fail("the minimum differs between runs");
    t.query = std::min(t.query, query);
  }
  out.Put(t);
  out.Put(m.touching ? 0.0 : m.distance);
  out.Put(m.touching);
}

// Every pair within d, the first kMostStored of each two meshes stored; sent in pieces when all are
// stored, so that the child does not hold a second copy of them.
void OursWithin(const Scene &s, double d, ChildWriter &out)
{
  const ClashReport report = RunPipeline(s, d, kMostStored);
  OursTimes t;
  t.build = report.prepareSeconds + report.buildSeconds;
  t.query = report.nearMeshesSeconds + report.withinSeconds;
  t.pipeline = PipelineSeconds(report);
  long within = 0, stored = 0, measured = 0;
  for (const ProximityPairReport &p : report.proximity)
  {
    within += p.within;
    stored += static_cast<long>(p.pairs.size());
    measured += p.withinMeasured;
  }
  out.Put(t);
  out.Put(within);
  out.Put(measured);
  const long sent = stored == within ? stored : 0;
  out.Put(sent);
  if (sent == 0)
    return;
  std::vector<BenchNearPair> piece;
  for (const ProximityPairReport &p : report.proximity)
    for (const NearTrianglePair &n : p.pairs)
    {
      piece.push_back({p.object[0], p.object[1], n.triangle[0], n.triangle[1], n.distance * n.distance});
      if (piece.size() == 4096)
      {
        out.Put(piece.data(), sizeof(BenchNearPair) * piece.size());
        piece.clear();
      }
    }
  out.Put(piece.data(), sizeof(BenchNearPair) * piece.size());
}

struct Row
{
  std::string label;
  bool ran = false;
  OursTimes times;
  long peakKB = 0;
};

void PrintTimes(const Row &r)
{
  char pipeline[32] = "—";
  if (r.times.pipeline > 0)
    std::snprintf(pipeline, sizeof pipeline, "%.4f", r.times.pipeline);
  std::printf(" %.4f | %.4f | %.4f | %s | %.0f |", r.times.build, r.times.query, r.times.build + r.times.query,
              pipeline, static_cast<double>(r.peakKB) / 1024.0);
}

struct MinimumRows
{
  std::string scene;
  Row ours, obbrss, rss;
  double distance[3] = {-1, -1, -1};
};

bool MeasureMinimum(const Scene &s, std::vector<MinimumRows> &summary)
{
  const double diag = Diagonal(s);
  MinimumRows rows;
  rows.scene = s.name;
  {
    const ChildRun run = RunInChild([&](ChildWriter &out) { OursMinimum(s, out); });
    ChildReader in(run.bytes);
    bool touching = false;
    rows.ours = {"ours, minimum walk", run.ran, {}, run.peakKB};
    rows.ours.ran = run.ran && in.Get(rows.ours.times) && in.Get(rows.distance[0]) && in.Get(touching) && !touching;
    if (touching)
      std::fprintf(stderr, "%s: the meshes touch\n", s.name.c_str());
  }
  const bool obbrss[2] = {true, false};
  Row *peers[2] = {&rows.obbrss, &rows.rss};
  for (int k = 0; k < 2; ++k)
  {
    const ChildRun run = RunInChild([&](ChildWriter &out) {
      const BenchMinimumResult r = FclMinimum(s.soups[0], s.soups[1], obbrss[k], kMinimumRuns);
      out.Put(r);
    });
    ChildReader in(run.bytes);
    BenchMinimumResult r;
    *peers[k] = {obbrss[k] ? "FCL distance, OBBRSS" : "FCL distance, RSS", run.ran && in.Get(r), {}, run.peakKB};
    peers[k]->times = {r.buildSeconds, r.querySeconds, 0.0};
    rows.distance[k + 1] = r.distance;
  }
  bool ok = rows.ours.ran;
  const Row *all[3] = {&rows.ours, &rows.obbrss, &rows.rss};
  for (int k = 0; k < 3; ++k)
  {
    std::printf("| %s | %ld | %s |", s.name.c_str(), s.triangles, all[k]->label.c_str());
    if (!all[k]->ran)
    {
      std::printf(" failed | | | | | | |\n");
      ok = false;
      continue;
    }
    PrintTimes(*all[k]);
    std::printf(" %.9g |", rows.distance[k]);
    if (k == 0)
      std::printf(" — |\n");
    else
    {
      // Ours above FCL's by more than the slack would be a nearer pair that ours missed.
      const double over = (rows.distance[0] - rows.distance[k]) / diag;
      const bool missed = over > kMinimumSlack;
      ok = ok && !missed;
      std::printf(" %.2e%s |\n", over, missed ? " MISSED" : "");
    }
  }
  std::fflush(stdout);
  summary.push_back(rows);
  return ok;
}

struct WithinRows
{
  std::string scene;
  double fraction = 0.0;
  Row ours, cgal;
};

// The pairs of `a` that `b` lacks (both sorted), each with the distance its finder computed.
std::vector<BenchNearPair> Lacking(const std::vector<BenchNearPair> &a, const std::vector<BenchNearPair> &b)
{
  std::vector<BenchNearPair> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Skipped when `expected` is above kMostExpected. `found` is the count of ours (-1 when skipped or
// failed), `ok` false when ours was wrong on a pair or a method failed.
void MeasureWithin(const Scene &s, double fraction, double expected, std::vector<WithinRows> &summary, long &found,
                   bool &ok)
{
  found = -1;
  if (expected > kMostExpected)
  {
    std::printf("| %s | %ld | %g (%.6g) | skipped | | | | | | about %.1e expected | | |\n", s.name.c_str(), s.triangles,
                fraction, fraction * Diagonal(s), expected);
    std::fflush(stdout);
    return;
  }
  const double d = fraction * Diagonal(s);
  WithinRows rows;
  rows.scene = s.name;
  rows.fraction = fraction;
  std::vector<BenchNearPair> ours, cgal;
  long oursWithin = -1, cgalWithin = -1, measured = 0, sent = 0;
  {
    const ChildRun run = RunInChild([&](ChildWriter &out) { OursWithin(s, d, out); });
    ChildReader in(run.bytes);
    rows.ours = {"ours, walk within d", false, {}, run.peakKB};
    rows.ours.ran = run.ran && in.Get(rows.ours.times) && in.Get(oursWithin) && in.Get(measured) && in.Get(sent) &&
                    sent >= 0;
    if (rows.ours.ran)
    {
      ours.resize(static_cast<size_t>(sent));
      rows.ours.ran = in.Get(ours.data(), sizeof(BenchNearPair) * ours.size());
    }
  }
  {
    const ChildRun run = RunInChild([&](ChildWriter &out) {
      BenchNearResult r = CgalWithin(s.soups, d, kMostStored);
      out.Put(r.buildSeconds);
      out.Put(r.querySeconds);
      out.Put(r.within);
      if (r.within != static_cast<long>(r.pairs.size()))
        r.pairs.clear();
      out.PutVector(r.pairs);
    });
    ChildReader in(run.bytes);
    double times[2] = {0, 0};
    rows.cgal = {"CGAL AABB_tree + squared_distance", false, {}, run.peakKB};
    rows.cgal.ran = run.ran && in.Get(times) && in.Get(cgalWithin) && in.GetVector(cgal);
    rows.cgal.times = {times[0], times[1], 0.0};
  }
  // With every pair of both at hand, they are compared pair for pair: a difference is rounding's when
  // the finder's distance lies within the band about d; outside it, the exact distance says which method
  // is wrong. Beyond the pairs stored, only the counts can be compared.
  const bool complete = oursWithin == static_cast<long>(ours.size()) && cgalWithin == static_cast<long>(cgal.size());
  std::string differences;
  long oursWrong = 0;
  if (complete)
  {
    std::sort(ours.begin(), ours.end());
    std::sort(cgal.begin(), cgal.end());
    const std::vector<BenchNearPair> onlyOurs = Lacking(ours, cgal), onlyCgal = Lacking(cgal, ours);
    long inBand = 0, outside = 0, cgalWrong = 0, refereed = 0;
    auto judge = [&](const std::vector<BenchNearPair> &found, bool byOurs) {
      for (const BenchNearPair &p : found)
      {
        if (std::fabs(std::sqrt(p.d2) - d) <= kBand * d)
        {
          ++inBand;
          continue;
        }
        ++outside;
        if (static_cast<size_t>(refereed) >= kMostRefereed)
          continue;
        ++refereed;
        const double exact = std::sqrt(CgalExactSquareDistance(s.soups[static_cast<size_t>(p.i)], p.ti,
                                                               s.soups[static_cast<size_t>(p.j)], p.tj));
        // The pair belongs when its exact distance is within d: then the method lacking it is wrong.
        const bool belongs = exact <= d;
        if (belongs == byOurs)
          ++cgalWrong;
        else
          ++oursWrong;
        if (refereed <= 5)
          std::fprintf(stderr, "%s d=%g: %s only, meshes %d %d triangles %d %d: its distance %.17g, exact %.17g\n",
                       s.name.c_str(), d, byOurs ? "ours" : "CGAL", p.i, p.j, p.ti, p.tj, std::sqrt(p.d2), exact);
      }
    };
    judge(onlyOurs, true);
    judge(onlyCgal, false);
    char text[256];
    std::snprintf(text, sizeof text,
                  "%ld only ours, %ld only CGAL; %ld in the band, %ld outside (exact: ours wrong %ld, CGAL wrong "
                  "%ld, %ld not refereed)",
                  static_cast<long>(onlyOurs.size()), static_cast<long>(onlyCgal.size()), inBand, outside, oursWrong,
                  cgalWrong, outside - refereed);
    differences = text;
  }
  else
  {
    char text[160];
    std::snprintf(text, sizeof text, "counts only (more than %ld pairs): %s", kMostStored,
                  oursWithin == cgalWithin ? "the same" : ("differ by " + std::to_string(oursWithin - cgalWithin)).c_str());
    differences = text;
  }
  ok = rows.ours.ran && rows.cgal.ran && oursWrong == 0;
  found = rows.ours.ran ? oursWithin : -1;
  const Row *all[2] = {&rows.ours, &rows.cgal};
  const long counts[2] = {oursWithin, cgalWithin};
  for (int k = 0; k < 2; ++k)
  {
    std::printf("| %s | %ld | %g (%.6g) | %s |", s.name.c_str(), s.triangles, fraction, d, all[k]->label.c_str());
    if (!all[k]->ran)
    {
      std::printf(" failed | | | | | | | |\n");
      continue;
    }
    PrintTimes(*all[k]);
    if (k == 0)
      std::printf(" %ld | %ld | %s |\n", counts[k], measured, differences.c_str());
    else
      std::printf(" %ld | — | — |\n", counts[k]);
  }
  std::fflush(stdout);
  summary.push_back(rows);
}

double Ratio(const Row &peer, const Row &ours, bool total)
{
  const double p = total ? peer.times.build + peer.times.query : peer.times.query;
  const double o = total ? ours.times.build + ours.times.query : ours.times.query;
  return peer.ran && ours.ran && o > 0 ? p / o : NAN;
}
} // namespace

int main(int argc, char **argv)
{
  const std::string dir = argc > 1 ? argv[1] : "bench/meshes";
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i)
    names.push_back(argv[i]);
  if (names.empty())
    names = {"armadillo.off", "head.stl", "motorBike.obj", "buildings.obj", "assembly"};

  bool ok = true;
  std::vector<MinimumRows> minima;
  std::printf("Minimum distance of meshes that do not touch (distance in scene units; ours − FCL over the "
              "diagonal: above %g is a missed minimum)\n\n"
              "| scene | triangles | method | build s | query s | total s | pipeline s | peak MB | distance | "
              "ours − this / diag |\n|---|---|---|---|---|---|---|---|---|---|\n",
              kMinimumSlack);
  for (const std::string &name : names)
  {
    Scene whole;
    if (!rkmbench::MakeScene(dir, name, whole))
      return 2;
    std::vector<Scene> separated;
    if (name.rfind("assembly", 0) == 0)
    {
      std::vector<std::pair<int, int>> touching;
      const ChildRun run = RunInChild([&](ChildWriter &out) { out.PutVector(Touching(whole.meshes)); });
      ChildReader in(run.bytes);
      if (!run.ran || !in.GetVector(touching))
        return 2;
      for (int i = 0; i < static_cast<int>(whole.meshes.size()); ++i)
        for (int j = i + 1; j < static_cast<int>(whole.meshes.size()); ++j)
          if (std::find(touching.begin(), touching.end(), std::make_pair(i, j)) == touching.end())
          {
            Scene pair;
            pair.name = name + " " + std::to_string(i) + "×" + std::to_string(j) + " (" +
                        whole.meshes[static_cast<size_t>(i)].mesh.name + " × " +
                        whole.meshes[static_cast<size_t>(j)].mesh.name + ")";
            pair.meshes = {whole.meshes[static_cast<size_t>(i)], whole.meshes[static_cast<size_t>(j)]};
            rkmbench::Finish(pair);
            separated.push_back(std::move(pair));
          }
    }
    else
    {
      double fraction = 0.0;
      const ChildRun run =
          RunInChild([&](ChildWriter &out) { out.Put(SeparatingFraction(whole.meshes[0].mesh)); });
      ChildReader in(run.bytes);
      if (!run.ran || !in.Get(fraction))
        return 2;
      Scene s;
      if (!rkmbench::MakeScene(dir, name, s, fraction + kSeparation))
        return 2;
      char label[64];
      std::snprintf(label, sizeof label, " (apart at %.7f, moved %.7f)", fraction, fraction + kSeparation);
      s.name += label;
      separated.push_back(std::move(s));
    }
    whole = Scene();
    malloc_trim(0);
    for (const Scene &s : separated)
      ok = MeasureMinimum(s, minima) && ok;
    separated.clear();
    malloc_trim(0);
  }

  std::vector<WithinRows> withins;
  std::printf("\nTriangle pairs within d (d as a fraction of the diagonal, and in scene units; the copy crosses "
              "the mesh)\n\n"
              "| scene | triangles | d | method | build s | query s | total s | pipeline s | peak MB | pairs | "
              "pairs measured | differences |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const std::string &name : names)
  {
    Scene s;
    if (!rkmbench::MakeScene(dir, name, s))
      return 2;
    // The pairs expected at each d, from those found (or expected) at the one before.
    double expected = 0.0;
    for (size_t k = 0; k < std::size(kWithin); ++k)
    {
      long found = -1;
      bool agreed = true;
      MeasureWithin(s, kWithin[k], expected, withins, found, agreed);
      ok = ok && agreed;
      if (k + 1 < std::size(kWithin))
      {
        const double ratio = kWithin[k + 1] / kWithin[k];
        expected = (found >= 0 ? static_cast<double>(found) : expected) * ratio * ratio;
      }
    }
    s = Scene();
    malloc_trim(0);
  }

  std::printf("\nPeer time over ours (above 1: ours is faster)\n\n"
              "| scene | query, FCL OBBRSS / ours | query, FCL RSS / ours | total, FCL OBBRSS / ours | total, FCL RSS / "
              "ours |\n|---|---|---|---|---|\n");
  for (const MinimumRows &r : minima)
    std::printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", r.scene.c_str(), Ratio(r.obbrss, r.ours, false),
                Ratio(r.rss, r.ours, false), Ratio(r.obbrss, r.ours, true), Ratio(r.rss, r.ours, true));
  std::printf("\n| scene | d | query, CGAL / ours | total, CGAL / ours |\n|---|---|---|---|\n");
  for (const WithinRows &r : withins)
    std::printf("| %s | %g | %.2f | %.2f |\n", r.scene.c_str(), r.fraction, Ratio(r.cgal, r.ours, false),
                Ratio(r.cgal, r.ours, true));
  if (!ok)
  {
    std::fprintf(stderr, "a minimum was missed, ours was wrong on a pair within d, or a method failed\n");
    return 1;
  }
  return 0;
}
