#pragma once

// The clash pipeline: the scene (meshes and their placements), the options and the report of the exact
// clash test, and the steps from reading the meshes to writing the curves and the picture.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "RKMBVHTreeBuilder.h"
#include "RKMMathTransformation.h"
#include "RKMMeshReader.h"

namespace rkmclash
{
/// A mesh placed in the scene by a rigid motion (rotation, then translation).
struct PlacedMesh
{
  Mesh mesh;
  RKMMathTransformation placement;
};

/// A mesh file to read and where to put its mesh.
struct MeshFile
{
  std::string path;
  RKMMathTransformation placement;
};

enum class ContactKind
{
  /// The triangles pass through each other: their intersection segment has length and each
  /// triangle has vertices strictly on both sides of the other's plane.
  Crossing,
  /// They meet only on their boundaries: at a point, or along a segment on one's surface.
  Touching,
  /// They lie in one plane and overlap with positive area.
  CoplanarOverlap
};

struct TrianglePair
{
  int triangle[2];
  ContactKind kind;
};

/// A piece of an intersection curve, from the exact contact, in scene coordinates.
struct CurveSegment
{
  std::array<double, 3> from, to;
};

struct ObjectPairReport
{
  int object[2];
  long crossing = 0, touching = 0, coplanar = 0;
  std::vector<TrianglePair> pairs;
  std::vector<CurveSegment> curves;
};

/// Two triangles of two meshes within the clearance, with their distance and a closest point on each,
/// in placed coordinates.
struct NearTrianglePair
{
  int triangle[2];
  double distance;
  std::array<double, 3> from, to;
};

/// The smallest distance between two meshes and the triangles and points that realise it. Meshes that
/// touch (the exact clash test found a contact) are at distance 0, with a contact point in both.
struct MeshMinimum
{
  bool touching = false;
  /// -1 when the meshes have no triangle to measure.
  int triangle[2] = {-1, -1};
  double distance = 0.0;
  std::array<double, 3> from{}, to{};
};

struct ProximityPairReport
{
  int object[2];
  /// Every triangle pair within the clearance, stored or not, and the least and greatest of their
  /// distances (0 when there is none).
  long within = 0;
  double smallest = 0.0, largest = 0.0;
  /// The first ClashOptions::maxPairs of them in the walk's order, which does not depend on the threads.
  std::vector<NearTrianglePair> pairs;
  MeshMinimum minimum;
  /// The two walks of this pair of meshes, and the triangle pairs each measured.
  double withinSeconds = 0.0, minimumSeconds = 0.0;
  long withinMeasured = 0, minimumMeasured = 0;
};

struct ClashOptions
{
  /// Snap the placed coordinates to the grid of their box instead of deciding on them as they are.
  bool gridded = false;
  /// How the hierarchies are built: flat, grid (linear time) or greedy.
  RKMBVHTreeBuilder::SpatialOptimization strategy = RKMBVHTreeBuilder::Basic;
  /// Threads the walk runs on; 0 or less for the machine's cores. The pairs found and their order do
  /// not depend on it.
  int threads = 0;
  /// After the clash query, the proximity query: every pair of triangles of two meshes within
  /// `clearance` (scene units, finite and not negative), and the minimum distance of each pair of
  /// meshes whose placed volumes come that near.
  bool proximity = false;
  double clearance = 0.0;
  /// Triangle pairs within the clearance kept per pair of meshes; those beyond are only counted.
  long maxPairs = 1000000;
  /// Called now and then with a fraction done, for a progress line.
  std::function<void(const char *phase, double fraction)> progress;
};

struct ClashReport
{
  std::vector<ObjectPairReport> pairs;
  /// Placing (and snapping) the coordinates, building the hierarchies, walking them.
  double prepareSeconds = 0.0, buildSeconds = 0.0, walkSeconds = 0.0;
  long objectPairsTested = 0, trianglePairsTested = 0;
  /// Threads the walk ran on.
  int threads = 1;
  /// Triangles without area (collinear vertices), tested as the segments or points they are: they
  /// meet others at most in a point or along a segment, so their contacts are touching ones.
  long degenerateTriangles = 0;
  /// Gridded mode: how far the grid moved a coordinate at most, and the shortest edge of the scene
  /// before snapping, in scene units. A shift that is not small against that edge means that the
  /// snapped scene may differ from the placed one in more than touching contacts.
  double gridShift = 0.0, shortestEdge = 0.0;
  /// The proximity query, when asked for: the pairs of meshes whose placed volumes come within the
  /// clearance, in increasing order of their indices, and the time of its phases (finding those pairs,
  /// then all their walks within the clearance and all their minimum walks).
  std::vector<ProximityPairReport> proximity;
  double nearMeshesSeconds = 0.0, withinSeconds = 0.0, minimumSeconds = 0.0;
};

// The functions that answer a bool throw nothing: they return false with a message, which starts with
// "out of memory" when memory ran out (or is empty, when even the message could not be made).

/// For programs: sets memory aside that the first failed allocation gets back (through the new
/// handler), so that running out is reported like any failure. Without it, an exception may find no
/// memory to be made in and end the process. False when even the reserve cannot be had.
bool ReserveMemoryForFailures() noexcept;

/// The scenes made without a file, of the bunny and a copy of it: crossing it (turned and shifted), or
/// placed close to it without touching, for the proximity query.
enum class BuiltInScene
{
  Crossing,
  Close
};

/// Reads the files and places each mesh as its file says; with no file, the built-in scene of the
/// bunny given as OBJ text. At least two meshes are needed. `readSeconds` is the time taken;
/// `progress` hears of each file's reading.
bool LoadScene(const std::vector<MeshFile> &files, const char *builtInBunnyObj, std::vector<PlacedMesh> &meshes,
               double &readSeconds, std::string &error,
               const std::function<void(const std::string &path, double fraction)> &progress = {},
               BuiltInScene builtIn = BuiltInScene::Crossing);

/// Finds every contact between triangles of different meshes, exactly, on the placed coordinates
/// (snapped in the gridded mode). False with a message when the input cannot be handled (no mesh, a
/// triangle with a bad index, a coordinate that is not finite, coordinates so far apart in magnitude
/// that one power of two cannot bring them all into range without losing bits, or coordinates that
/// cannot be snapped in the gridded mode, a clearance that is negative or not finite, a negative
/// maxPairs).
bool FindClashes(const std::vector<PlacedMesh> &meshes, const ClashOptions &options, ClashReport &report,
                 std::string &error);

/// Every pair of triangles of two meshes tested exactly, without any hierarchy: the reference the
/// hierarchy walk must agree with.
ObjectPairReport BruteForcePair(const std::vector<PlacedMesh> &meshes, int a, int b, bool gridded);

/// The placed coordinates of a mesh's vertices, as the clash test sees them.
std::vector<std::array<double, 3>> PlacedVertices(const PlacedMesh &mesh);

/// A rotation by the given angles in degrees about x, then y, then z, followed by a translation.
RKMMathTransformation MakePlacement(double tx, double ty, double tz, double rxDeg, double ryDeg, double rzDeg);

/// The files the report is written to: PREFIX_curves.obj, PREFIX.svg and, with the proximity query,
/// PREFIX_clearance.obj. A prefix that ends with a slash, or names a directory, stands for the prefix
/// "clash" in it.
struct OutputFiles
{
  std::string curves, picture, clearance;
};
OutputFiles OutputFilesFor(const std::string &prefix);

/// Writes the curves, the picture (seen along axis 0, 1 or 2) and, when the report has the proximity
/// query, the clearance segments, creating missing directories.
bool WriteOutputs(const OutputFiles &files, const std::vector<PlacedMesh> &meshes, const ClashReport &report, int axis,
                  std::string &error);

/// Writes the curves as OBJ polylines (one `l` per segment).
bool WriteCurvesObj(const std::string &path, const ClashReport &report, std::string &error);

/// Writes the proximity query as OBJ polylines: an object per pair of meshes with one `l` from closest
/// point to closest point for each stored triangle pair, and an object `minimum_i_j` with the segment
/// of the minimum distance of meshes i and j.
bool WriteClearanceObj(const std::string &path, const ClashReport &report, std::string &error);

/// Writes an SVG: the meshes' edges in light outline, seen along axis 0, 1 or 2, the curves over
/// them in a strong colour, and the clearance segments in a second one with each minimum marked.
bool WriteSvg(const std::string &path, const std::vector<PlacedMesh> &meshes, const ClashReport &report, int axis,
              std::string &error);
} // namespace rkmclash
