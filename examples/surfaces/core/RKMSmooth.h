#pragma once

// Smoothing a triangle mesh with PN triangles: unit vertex normals, one cubic PN triangle per face,
// each sampled on a regular grid of barycentric weights, the samples that faces share merged so that
// the result is one mesh with a normal at every vertex.

#include <array>
#include <string>
#include <vector>

#include "RKMMeshReader.h"

namespace rkmsurfaces
{
/// A triangle mesh with a unit normal at every vertex. Triangle entries are 0-based indices.
struct NormalMesh
{
  std::vector<std::array<double, 3>> vertices, normals;
  std::vector<std::array<int, 3>> triangles;
};

/// Past this level the output of a large mesh outgrows int indices long before it is useful.
constexpr int kMaxLevel = 64;

/// Angle-weighted unit normals of the mesh's vertices: each face adds its unit normal times its angle
/// at the vertex. Where those cancel, the vertex takes the normal of its first face with an area;
/// a vertex on no such face takes (0, 0, 1). Never NaN for finite coordinates. False with a message
/// for a triangle index out of range or when memory runs out.
bool VertexNormals(const rkmclash::Mesh &mesh, std::vector<std::array<double, 3>> &normals, std::string &error);

/// The PN triangle of every face, from its corners and their `normals`, sampled at barycentric
/// weights (i, j, k) / level and cut into level² triangles of the face's orientation; positions and
/// the quadratic normals (unit; the linear blend of the corner normals where that vanishes). Vertex
/// v of the input is output vertex v, with its own position and normal. Then, face after face, come
/// the level − 1 samples inside each of its edges that no earlier face has (keyed by the edge's two
/// vertices and the step from the lower index, so every face on an edge uses the same vertices) and
/// the samples inside the face. The result has V + E·(level − 1) + F·(level − 1)(level − 2)/2
/// vertices and F·level² triangles, face f's from f·level² on. False
/// with a message for a level outside 1…kMaxLevel, a triangle index out of range, normals not one per
/// vertex, an output too large for int indices, or when memory runs out; `out` is then unchanged.
bool SmoothPN(const rkmclash::Mesh &mesh, const std::vector<std::array<double, 3>> &normals, int level, NormalMesh &out,
              std::string &error);

/// The first vertex whose position or normal has a component that is not finite, or −1.
long FirstNonFinite(const NormalMesh &mesh);
} // namespace rkmsurfaces
