#pragma once

// The clash pipeline for callers that hold their meshes as arrays in memory of their own (a scripting
// language's arrays, a renderer's buffers) and ask about two meshes at a time, each with a 4×4 rigid
// matrix: the checks that turn such arrays into meshes once, and the queries of one pair of meshes
// through FindClashes.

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
/// "placement" when a number is not finite, the last row differs, or the 3×3 part is not a proper rotation to a relative 1e-9 (a
/// scaling, a shear or a mirror).
bool RigidPlacement(const double (&rows)[16], RKMMathTransformation &out, std::string &error);

/// The 4×4 matrix, row by row, of a placement.
void PlacementRows(const RKMMathTransformation &placement, double (&rows)[16]);

/// FindClashes on the scene of `a` placed by `placementA` (object 0) and `b` by `placementB` (object
/// 1): `report.pairs` has one entry when their volumes meet, its pairs' first triangle from `a`, and
/// `report.proximity` one when `options.proximity` is set and they come within the clearance. The
/// meshes are copied into the scene for the call, which makes `a` and `b` free to be the same mesh.
/// Never throws; the messages are FindClashes's.
bool ClashPair(const Mesh &a, const RKMMathTransformation &placementA, const Mesh &b,
               const RKMMathTransformation &placementB, const ClashOptions &options, ClashReport &report,
               std::string &error);

/// The minimum distance of the two placed meshes with its triangles and witness points (one contact
/// point twice when they touch), by the proximity query with the clearance set to the gap of the
/// placed meshes' boxes: their pair is sure to be measured, and few triangle pairs lie that near.
/// Never throws.
bool MinimumDistance(const Mesh &a, const RKMMathTransformation &placementA, const Mesh &b,
                     const RKMMathTransformation &placementB, bool gridded, int threads, MeshMinimum &out,
                     std::string &error);
} // namespace rkmclash
