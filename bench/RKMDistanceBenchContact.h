#pragma once

// The armadillo scene of the distance benchmark, and its contact test part: ours against FCL's and
// CGAL's distances compared with d, on the triangle pairs of the scene whose boxes come within d.

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "RKMMathPoint.h"

// The armadillo against a copy turned by (2°, 3°, 1.5°) about its box centre and moved by 1% of its box
// diagonal along (1, 1, 1) (the clash benchmark's scene), with each triangle's box.
struct BenchMeshScene
{
  std::vector<std::array<int, 3>> triangles;
  // The mesh's vertices (side 0), then the copy's (side 1).
  std::vector<std::array<double, 3>> vertices[2];
  // Each triangle's box on either side: the three lows, then the three highs.
  std::vector<std::array<double, 6>> boxes[2];
  double diagonal = 0.0, meanEdge = 0.0;

  RKMMathPoint Corner(int side, size_t triangle, int k) const
  {
    const std::array<double, 3> &v = vertices[side][static_cast<size_t>(triangles[triangle][k])];
    return {v[0], v[1], v[2]};
  }
};

// Reads folder/armadillo.off and places the copy; false with the reader's message.
bool MakeBenchMeshScene(const std::string &folder, BenchMeshScene &scene, std::string &error);

// Collects the triangle pairs whose boxes come within 0.1% and 1% of the box diagonal with the library's
// hierarchy walk, forms each library's input, checks that every method gives the same answers and
// prints what it found, and registers the timed runs. The number of pairs on which ours is wrong by
// more than the rounding of d, 0 when all is well.
long RegisterContactBenchmarks(const BenchMeshScene &scene);

// The summary: ns per pair of each method, the peers' time over the fast test's, the fast test's over
// the plain one's, and whether the goals are met. `ns` holds each benchmark's time per iteration.
void PrintContactSummary(const std::map<std::string, double> &ns);
