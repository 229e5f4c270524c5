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

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RKMClash.h"
#include "RKMClashBenchPeers.h"
#include "RKMMath3x3Matrix.h"
#include "RKMMeshReader.h"

namespace
{
using namespace rkmclash;

struct Scene
{
  std::string name;
  std::vector<PlacedMesh> meshes;
  std::vector<BenchSoup> soups;
  long triangles = 0;
  // The example program's arguments for the same scene: files and placements. Empty for the moved
  // and scaled scenes, which no placement option gives.
  std::vector<std::string> program;
  // Moved or scaled far from the original: only ours and CGAL run.
  bool far = false;
};

struct Outcome
{
  bool ran = false;
  double build = 0.0, query = 0.0;
  long peakKB = 0;
  std::vector<BenchContact> contacts;
  long counted = -1;
};

bool Load(const std::string &path, Mesh &out)
{
  std::string error;
  if (!ReadMesh(path, out, error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

// Rotated by small angles about the mesh's box centre and moved by about 1% of its box diagonal; the
// six numbers of the placement (translation, then angles) in `numbers`.
RKMMathTransformation NearCopy(const Mesh &m, double rx, double ry, double rz, double fraction,
                               std::vector<double> &numbers)
{
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const auto &v : m.vertices)
    for (int k = 0; k < 3; ++k)
    {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  const double diag = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                (hi[2] - lo[2]) * (hi[2] - lo[2]));
  const RKMMathTransformation r = MakePlacement(0, 0, 0, rx, ry, rz);
  const RKMMathPoint c((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
  const double d = fraction * diag / std::sqrt(3.0);
  // p ↦ R(p − c) + c + d.
  const RKMMathPoint rc = r * c;
  numbers = {c.x - rc.x + d, c.y - rc.y + d, c.z - rc.z + d, rx, ry, rz};
  return MakePlacement(numbers[0], numbers[1], numbers[2], rx, ry, rz);
}

void Finish(Scene &s)
{
  for (const PlacedMesh &m : s.meshes)
  {
    BenchSoup soup;
    soup.vertices = PlacedVertices(m);
    soup.triangles = m.mesh.triangles;
    s.triangles += static_cast<long>(soup.triangles.size());
    s.soups.push_back(std::move(soup));
  }
}

std::string Number(double v)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

void AddToProgram(Scene &s, const std::string &path, const std::vector<double> &place)
{
  s.program.push_back(path);
  if (place.empty())
    return;
  s.program.push_back("--place");
  for (double v : place)
    s.program.push_back(Number(v));
}

// A scene name, or one followed by " +T" (every mesh moved by T along each axis) or " *2^K" (scaled
// by 2^K): the same contacts far away, huge or tiny.
bool MakeScene(const std::string &dir, const std::string &fullName, Scene &s)
{
  s.name = fullName;
  const size_t space = fullName.find(' ');
  const std::string name = fullName.substr(0, space);
  if (name == "assembly")
  {
    Mesh bike, buildings;
    if (!Load(dir + "/motorBike.obj", bike) || !Load(dir + "/buildings.obj", buildings))
      return false;
    // Three bikes riding into each other, the middle one into a building's wall.
    const std::vector<double> places[3] = {
        {100, 100, 0, 0, 0, 0}, {100.8, 100.1, 0.05, 0, 2, 25}, {101.5, 99.6, 0.0, 0, 0, -20}};
    s.meshes.push_back({buildings, RKMMathTransformation()});
    AddToProgram(s, dir + "/buildings.obj", {});
    for (const auto &p : places)
    {
      s.meshes.push_back({bike, MakePlacement(p[0], p[1], p[2], p[3], p[4], p[5])});
      AddToProgram(s, dir + "/motorBike.obj", p);
    }
  }
  else
  {
    Mesh m;
    if (!Load(dir + "/" + name, m))
      return false;
    std::vector<double> place;
    s.meshes.push_back({m, RKMMathTransformation()});
    s.meshes.push_back({m, NearCopy(m, 2.0, 3.0, 1.5, 0.01, place)});
    AddToProgram(s, dir + "/" + name, {});
    AddToProgram(s, dir + "/" + name, place);
  }
  if (space != std::string::npos)
  {
    const std::string how = fullName.substr(space + 1);
    RKMMathTransformation far;
    if (how[0] == '+')
    {
      const double t = std::atof(how.c_str() + 1);
      far = RKMMathTransformation(RKMMathVector(t, t, t));
    }
    else
    {
      const double k = std::ldexp(1.0, std::atoi(how.c_str() + 4));
      far = RKMMathTransformation(RKMMath3x3Matrix(k, 0, 0, 0, k, 0, 0, 0, k), RKMMathVector(0, 0, 0));
    }
    for (PlacedMesh &p : s.meshes)
      p.placement = far * p.placement;
    s.program.clear();
    s.far = true;
  }
  Finish(s);
  return true;
}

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
  Outcome o;
  int fd[2];
  if (pipe(fd) != 0)
    return o;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0)
  {
    close(fd[0]);
    const BenchPeerResult r = method();
    const double times[3] = {r.buildSeconds, r.querySeconds, static_cast<double>(r.counted)};
    const long n = static_cast<long>(r.contacts.size());
    auto put = [&](const void *p, size_t bytes) {
      const char *c = static_cast<const char *>(p);
      while (bytes > 0)
      {
        const ssize_t w = write(fd[1], c, bytes);
        if (w <= 0)
          _exit(1);
        c += w;
        bytes -= static_cast<size_t>(w);
      }
    };
    put(times, sizeof times);
    put(&n, sizeof n);
    put(r.contacts.data(), sizeof(BenchContact) * r.contacts.size());
    close(fd[1]);
    _exit(0);
  }
  close(fd[1]);
  auto get = [&](void *p, size_t bytes) {
    char *c = static_cast<char *>(p);
    while (bytes > 0)
    {
      const ssize_t got = read(fd[0], c, bytes);
      if (got <= 0)
        return false;
      c += got;
      bytes -= static_cast<size_t>(got);
    }
    return true;
  };
  double times[3] = {0, 0, -1};
  long n = 0;
  bool ok = get(times, sizeof times) && get(&n, sizeof n) && n >= 0;
  if (ok)
  {
    o.contacts.resize(static_cast<size_t>(n));
    ok = get(o.contacts.data(), sizeof(BenchContact) * static_cast<size_t>(n));
  }
  close(fd[0]);
  int status = 0;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  o.ran = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  o.build = times[0];
  o.query = times[1];
  o.counted = static_cast<long>(times[2]);
  o.peakKB = usage.ru_maxrss;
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
    if (!MakeScene(dir, name, s))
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
