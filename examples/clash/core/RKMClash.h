#pragma once

// The clash pipeline: the scene (meshes and their placements), the options and the report of the exact
// clash test, and the steps from reading the meshes to writing the curves and the picture.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RKMBVHTree.h"
#include "RKMBVHTreeBuilder.h"
#include "RKMMathPoint.h"
#include "RKMMathTransformation.h"
#include "RKMMeshReader.h"
#include "RKMRef.h"

class RKMBVHNodeConst;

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

// The pieces of FindClashes that walks of their own over two meshes take up (the kept hierarchies of
// RKMClashSession.h), so that they decide on the same coordinates by the same tests.

/// A mesh's hierarchy as FindClashes builds it, on points of the caller's choice: leaves of a few
/// triangles, each leaf's AABB (float, rounded outward) enclosing its triangles' points less `centre`,
/// the centre of the points' box.
struct MeshHierarchy
{
  RKMRef<RKMBVHTree> tree;
  /// The mesh's triangles in the order of the leaves; LeafTriangles gives a leaf's range of them.
  std::vector<int> triangles;
  RKMMathPoint centre;
  long nodes = 0;
};

/// Builds it over `points`, one per vertex of `mesh`. False with a message when the builder fails or
/// memory runs out. Never throws.
bool BuildHierarchy(const Mesh &mesh, const std::vector<RKMMathPoint> &points,
                    RKMBVHTreeBuilder::SpatialOptimization strategy, MeshHierarchy &out, std::string &error) noexcept;

/// The range [first, first + count) of MeshHierarchy::triangles a leaf holds; false for a node that
/// holds none.
bool LeafTriangles(const RKMBVHNodeConst &node, int &first, int &count);

/// The coordinates FindClashes decides on for a scene (placed, scaled by one power of two and, in the
/// gridded mode, snapped) and its tests of a pair of triangles on them.
class ExactScene
{
public:
  ExactScene();
  ~ExactScene();
  ExactScene(const ExactScene &) = delete;
  ExactScene &operator=(const ExactScene &) = delete;

  /// FindClashes's placing of `meshes`, which must outlive the scene. False with its message. May
  /// throw std::bad_alloc.
  bool Make(const std::vector<PlacedMesh> &meshes, bool gridded, std::string &error);
  /// How far the grid moved a coordinate at most, in placed units; 0 in the adaptive mode.
  double GridShift() const;
  double ShortestEdge() const;
  long DegenerateTriangles() const;
  /// Placed lengths are scene ones times 2^Exponent().
  int Exponent() const;
  std::array<double, 3> ToPlaced(const RKMMathPoint &p) const;
  double ToPlaced(double length) const;
  /// The box of a triangle's corners in scene coordinates, exact.
  void TriangleBox(int object, int triangle, double *lo, double *hi) const;
  /// FindClashes's contact point of two meshes found to touch at these triangles.
  void TouchingMinimum(int a, int ta, int b, int tb, MeshMinimum &out) const;
  /// Below this (scene units) the distance tests count a length as null: it widens their reach.
  static double SmallLength();
  /// Every two points of a scene are nearer than this, in scene units.
  static double FarReach();

  /// The tests of one thread.
  class Leaves
  {
  public:
    explicit Leaves(const ExactScene &scene);
    ~Leaves();
    Leaves(Leaves &&) noexcept;
    /// The exact test of triangle ta of object a against tb of b, its contact recorded into `out` as
    /// FindClashes records it (with its curve segment). False when it could not decide for lack of
    /// memory. May throw std::bad_alloc.
    bool Clash(int a, int ta, int b, int tb, ObjectPairReport &out);
    /// The proximity query's test: true when the triangles are within sqrt(maxSq) (scene units), with
    /// their squared distance and closest points in scene units.
    bool Near(int a, int ta, int b, int tb, double maxSq, double &d2, RKMMathPoint &p1, RKMMathPoint &p2);

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
  };

private:
  struct Impl;
  std::unique_ptr<Impl> m;
};
} // namespace rkmclash
