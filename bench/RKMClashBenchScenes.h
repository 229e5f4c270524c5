#pragma once

// The scenes of the clash and proximity benchmarks (a mesh against a turned and moved copy of itself,
// the assembly, far and scaled variants) and the harness that runs a method in a child process of its
// own, so that its peak memory is its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

namespace rkmbench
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

inline bool Load(const std::string &path, Mesh &out)
{
  std::string error;
  if (!ReadMesh(path, out, error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

// The box of some points and its diagonal.
inline double BoxDiagonal(const std::vector<std::array<double, 3>> &points, double *lo, double *hi)
{
  for (int k = 0; k < 3; ++k)
  {
    lo[k] = HUGE_VAL;
    hi[k] = -HUGE_VAL;
  }
  for (const auto &v : points)
    for (int k = 0; k < 3; ++k)
    {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                   (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

// The angles in degrees (about x, y and z) a mesh's copy is turned by in the scenes.
constexpr double kCopyTurn[3] = {2.0, 3.0, 1.5};

// Rotated by small angles about the mesh's box centre and moved by `fraction` of its box diagonal
// along that diagonal; the six numbers of the placement (translation, then angles) in `numbers`.
inline RKMMathTransformation NearCopy(const Mesh &m, double rx, double ry, double rz, double fraction,
                                      std::vector<double> &numbers)
{
  double lo[3], hi[3];
  const double diag = BoxDiagonal(m.vertices, lo, hi);
  const RKMMathTransformation r = MakePlacement(0, 0, 0, rx, ry, rz);
  const RKMMathPoint c((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
  const double d = fraction * diag / std::sqrt(3.0);
  // p ↦ R(p − c) + c + d.
  const RKMMathPoint rc = r * c;
  numbers = {c.x - rc.x + d, c.y - rc.y + d, c.z - rc.z + d, rx, ry, rz};
  return MakePlacement(numbers[0], numbers[1], numbers[2], rx, ry, rz);
}

// The placed triangles every method sees.
inline void Finish(Scene &s)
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

inline std::string Number(double v)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

inline void AddToProgram(Scene &s, const std::string &path, const std::vector<double> &place)
{
  s.program.push_back(path);
  if (place.empty())
    return;
  s.program.push_back("--place");
  for (double v : place)
    s.program.push_back(Number(v));
}

// A scene name, or one followed by " +T" (every mesh moved by T along each axis) or " *2^K" (scaled
// by 2^K): the same contacts far away, huge or tiny. A mesh's copy is moved by `copyFraction` of its
// box diagonal, which crosses it at 0.01.
inline bool MakeScene(const std::string &dir, const std::string &fullName, Scene &s, double copyFraction = 0.01)
{
  s.name = fullName;
  const size_t space = fullName.find(' ');
  const std::string name = fullName.substr(0, space);
  if (name == "assembly")
  {
    Mesh bike, buildings;
    if (!Load(dir + "/motorBike.obj", bike) || !Load(dir + "/buildings.obj", buildings))
      return false;
    // Three bikes among the buildings: the first two ride into each other, the third comes within 0.07
    // of the first; the nearest wall is 6.6 away.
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
    s.meshes.push_back({m, NearCopy(m, kCopyTurn[0], kCopyTurn[1], kCopyTurn[2], copyFraction, place)});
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

// The child's end of the pipe to its parent. A failed write ends the child, which the parent sees.
class ChildWriter
{
public:
  explicit ChildWriter(int fd) : m_fd(fd) {}
  void Put(const void *p, size_t bytes)
  {
    const char *c = static_cast<const char *>(p);
    while (bytes > 0)
    {
      const ssize_t w = write(m_fd, c, bytes);
      if (w <= 0)
        _exit(1);
      c += w;
      bytes -= static_cast<size_t>(w);
    }
  }
  template <class T> void Put(const T &value) { Put(&value, sizeof value); }
  // The count, then the elements.
  template <class T> void PutVector(const std::vector<T> &values)
  {
    const long n = static_cast<long>(values.size());
    Put(n);
    Put(values.data(), sizeof(T) * values.size());
  }

private:
  int m_fd;
};

// What a child sent, read back in the order it was written; every Get is false once the data runs out.
class ChildReader
{
public:
  explicit ChildReader(const std::string &bytes) : m_bytes(bytes) {}
  bool Get(void *p, size_t bytes)
  {
    if (m_bytes.size() - m_at < bytes)
      return false;
    std::memcpy(p, m_bytes.data() + m_at, bytes);
    m_at += bytes;
    return true;
  }
  template <class T> bool Get(T &value) { return Get(&value, sizeof value); }
  template <class T> bool GetVector(std::vector<T> &values)
  {
    long n = 0;
    if (!Get(n) || n < 0 || static_cast<size_t>(n) > (m_bytes.size() - m_at) / sizeof(T))
      return false;
    values.resize(static_cast<size_t>(n));
    return Get(values.data(), sizeof(T) * values.size());
  }

private:
  const std::string &m_bytes;
  size_t m_at = 0;
};

// A method run in a child process: what it wrote, whether it ended well, and its resident peak.
struct ChildRun
{
  bool ran = false;
  std::string bytes;
  long peakKB = 0;
};

inline ChildRun RunInChild(const std::function<void(ChildWriter &)> &method)
{
  ChildRun run;
  int fd[2];
  if (pipe(fd) != 0)
    return run;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0)
  {
    close(fd[0]);
    close(fd[1]);
    return run;
  }
  if (pid == 0)
  {
    close(fd[0]);
    ChildWriter writer(fd[1]);
    method(writer);
    close(fd[1]);
    _exit(0);
  }
  close(fd[1]);
  char buffer[1 << 16];
  for (ssize_t got; (got = read(fd[0], buffer, sizeof buffer)) > 0;)
    run.bytes.append(buffer, static_cast<size_t>(got));
  close(fd[0]);
  int status = 0;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peakKB = usage.ru_maxrss;
  return run;
}
} // namespace rkmbench
