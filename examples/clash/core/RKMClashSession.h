#pragma once

// The clash pipeline for callers that hold their meshes as arrays in memory of their own (a scripting
// language's arrays, a renderer's buffers) and ask about two meshes at a time, each with a 4×4 rigid
// matrix: the checks that turn such arrays into meshes once, the meshes that keep their hierarchy, and
// the queries of one pair of them.

#include <string>

#include "RKMClash.h"
#include "RKMMathTransformation.h"
#include "RKMMeshReader.h"

namespace rkmclash
{
/// A read-only two-dimensional array in the caller's memory: `rows` × `columns` elements of one type,
/// element (i, j) at `data` + i·`rowStride` + j·`columnStride` bytes (strides may be negative).
struct ArrayView
{
  enum class Type
  {
    Float64,
    Int32,
    Int64,
    UInt32,
    UInt64
  };
  const void *data = nullptr;
  Type type = Type::Float64;
  long rows = 0, columns = 0;
  long rowStride = 0, columnStride = 0;
};

/// Checks the arrays and copies them into `out`: `vertices` n × 3 of Float64, every coordinate
/// finite; `triangles` m × 3 of an integer type, every index in [0, n); neither empty, and n below
/// 2^31. False with a message that names the array and its first bad row, as
/// "triangles[7]: index 12 is out of range 0..9", and `out` unchanged. Never throws.
bool MeshFromArrays(const ArrayView &vertices, const ArrayView &triangles, Mesh &out, std::string &error);

/// The rigid motion of a 4×4 matrix given row by row: the rotation in the upper left 3×3, the
/// translation in the last column, the last row 0 0 0 1. False with a message that starts with
/// "placement" when a number is not finite, the last row differs, or the 3×3 part is not a proper
/// rotation to a relative 1e-9 (a scaling, a shear or a mirror).
bool RigidPlacement(const double (&rows)[16], RKMMathTransformation &out, std::string &error);

/// The 4×4 matrix, row by row, of a placement.
void PlacementRows(const RKMMathTransformation &placement, double (&rows)[16]);

/// A mesh with its hierarchy, built once in the mesh's own coordinates and kept: each query places the
/// mesh by its rigid motion and walks that hierarchy as it is, placing only the vertices (linear time)
/// for the exact tests at the leaves. Read-only once made, so queries on any threads may share it.
class KeptMesh
{
public:
  /// Takes the mesh and builds its hierarchy. False with a message, and nothing kept, when the mesh
  /// is empty, a coordinate is not finite or memory runs out. Never throws.
  bool Make(Mesh mesh, std::string &error) noexcept;
  const Mesh &GetMesh() const { return m_mesh; }
  const MeshHierarchy &Hierarchy() const { return m_hierarchy; }
  /// The largest magnitude of a coordinate of the mesh: with the placement's, it bounds the rounding
  /// of the placed coordinates.
  double Magnitude() const { return m_magnitude; }
  /// Hierarchies KeptMesh::Make has built in this process: a count that queries never raise.
  static long HierarchiesBuilt();

private:
  Mesh m_mesh;
  MeshHierarchy m_hierarchy;
  double m_magnitude = 0.0;
};

// The queries of two kept meshes, a placed by placementA (object 0) and b by placementB (object 1),
// which may be the same mesh. Each decides on FindClashes's scene of the two (placed, and snapped when
// `gridded`) by its tests, and walks the two kept hierarchies with b's placement relative to a's, the
// pairs of nodes tested as placed volumes with a slack that covers the rounding of the placements and
// the grid's moves: a pair of triangles FindClashes finds is never pruned. The walk's order differs
// from FindClashes's, so the triangle pairs come ordered by triangle of a, then triangle of b. Never
// throw; false with a message (FindClashes's for a scene it refuses).

/// Every contact, into `out` (object 0 and 1): the same pairs, kinds, counts and curve segments as
/// FindClashes's, its pairs in increasing order, each crossing pair's segment (when its ends could be
/// built) in the order of its pair.
bool KeptClash(const KeptMesh &a, const RKMMathTransformation &placementA, const KeptMesh &b,
               const RKMMathTransformation &placementB, bool gridded, int threads, ObjectPairReport &out,
               std::string &error);

/// Every triangle pair within `distance` (placed units, finite, not negative) by FindClashes's test of
/// a triangle pair within its clearance: how many into `out.within`, their least and greatest distance
/// into `smallest` and `largest`, and the first `maxPairs` of them in increasing order into
/// `out.pairs`. `out.minimum` is left alone.
bool KeptWithin(const KeptMesh &a, const RKMMathTransformation &placementA, const KeptMesh &b,
                const RKMMathTransformation &placementB, double distance, long maxPairs, bool gridded, int threads,
                ProximityPairReport &out, std::string &error);

/// The minimum distance with its triangles and witness points, as FindClashes's proximity query
/// measures it: the least distance of its triangle test over all pairs, ties to the least pair. Meshes
/// that touch are at 0, with the contact point of their least touching pair twice. The branch and
/// bound runs on one thread.
bool KeptMinimum(const KeptMesh &a, const RKMMathTransformation &placementA, const KeptMesh &b,
                 const RKMMathTransformation &placementB, bool gridded, int threads, MeshMinimum &out,
                 std::string &error);
} // namespace rkmclash
