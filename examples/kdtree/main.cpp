// Indexes a mesh's vertices in a KD tree and finds the vertices within a radius of a query point by
// descending it: a node whose box lies farther than the radius is skipped, the vertices of the
// leaves reached are tested one by one. The answer is checked against testing every vertex. Then the
// same vertices are split at their median by x with the selection list, as a KD tree's builder
// would split them. With no mesh it runs on the built-in bunny.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "RKM3DPointSetKDTree.h"
#include "RKMMeshReader.h"
#include "RKMSelectionListOfPositionInt.h"

// Text of an OBJ mesh, parsed with ReadMeshFromMemory under the "obj" hint when no mesh path is
// given.
extern const char *const kEmbeddedBunnyObj;

namespace
{
using namespace rkmclash;

void Usage(FILE *to)
{
  std::fprintf(to, "usage: rkm_kdtree [options] [mesh]\n"
                   "  Puts the vertices of the mesh (OBJ, STL, OFF or PLY; default: a built-in bunny) in a KD\n"
                   "  tree, finds those within a radius of a point by descent and checks them by brute force,\n"
                   "  then splits the vertices at their median by x with the selection list.\n"
                   "  --leaf L        the tree's leaf size (default 10)\n"
                   "  --radius R      the radius (default: 5%% of the box diagonal)\n"
                   "  --at X Y Z      the query point (default: the middle vertex of the file)\n");
}

int Fail(const std::string &message)
{
  // An empty message stands for an allocation failure: the tree size check, a failed Append and
  // the bad_alloc handler in main all pass std::string().
  std::fprintf(stderr, "rkm_kdtree: %s\n", message.empty() ? "out of memory" : message.c_str());
  return 1;
}

// Squared distance from q to the box (xmin, xmax, ymin, ymax, zmin, zmax); 0 inside.
double SquareDistanceToBox(const double *b, const RKMMathPoint &q)
{
  double d2 = 0;
  for (int a = 0; a < 3; ++a)
  {
    const double below = b[2 * a] - q[a], above = q[a] - b[2 * a + 1];
    // The gap is how far q lies outside [min, max] on this axis, or zero inside it; e.g. x in [0,
    // 2] with q.x = 5 gives below = -5, above = 3, so 9 is added.
    const double gap = below > 0 ? below : (above > 0 ? above : 0);
    d2 += gap * gap;
  }
  return d2;
}

// Appends the caller's indices of the vertices within sqrt(r2) of q; counts the nodes visited.
void Within(const RKM3DPointSetKDTree &node, const RKMMathPoint &q, double r2, std::vector<int> &found, int &visited)
{
  ++visited;
  // Even the box's nearest point lies beyond the radius, so no vertex under this node can qualify
  // and the whole subtree is skipped; it still counts as visited.
  if (SquareDistanceToBox(node.GetBoxLimits(), q) > r2)
    return;
  RKM3DPointSetKDTree left, right;
  // S_OK from GetChildren marks an inner node. Any other result is treated as a leaf, whose points
  // are tested one by one.
  if (node.GetChildren(left, right) == S_OK)
  {
    Within(left, q, r2, found, visited);
    Within(right, q, r2, found, visited);
    return;
  }
  // GetIndex maps the leaf's i-th point back to its position in the array given to the tree, so
  // found uses the same vertex numbers as the brute-force list.
  for (int i = 0; i < node.GetSize(); ++i)
    if (node.GetPoint(i)->SquareDistanceTo(q) <= r2)
      found.push_back(node.GetIndex(i));
}

// Less-than on x alone, as 1 or 0; this is the comparator that select and partitionCheck take.
unsigned char ByX(const RKMMathPoint &a, const RKMMathPoint &b) { return a.x < b.x; }

int Run(int argc, char **argv)
{
  std::string meshPath;
  // leaf is parsed as a double and is only cast after it is checked to be whole. A radius of 0
  // means none was given, since --radius accepts only positive values.
  double leaf = 10, radius = 0, at[3] = {0, 0, 0};
  bool haveAt = false;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h")
    {
      Usage(stdout);
      return 0;
    }
    // If an option's values are missing, it falls through to the unknown-option branch because it
    // starts with '-'; e.g. a trailing "--leaf" prints "unknown option '--leaf'".
    if (arg == "--leaf" && i + 1 < argc)
    {
      if (!ParseFiniteNumber(argv[++i], leaf) || leaf < 1 || leaf > 1e6 || leaf != std::floor(leaf))
        return Fail("--leaf takes a whole number from 1 to 10^6");
    }
    else if (arg == "--radius" && i + 1 < argc)
    {
      if (!ParseFiniteNumber(argv[++i], radius) || !(radius > 0))
        return Fail("--radius takes a positive number");
    }
    else if (arg == "--at" && i + 3 < argc)
    {
      for (double &c : at)
        if (!ParseFiniteNumber(argv[++i], c))
          return Fail(std::string("--at: '") + argv[i] + "' is not a number");
      haveAt = true;
    }
    else if (!arg.empty() && arg[0] == '-')
    {
      Fail("unknown option '" + arg + "'");
      Usage(stderr);
      return 1;
    }
    else if (meshPath.empty())
      meshPath = arg;
    else
      return Fail("give one mesh at most");
  }

  Mesh mesh;
  std::string error;
  const bool read = meshPath.empty() ? ReadMeshFromMemory(kEmbeddedBunnyObj, "obj", "bunny (built in)", mesh, error)
                                     : ReadMesh(meshPath, mesh, error);
  if (!read)
    return Fail(error);
  // The count must fit in an int, the type the tree, the loops and the list indices use.
  if (mesh.vertices.empty() || mesh.vertices.size() > 0x7FFFFFFFu)
    return Fail(mesh.name + ": no vertices, or more than 2^31 - 1");
  const int n = static_cast<int>(mesh.vertices.size());
  std::vector<RKMMathPoint> points(mesh.vertices.size());
  for (size_t v = 0; v < points.size(); ++v)
    points[v] = {mesh.vertices[v][0], mesh.vertices[v][1], mesh.vertices[v][2]};
  std::printf("mesh: %s, %d vertices\n", meshPath.empty() ? "bunny (built in)" : meshPath.c_str(), n);

  const RKM3DPointSetKDTree tree(points.data(), n, static_cast<int>(leaf));
  if (tree.GetSize() != n)
    return Fail(std::string());
  const RKMMathBox box = tree.GetBox();
  const double diagonal = box.GetLow().DistanceTo(box.GetHigh());
  std::printf("tree: leaf size %d, %zu nodes, box diagonal %.6g\n", tree.GetLeafSize(), tree.GetTreeSize(), diagonal);

  if (radius == 0)
    radius = 0.05 * diagonal;
  // With the default point, that vertex is at distance 0, so both searches find at least one
  // vertex.
  const RKMMathPoint q = haveAt ? RKMMathPoint(at[0], at[1], at[2]) : points[points.size() / 2];
  std::vector<int> found, expected;
  int visited = 0;
  Within(tree, q, radius * radius, found, visited);
  for (int v = 0; v < n; ++v)
    if (points[static_cast<size_t>(v)].SquareDistanceTo(q) <= radius * radius)
      expected.push_back(v);
  // Descent yields indices in leaf order, while the brute-force list is ascending; sorting makes
  // the two directly comparable.
  std::sort(found.begin(), found.end());
  std::printf("within %.6g of (%.6g, %.6g, %.6g): %zu vertices by descent (%d nodes visited), %zu by brute force: "
              "%s\n",
              radius, q.x, q.y, q.z, found.size(), visited, expected.size(), found == expected ? "same" : "DIFFERENT");
  if (found != expected)
    return 1;

  RKMSelectionListOfPositionInt list;
  for (int v = 0; v < n; ++v)
    if (FAILED(list.Append(points[static_cast<size_t>(v)], v)))
      return Fail(std::string());
  // Positions are 1-based, from 1 to n as passed to select. n = 5 gives k = 3; n = 4 gives k = 2,
  // the lower median.
  const int k = (n + 1) / 2;
  if (n == 1)
  {
    std::printf("median by x: the only vertex\n");
    return 0;
  }
  // The run fails unless both select and partitionCheck return S_OK for position k.
  if (list.select(1, n, k, ByX) != S_OK || list.partitionCheck(1, n, k, ByX) != S_OK)
    return Fail("the median selection failed");
  RKMMathPoint median;
  int index = -1;
  list.GetPoint(k, median);
  list.GetIndex(k, index);
  int below = 0, above = 0;
  // Only strictly smaller and strictly larger x are counted; ties with the median count in
  // neither.
  for (const RKMMathPoint &p : points)
    below += p.x < median.x, above += p.x > median.x;
  std::printf("median by x: vertex %d at position %d of %d, x = %.6g; %d vertices have a smaller x, %d a larger\n",
              index, k, n, median.x, below, above);
  // For the k-th smallest, fewer than k vertices lie strictly below it and at most n - k strictly
  // above; e.g. x = 1, 2, 2, 2, 9 with k = 3 gives median 2, below 1 < 3 and above 1 <= 2.
  return below < k && above <= n - k ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
  try
  {
    // Run reports its own errors. Only bad_alloc escapes to here, and it is reported as out of
    // memory.
    return Run(argc, argv);
  }
  catch (const std::bad_alloc &)
  {
    return Fail(std::string());
  }
}
