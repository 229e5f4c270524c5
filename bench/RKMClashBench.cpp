// The clash query on real meshes, three ways on the same placed triangles: ours (hierarchies from
// RKMBVHTreeBuilder, a tree set, the pair descent with the exact triangle intersector, in the
// adaptive and gridded modes), CGAL (box intersection with its exact triangle test) and FCL
// (OBBRSS and AABB hierarchies, floating-point triangle test). Each method runs in a child process
// so that its peak memory is its own; the parent compares the answers: ours and CGAL's must agree
// pair for pair (the program fails otherwise), FCL's differences are reported as its own.
//
// usage: rkm_bench_clash [mesh folder] [scene...]   (folder filled by bench/get_meshes.sh)
// A scene is a mesh file of the folder (against a turned and shifted copy of itself) or "assembly",
// optionally followed by " +T" (the scene moved by T along each axis) or " *2^K" (scaled by 2^K).

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "RKMClash.h"
#include "RKMClashBenchPeers.h"
#include "RKMClashBenchScenes.h"

namespace
{
using namespace rkmclash;
using rkmbench::Scene;

struct Outcome
{
  bool ran = false;
  double build = 0.0, query = 0.0;
  long peakKB = 0;
  std::vector<BenchContact> contacts;
  long counted = -1;
};

std::vector<BenchContact> OursContacts(const ClashReport &r)
{
  std::vector<BenchContact> out;
  for (const ObjectPairReport &p : r.pairs)
    for (const TrianglePair &t : p.pairs)
      out.push_back({p.object[0], p.object[1], t.triangle[0], t.triangle[1]});
  return out;
}

// Runs a method in a child; the child sends back its times and contacts through a pipe.
Outcome InChild(const std::function<BenchPeerResult()> &method)
{
  const rkmbench::ChildRun run = rkmbench::RunInChild([&](rkmbench::ChildWriter &out) {
    const BenchPeerResult r = method();
    const double times[3] = {r.buildSeconds, r.querySeconds, static_cast<double>(r.counted)};
    out.Put(times);
    out.PutVector(r.contacts);
  });
  Outcome o;
  rkmbench::ChildReader in(run.bytes);
  double times[3] = {0, 0, -1};
  const bool ok = in.Get(times) && in.GetVector(o.contacts);
  o.ran = ok && run.ran;
  o.build = times[0];
  o.query = times[1];
  o.counted = static_cast<long>(times[2]);
  o.peakKB = run.peakKB;
  std::sort(o.contacts.begin(), o.contacts.end());
  return o;
}

BenchPeerResult Ours(const Scene &s, bool gridded, RKMBVHTreeBuilder::SpatialOptimization strategy, int threads)
{
  ClashOptions options;
  options.gridded = gridded;
  options.strategy = strategy;
  options.threads = threads;
  ClashReport report;
  std::string error;
  if (!FindClashes(s.meshes, options, report, error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    _exit(1);
  }
  BenchPeerResult r;
  // Building counts placing and snapping the coordinates, the hierarchies and the tree set; as for
  // the peers, tearing them down is not timed.
  r.querySeconds = report.walkSeconds;
  r.buildSeconds = report.prepareSeconds + report.buildSeconds;
  r.contacts = OursContacts(report);
  return r;
}

// The example program on the scene, on one thread, its output written to a scratch folder: the wall
// time of the whole run (reading, the query, the report and the files, and tearing down), counted as
// query time. Its contacts are not sent back: the count it prints stands for them.
BenchPeerResult Program(const Scene &s)
{
  BenchPeerResult r;
  char folder[] = "/tmp/rkm_bench_clash_XXXXXX";
  if (!mkdtemp(folder))
    _exit(1);
  std::vector<std::string> args = {RKM_CLASH_PROGRAM, "--threads", "1", "--out", std::string(folder) + "/"};
  args.insert(args.end(), s.program.begin(), s.program.end());
  std::vector<char *> argv;
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  int fd[2];
  if (pipe(fd) != 0)
    _exit(1);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0)
  {
    dup2(fd[1], 1);
    close(fd[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fd[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = read(fd[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(got));
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.querySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::system(("rm -rf " + std::string(folder)).c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    _exit(1);
  // "A x B: N crossing triangle pairs, M touching only, K coplanar overlaps"
  long pairs = 0;
  for (size_t at = 0; (at = out.find(": ", at)) != std::string::npos; at += 2)
  {
    long n[3];
    if (std::sscanf(out.c_str() + at, ": %ld crossing triangle pairs, %ld touching only, %ld coplanar", &n[0], &n[1],
                    &n[2]) == 3)
      pairs += n[0] + n[1] + n[2];
  }
  r.counted = pairs;
  return r;
}

// How many of a's contacts b lacks.
long Missing(const std::vector<BenchContact> &a, const std::vector<BenchContact> &b)
{
  std::vector<BenchContact> d;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(d));
  return static_cast<long>(d.size());
}
} // namespace

int main(int argc, char **argv)
{
  const std::string dir = argc > 1 ? argv[1] : "bench/meshes";
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i)
    names.push_back(argv[i]);
  if (names.empty())
    names = {"armadillo.off",         "head.stl",           "motorBike.obj",      "buildings.obj", "assembly",
             "armadillo.off +1e9",    "armadillo.off +1e15", "armadillo.off *2^-900", "armadillo.off *2^900"};

  bool agree = true;
  std::printf("| scene | triangles | method | build s | query s | total s | peak MB | pairs | vs CGAL |\n"
              "|---|---|---|---|---|---|---|---|---|\n");
  for (const std::string &name : names)
  {
    Scene s;
    if (!rkmbench::MakeScene(dir, name, s))
      return 2;
    struct Method
    {
      std::string label;
      std::function<BenchPeerResult()> run;
    };
    std::vector<Method> methods = {
        {"ours, adaptive", [&] { return Ours(s, false, RKMBVHTreeBuilder::Basic, 1); }},
        {"ours, gridded", [&] { return Ours(s, true, RKMBVHTreeBuilder::Basic, 1); }},
        {"ours, adaptive, 2 threads", [&] { return Ours(s, false, RKMBVHTreeBuilder::Basic, 2); }},
        {"CGAL box_intersection_d + do_intersect", [&] { return CgalClash(s.soups); }},
    };
    if (!s.program.empty() && *RKM_CLASH_PROGRAM)
      methods.push_back({"ours, rkm_clash program, wall time", [&] { return Program(s); }});
    if (!s.far)
    {
      methods.push_back({"FCL OBBRSS", [&] { return FclClash(s.soups, true); }});
      methods.push_back({"FCL AABB", [&] { return FclClash(s.soups, false); }});
    }
    std::vector<Outcome> outcomes;
    for (const Method &m : methods)
      outcomes.push_back(InChild(m.run));
    const Outcome *cgal = nullptr;
    for (size_t k = 0; k < methods.size(); ++k)
      if (methods[k].label.rfind("CGAL", 0) == 0 && outcomes[k].ran)
        cgal = &outcomes[k];
    for (size_t k = 0; k < methods.size(); ++k)
    {
      const Outcome &o = outcomes[k];
      std::string versus = "—";
      if (!o.ran)
        versus = "failed";
      else if (cgal && o.counted >= 0)
      {
        const bool same = o.counted == static_cast<long>(cgal->contacts.size());
        versus = same ? "same count" : "count differs";
        agree = agree && same;
      }
      else if (cgal && &o != cgal)
      {
        const long missing = Missing(cgal->contacts, o.contacts), extra = Missing(o.contacts, cgal->contacts);
        versus = missing == 0 && extra == 0 ? "identical"
                                            : std::to_string(missing) + " missing, " + std::to_string(extra) + " extra";
        // The gridded run decides on coordinates snapped to the grid, a slightly different scene: its
        // differences are its own. Every other run of ours sees exactly CGAL's triangles.
        const bool snapped = methods[k].label.find("gridded") != std::string::npos;
        if (snapped && (missing || extra))
          versus += " (snapped coordinates)";
        if (methods[k].label.rfind("ours", 0) == 0 && !snapped && (missing || extra))
          agree = false;
      }
      std::printf("| %s | %ld | %s | %.3f | %.3f | %.3f | %.0f | %zu | %s |\n", s.name.c_str(), s.triangles,
                  methods[k].label.c_str(), o.build, o.query, o.build + o.query, static_cast<double>(o.peakKB) / 1024.0,
                  o.counted >= 0 ? static_cast<size_t>(o.counted) : o.contacts.size(), versus.c_str());
      std::fflush(stdout);
    }
  }
  if (!agree)
  {
    std::fprintf(stderr, "ours and CGAL disagree on some pair\n");
    return 1;
  }
  return 0;
}
