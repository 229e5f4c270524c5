// CGAL's side of the smoothing benchmark, in a file of its own so that CGAL's -frounding-math reaches
// no other code.

#include "RKMSurfaceSmoothBenchPeers.h"

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Subdivision_method_3/subdivision_methods_3.h>
#include <CGAL/Surface_mesh.h>

#include <chrono>

using Kernel = CGAL::Simple_cartesian<double>;

// Holds CGAL's mesh behind the header's forward declaration, so the header names no CGAL type.
struct CgalLoop::Mesh
{
  CGAL::Surface_mesh<Kernel::Point_3> mesh;
};

CgalLoop::CgalLoop(const std::vector<std::array<double, 3>> &vertices, const std::vector<std::array<int, 3>> &triangles)
    : m_mesh(new Mesh)
{
  auto &mesh = m_mesh->mesh;
  std::vector<CGAL::SM_Vertex_index> ids;
  ids.reserve(vertices.size());
  // The i-th input vertex becomes ids[i], so each triangle's corner numbers index straight into
  // ids.
  for (const auto &v : vertices)
    ids.push_back(mesh.add_vertex(Kernel::Point_3(v[0], v[1], v[2])));
  // add_face returns null_face when it cannot add the triangle; such triangles are counted in
  // refused and left out of the mesh.
  for (const auto &t : triangles)
    if (mesh.add_face(ids[static_cast<std::size_t>(t[0])], ids[static_cast<std::size_t>(t[1])],
                      ids[static_cast<std::size_t>(t[2])]) == mesh.null_face())
      ++refused;
}

CgalLoop::~CgalLoop() = default;

double CgalLoop::RunMs(int iterations)
{
  // Loop_subdivision works in place, so each run subdivides a copy made before the clock starts,
  // and the stored mesh stays as built for the next run.
  CGAL::Surface_mesh<Kernel::Point_3> copy(m_mesh->mesh);
  const auto start = std::chrono::steady_clock::now();
  CGAL::Subdivision_method_3::Loop_subdivision(copy, CGAL::parameters::number_of_iterations(iterations));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Read after the clock stops; each iteration splits every triangle into four, so two iterations
  // give 16 faces per input face.
  vertices = copy.number_of_vertices();
  faces = copy.number_of_faces();
  return ms;
}
