#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// CGAL's Loop subdivision on a Surface_mesh built once from the triangles. Each run subdivides a
// fresh copy, made outside the timing since the method works in place.
class CgalLoop
{
public:
  CgalLoop(const std::vector<std::array<double, 3>> &vertices, const std::vector<std::array<int, 3>> &triangles);
  ~CgalLoop();
  // One run of `iterations` rounds: its milliseconds.
  double RunMs(int iterations);

  // The size of the last run's result.
  std::size_t vertices = 0, faces = 0;
  // Triangles Surface_mesh refused to add (they would make it non-manifold).
  std::size_t refused = 0;

private:
  struct Mesh;
  std::unique_ptr<Mesh> m_mesh;
};
