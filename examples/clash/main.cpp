// Exact clash detection between triangle meshes: reads two or more meshes (OBJ, STL, OFF, PLY), places
// each by an optional rigid motion, and reports for every pair of meshes the triangle pairs that
// cross, that only touch, and that overlap in a common plane, with the intersection curves written
// as OBJ polylines and an SVG picture. With a clearance it also reports the triangle pairs of two
// meshes that come within it and the minimum distance of each such pair of meshes. With no mesh it
// runs on a built-in scene: a bunny against a turned and shifted copy of itself, or, with a clearance,
// against a copy placed close to it. This file parses the arguments and prints; the pipeline is the
// clash core's.

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "RKMClash.h"
#include "RKMMeshReader.h"

extern const char *const kEmbeddedBunnyObj;

namespace
{
using namespace rkmclash;

// Beyond this share of the shortest edge, snapping may change more than which contacts only touch.
constexpr double kGridShiftWarning = 0.01;

// Printed to stdout for --help, which then exits with 0, and to stderr after an unknown option,
// which then exits with 1.
void Usage(FILE *to)
{
  std::fprintf(to,
               "usage: rkm_clash [options] [mesh [--place tx ty tz rx ry rz]]...\n"
               "  Reports the exact contacts between every two of the meshes (OBJ, STL, OFF or PLY).\n"
               "  --place tx ty tz rx ry rz  moves the mesh before it: rotations in degrees about x, y, z,\n"
               "                             then the translation\n"
               "  --gridded                  decide on coordinates snapped to a common grid (default:\n"
               "                             on the placed coordinates as they are)\n"
               "  --strategy flat|grid|greedy  how the hierarchies are built (default grid)\n"
               "  --threads N                the walk's threads (default: the machine's cores); the\n"
               "                             answer and its order do not depend on it\n"
               "  --view x|y|z               the axis the picture is seen along (default z)\n"
               "  --clearance d              also every triangle pair of two meshes within distance d\n"
               "                             (scene units), and the minimum distance of each pair of\n"
               "                             meshes whose placed volumes come within d\n"
               "  --max-pairs N              triangle pairs within d kept per pair of meshes, the others\n"
               "                             only counted (default 1000000)\n"
               "  --out PREFIX               output files PREFIX_curves.obj, PREFIX.svg and, with a\n"
               "                             clearance, PREFIX_clearance.obj; PREFIX may have folders,\n"
               "                             made when missing, and a folder alone (ending with /)\n"
               "                             means PREFIX/clash (default: clash, in the current folder)\n"
               "With no mesh, a built-in bunny is tested against a turned and shifted copy of itself or,\n"
               "with --clearance, against a copy placed close to it without touching.\n");
}

// One line on the terminal that keeps being rewritten; nothing when the output is not a terminal.
class ProgressLine
{
public:
  // Progress is shown only when stderr (descriptor 2) is a terminal, so output sent to a file or
  // pipe gets no carriage returns.
  ProgressLine() : m_active(isatty(2) != 0) {}
  void Show(const std::string &what, double fraction)
  {
    if (!m_active)
      return;
    // The carriage return goes back to the start of the line, and padding the label to 60 columns
    // lets a shorter label fully cover a longer earlier one. The fraction is rounded to the
    // nearest percent: 0.456 gives 45.6 + 0.5 = 46.1, printed as 46%.
    std::fprintf(stderr, "\r%-60s %3d%%", what.c_str(), static_cast<int>(fraction * 100.0 + 0.5));
    std::fflush(stderr);
    m_shown = true;
  }
  void Clear()
  {
    // The 66 blanks cover the widest line Show writes: 60 for the label, a space and four for the
    // percentage. The closing carriage return leaves the cursor at column 0 for whatever is
    // printed next.
    if (m_shown)
      std::fprintf(stderr, "\r%-66s\r", "");
    m_shown = false;
  }

private:
  bool m_active;
  bool m_shown = false;
};

// An empty message stands for running out of memory, since main passes one after std::bad_alloc.
// Every caller that returns this value exits with 1.
int Fail(const std::string &error)
{
  std::fprintf(stderr, "rkm_clash: %s\n", error.empty() ? "out of memory" : error.c_str());
  return 1;
}

// The steady clock is used so a change of the wall clock during a run cannot make a timing
// negative.
double SecondsSince(std::chrono::steady_clock::time_point t)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void PrintPoint(const std::array<double, 3> &p) { std::printf("(%.6g, %.6g, %.6g)", p[0], p[1], p[2]); }

// Prints one summary line for the clearance, then for each pair of meshes its count, the range of
// distances when there is any, the share cut by --max-pairs, the minimum, and the timings.
void PrintProximity(const std::vector<PlacedMesh> &meshes, const ClashOptions &options, const ClashReport &report)
{
  std::printf("clearance %g: %zu pair%s of meshes whose volumes come within it; time: finding them %.4f s, walks "
              "within the clearance %.4f s, minimum distances %.4f s\n",
              options.clearance, report.proximity.size(), report.proximity.size() == 1 ? "" : "s",
              report.nearMeshesSeconds, report.withinSeconds, report.minimumSeconds);
  for (const ProximityPairReport &p : report.proximity)
  {
    std::printf("%s x %s: %ld triangle pairs within %g", meshes[static_cast<size_t>(p.object[0])].mesh.name.c_str(),
                meshes[static_cast<size_t>(p.object[1])].mesh.name.c_str(), p.within, options.clearance);
    if (p.within > 0)
      std::printf(" (distances %.6g to %.6g)", p.smallest, p.largest);
    // The kept pairs are fewer than the counted ones only when maxPairs cut them. For example,
    // 1500 within and 1000 kept prints "the first 1000 kept and 500 more counted only".
    if (static_cast<long>(p.pairs.size()) < p.within)
      std::printf(", the first %zu kept and %ld more counted only (--max-pairs)", p.pairs.size(),
                  p.within - static_cast<long>(p.pairs.size()));
    std::printf("\n");
    const MeshMinimum &m = p.minimum;
    if (m.touching)
    {
      std::printf("  minimum distance 0: touching, at ");
      PrintPoint(m.from);
      std::printf(" (triangles %d and %d)\n", m.triangle[0], m.triangle[1]);
    }
    else if (m.triangle[0] >= 0)
    {
      std::printf("  minimum distance %.9g between triangles %d and %d, at ", m.distance, m.triangle[0], m.triangle[1]);
      PrintPoint(m.from);
      std::printf(" and ");
      PrintPoint(m.to);
      std::printf("\n");
    }
    std::printf("  time: within %.4f s (%ld triangle pairs measured), minimum %.4f s (%ld measured)\n",
                p.withinSeconds, p.withinMeasured, p.minimumSeconds, p.minimumMeasured);
  }
}

// Parses every argument before reading any mesh, so a bad option fails before any work is done.
// --strategy, --threads, --view and --out at the end with no value fall through to the
// unknown-option branch.
int Run(int argc, char **argv)
{
  const auto start = std::chrono::steady_clock::now();
  ClashOptions options;
  // The view axis is an index: x is 0, y is 1 and z is 2, the default.
  int view = 2;
  std::string prefix = "clash";
  std::vector<MeshFile> files;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h")
    {
      Usage(stdout);
      return 0;
    }
    if (arg == "--gridded")
      options.gridded = true;
    else if (arg == "--strategy" && i + 1 < argc)
    {
      const std::string s = argv[++i];
      if (s == "flat")
        options.strategy = RKMBVHTreeBuilder::NoOptim;
      else if (s == "grid")
        options.strategy = RKMBVHTreeBuilder::Basic;
      else if (s == "greedy")
        options.strategy = RKMBVHTreeBuilder::Best;

      else
        return Fail("unknown strategy '" + s + "'");
    }
    else if (arg == "--threads" && i + 1 < argc)
    {
      double n = 0;
      // The range check comes before the cast, so the cast sees only values from 1 to 1024.
      // Comparing with the cast rejects fractions: 2.5 casts to 2, which differs.
      if (!ParseFiniteNumber(argv[++i], n) || n < 1 || n > 1024 || n != static_cast<int>(n))
        return Fail("--threads takes a whole number from 1 to 1024");
      options.threads = static_cast<int>(n);
    }
    else if (arg == "--view" && i + 1 < argc)
    {
      const std::string s = argv[++i];
      if (s != "x" && s != "y" && s != "z")
        return Fail("--view takes x, y or z");
      // Subtracting 'x' maps the letter to its index, so 'y' - 'x' is 1.
      view = s[0] - 'x';
    }
    else if (arg == "--clearance")
    {
      double d = 0;
      if (i + 1 >= argc || !ParseFiniteNumber(argv[++i], d) || d < 0)
        return Fail("--clearance takes a distance: a finite number, not negative");
      // A clearance of 0 still turns the proximity queries on.
      options.proximity = true;
      options.clearance = d;
    }
    else if (arg == "--max-pairs")
    {
      double n = 0;
      // Up to 10^15, a whole number is held exactly by a double, so the floor test and the cast to
      // long keep it unchanged.
      if (i + 1 >= argc || !ParseFiniteNumber(argv[++i], n) || n < 0 || n > 1e15 || n != std::floor(n))
        return Fail("--max-pairs takes a whole number from 0 to 10^15");
      options.maxPairs = static_cast<long>(n);
    }
    else if (arg == "--out" && i + 1 < argc)
      prefix = argv[++i];
    else if (arg == "--place")
    {
      double v[6];
      // The six numbers need argv[i + 1] through argv[i + 6] to exist. With argc 8 and i 1, 7 >= 8
      // is false and argv[2..7] are read.
      if (files.empty() || i + 6 >= argc)
        return Fail("--place follows a mesh and takes six numbers");
      for (int k = 0; k < 6; ++k)
        if (!ParseFiniteNumber(argv[i + 1 + k], v[k]))
          return Fail("--place: '" + std::string(argv[i + 1 + k]) + "' is not a number");
      i += 6;
      // The placement goes to the most recent mesh, and a second --place after the same mesh
      // replaces the first.
      files.back().placement = MakePlacement(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    else if (!arg.empty() && arg[0] == '-')
    {
      Fail("unknown option '" + arg + "'");
      Usage(stderr);
      return 1;
    }
    else
      files.push_back({arg, RKMMathTransformation()});
  }

  ProgressLine progress;
  std::vector<PlacedMesh> meshes;
  double readSeconds = 0.0;
  std::string error;
  // The built-in scene is chosen by whether a clearance was given: a close copy with one, a
  // crossing copy without one. Reading reports its progress through the same line.
  const bool read = LoadScene(files, kEmbeddedBunnyObj, meshes, readSeconds, error,
                              [&](const std::string &path, double f) { progress.Show("reading " + path, f); },
                              options.proximity ? BuiltInScene::Close : BuiltInScene::Crossing);
  // The progress line is cleared before any error or report is printed, so the two never share a
  // line.
  progress.Clear();
  if (!read)
    return Fail(error);

  // Set only after loading, so FindClashes's phases reuse the same progress line.
  options.progress = [&](const char *phase, double f) { progress.Show(phase, f); };
  ClashReport report;
  const bool found = FindClashes(meshes, options, report, error);
  progress.Clear();
  if (!found)
    return Fail(error);

  std::printf("%zu meshes:", meshes.size());
  for (const PlacedMesh &m : meshes)
  {
    // Comparing addresses with the last element ends the list with a newline instead of a comma.
    std::printf(" %s (%zu triangles)%s", m.mesh.name.c_str(), m.mesh.triangles.size(),
                &m == &meshes.back() ? "\n" : ",");
  }
  std::printf("exact arithmetic: %s\n", options.gridded ? "gridded (coordinates snapped to a common grid)"
                                                        : "adaptive (on the placed coordinates as they are)");
  if (options.gridded)
  {
    // The zero check avoids dividing by a zero shortest edge. For example, a shift of 0.0005
    // against an edge of 0.02 gives 0.025, which is above 0.01 and prints the warning.
    const double share = report.shortestEdge > 0 ? report.gridShift / report.shortestEdge : 0.0;
    std::printf("grid: coordinates moved by up to %.3g, %.3g%% of the shortest edge (%.3g)\n", report.gridShift,
                100.0 * share, report.shortestEdge);
    if (share > kGridShiftWarning)
      std::printf("warning: the grid is coarse for this scene's finest detail: the snapped scene may differ from "
                  "the placed one; run without --gridded for the placed scene's own contacts\n");
  }
  if (report.degenerateTriangles > 0)
    std::printf("%ld triangles without area, tested as the segments or points they are\n",
                report.degenerateTriangles);
  std::printf("time: read %.3f s, prepare %.3f s, build %.3f s, walk %.3f s on %d thread%s (%ld object pairs, %ld "
              "triangle pairs tested exactly)\n",
              readSeconds, report.prepareSeconds, report.buildSeconds, report.walkSeconds, report.threads,
              report.threads == 1 ? "" : "s", report.objectPairsTested, report.trianglePairsTested);
  if (report.pairs.empty())
    std::printf("no two meshes come near each other\n");
  for (const ObjectPairReport &p : report.pairs)
    std::printf("%s x %s: %ld crossing triangle pairs, %ld touching only, %ld coplanar overlaps\n",
                meshes[static_cast<size_t>(p.object[0])].mesh.name.c_str(),
                meshes[static_cast<size_t>(p.object[1])].mesh.name.c_str(), p.crossing, p.touching, p.coplanar);

  if (options.proximity)
    PrintProximity(meshes, options, report);

  const OutputFiles out = OutputFilesFor(prefix);
  const auto writeStart = std::chrono::steady_clock::now();
  if (!WriteOutputs(out, meshes, report, view, error))
  {
    // Running out of memory ends with 1, as in every other phase; a file that cannot be written with 2.
    const bool memory = error.empty() || error.rfind("out of memory", 0) == 0;
    // rfind from position 0 can match only at the start, so this is a prefix test on the message.
    Fail(error);
    return memory ? 1 : 2;
  }
  // The clearance file is named only when there are proximity reports. 'x' + view turns the index
  // back into the axis letter.
  std::printf("wrote %s (intersection curves)%s%s%s and %s (picture seen along %c) in %.3f s\n", out.curves.c_str(),
              report.proximity.empty() ? "" : ", ", report.proximity.empty() ? "" : out.clearance.c_str(),
              report.proximity.empty() ? "" : " (clearance segments)", out.picture.c_str(), 'x' + view,
              SecondsSince(writeStart));
  std::printf("total %.3f s\n", SecondsSince(start));
  return 0;
}
} // namespace

int main(int argc, char **argv)
{
  // The core reports running out of memory as a failure; what is left is this file's own strings.
  try
  {
    // If the reserve cannot be made, the program reports running out of memory and exits with 1
    // before parsing any argument.
    if (!ReserveMemoryForFailures())
      return Fail(std::string());
    return Run(argc, argv);
  }
  catch (const std::bad_alloc &)
  {
    return Fail(std::string());
  }
}
