// Smoothing a mesh as a user of the rkm_surfaces example does it, against CGAL's Loop subdivision on
// the same mesh in the same run:
//   - ours: angle-weighted vertex normals, one PN triangle per face, each sampled at level 4 with
//     its quadratic normals and the shared samples merged (rkmsurfaces::VertexNormals then
//     SmoothPN): 16 triangles a face;
//   - CGAL 5.5: Subdivision_method_3::Loop_subdivision with number_of_iterations(2) on a
//     Surface_mesh<Simple_cartesian<double>::Point_3>, 16 triangles a face too, each run on a copy of
//     the mesh made outside the timing.
// The outputs are checked (16 triangles a face for both, every value of ours finite); the program
// ends with status 1 if a check fails. The two run in turn, kRuns times each; the times are the
// medians, the ratio the median of the runs' ratios.
//
// usage: rkm_bench_smooth [mesh file...]
// Without an argument: the example's bunny and the armadillo of bench/get_meshes.sh's folder (skipped
// with a message when that folder does not hold it).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RKMMeshReader.h"
#include "RKMSmooth.h"
#include "RKMSurfaceSmoothBenchPeers.h"

namespace
{
constexpr int kRuns = 9;
constexpr int kLevel = 4;
constexpr int kLoopIterations = 2;

double Median(std::vector<double> t)
{
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Times ours and CGAL's on one mesh, one run of each in turn so that both meet the same machine, and
// prints a row; false when a check fails.
bool Compare(const std::string &path)
{
  rkmclash::Mesh mesh;
  std::string error;
  if (!rkmclash::ReadMesh(path, mesh, error))
  {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  CgalLoop loop(mesh.vertices, mesh.triangles);
  std::vector<double> ours, theirs, ratios;
  size_t vertices = 0, triangles = 0;
  for (int r = 0; r < kRuns; ++r)
  {
    std::vector<std::array<double, 3>> normals;
    rkmsurfaces::NormalMesh smooth;
    const auto start = std::chrono::steady_clock::now();
    const bool done =
        rkmsurfaces::VertexNormals(mesh, normals, error) && rkmsurfaces::SmoothPN(mesh, normals, kLevel, smooth, error);
    ours.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!done || rkmsurfaces::FirstNonFinite(smooth) >= 0 || smooth.triangles.size() != 16 * mesh.triangles.size())
    {
      std::fprintf(stderr, "%s: ours failed: %s\n", path.c_str(), done ? "bad output" : error.c_str());
      return false;
    }
    vertices = smooth.vertices.size();
    triangles = smooth.triangles.size();
    theirs.push_back(loop.RunMs(kLoopIterations));
    ratios.push_back(theirs.back() / ours.back());
  }
  if (loop.refused > 0 || loop.faces != 16 * mesh.triangles.size())
  {
    std::fprintf(stderr, "%s: CGAL refused %zu triangles and made %zu faces\n", path.c_str(), loop.refused, loop.faces);
    return false;
  }
  std::printf("| %s | %zu / %zu | %.2f | %.2f | %.2f | %zu / %zu | %zu / %zu |\n", mesh.name.c_str(),
              mesh.vertices.size(), mesh.triangles.size(), Median(ours), Median(theirs), Median(ratios), vertices,
              triangles, loop.vertices, loop.faces);
  return true;
}
} // namespace

int main(int argc, char **argv)
{
  std::vector<std::string> paths(argv + 1, argv + argc);
  if (paths.empty())
  {
    paths.push_back(RKM_BENCH_BUNNY);
    const std::string armadillo = std::string(RKM_BENCH_MESHES) + "/armadillo.off";
    std::error_code ec;
    if (std::filesystem::exists(armadillo, ec))
      paths.push_back(armadillo);
    else
      std::printf("%s not found: the armadillo is skipped (bench/get_meshes.sh fetches it)\n", armadillo.c_str());
  }
  std::printf("ours: vertex normals + PN triangles sampled at level %d; CGAL: Loop subdivision, %d iterations; "
              "medians of %d runs in turn\n\n",
              kLevel, kLoopIterations, kRuns);
  std::printf("| mesh | vertices / triangles | ours ms | Loop ms | Loop / ours | ours out vertices / triangles | "
              "Loop out vertices / triangles |\n|---|---|---|---|---|---|---|\n");
  bool ok = true;
  for (const std::string &path : paths)
    ok &= Compare(path);
  return ok ? 0 : 1;
}
