// PN-triangle smoothing of a mesh: vertex normals, the edge table that numbers the samples faces
// share, and the sampling of each face's PN triangle.

#include "RKMSmooth.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMPolyMathPNTriangleSurface.h"

namespace rkmsurfaces
{
namespace
{
using Vec = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;

RKMMathPoint ToPoint(const Vec &v) { return {v[0], v[1], v[2]}; }
RKMMathVector ToVector(const Vec &v) { return {v[0], v[1], v[2]}; }
Vec ToArray(const RKMMathVector &v) { return {v.x, v.y, v.z}; }

bool IndicesInRange(const rkmclash::Mesh &mesh, std::string &error)
{
  const long long n = static_cast<long long>(mesh.vertices.size());
  for (std::size_t f = 0; f < mesh.triangles.size(); ++f)
    for (int v : mesh.triangles[f])
      if (v < 0 || v >= n)
      {
        error = "triangle " + std::to_string(f) + " has vertex index " + std::to_string(v) + " out of range (0.." +
                std::to_string(n - 1) + ")";
        return false;
      }
  return true;
}

// A face's unit normal in its orientation, and twice its area; 0 for a face without area or with
// coordinates so large that the cross product overflows.
double FaceNormal(const RKMMathPoint p[3], RKMMathVector &n)
{
  n = (p[1] - p[0]) ^ (p[2] - p[0]);
  const double square = n.SquareNorm();
  // Far from underflow and overflow the plain length is exact to rounding; elsewhere the scaled one.
  if (square > 1e-200 && square < 1e200)
  {
    const double length = std::sqrt(square);
    n = n * (1.0 / length);
    return length;
  }
  const double length = n.Norm();
  return std::isfinite(length) && n.Normalize() == S_OK ? length : 0.0;
}

// Every face corner's edge, numbered once per unordered vertex pair: the edges of a vertex are
// bucketed at their lower end and sorted by the higher one, which costs O(F log d) for vertices of
// degree d.
struct EdgeTable
{
  // slot 3f + s: edge s of face f, from its corner s to corner (s + 1) % 3.
  std::vector<int> edgeOfSlot;
  int edges = 0;
};

void BuildEdges(const rkmclash::Mesh &mesh, EdgeTable &table)
{
  const std::size_t nv = mesh.vertices.size(), slots = 3 * mesh.triangles.size();
  std::vector<int> start(nv + 1, 0);
  for (const auto &t : mesh.triangles)
    for (int s = 0; s < 3; ++s)
      ++start[static_cast<std::size_t>(std::min(t[s], t[(s + 1) % 3])) + 1];
  for (std::size_t v = 0; v < nv; ++v)
    start[v + 1] += start[v];
  // (higher end, slot), bucketed by the lower end.
  std::vector<std::pair<int, int>> bucket(slots);
  std::vector<int> fill(start.begin(), start.end() - 1);
  for (std::size_t f = 0; f < mesh.triangles.size(); ++f)
    for (int s = 0; s < 3; ++s)
    {
      const int a = mesh.triangles[f][s], b = mesh.triangles[f][(s + 1) % 3];
      bucket[static_cast<std::size_t>(fill[static_cast<std::size_t>(std::min(a, b))]++)] = {
          std::max(a, b), static_cast<int>(3 * f + s)};
    }
  table.edgeOfSlot.assign(slots, -1);
  int edges = 0;
  for (std::size_t v = 0; v < nv; ++v)
  {
    const auto first = bucket.begin() + start[v], last = bucket.begin() + start[v + 1];
    std::sort(first, last);
    for (auto it = first; it != last; ++it)
    {
      if (it == first || it->first != (it - 1)->first)
        ++edges;
      table.edgeOfSlot[static_cast<std::size_t>(it->second)] = edges - 1;
    }
  }
  table.edges = edges;
}

// What every face of a level shares, on the lattice of points (i, j) with i counting towards corner 2
// and j towards corner 3 (corner 1 is (0, 0)): the barycentric weights (a, b, c) of each point, the
// corners, the points inside each edge, those inside the face, and the level² small triangles.
struct Grid
{
  std::vector<std::array<double, 3>> weights;
  int corner[3];
  // Edge s runs from corner s to corner s + 1; entry q − 1 is its point q steps from corner s.
  std::vector<int> edge[3];
  std::vector<int> inside;
  std::vector<std::array<int, 3>> triangles;
};

Grid MakeGrid(int n)
{
  Grid g;
  auto at = [n](int i, int j) { return i * (2 * n + 3 - i) / 2 + j; };
  g.weights.resize(static_cast<std::size_t>((n + 1) * (n + 2) / 2));
  for (int i = 0; i <= n; ++i)
    for (int j = 0; i + j <= n; ++j)
      g.weights[static_cast<std::size_t>(at(i, j))] = {static_cast<double>(i) / n, static_cast<double>(j) / n,
                                                       static_cast<double>(n - i - j) / n};
  g.corner[0] = at(0, 0), g.corner[1] = at(n, 0), g.corner[2] = at(0, n);
  for (int q = 1; q < n; ++q)
  {
    g.edge[0].push_back(at(q, 0));
    g.edge[1].push_back(at(n - q, q));
    g.edge[2].push_back(at(0, n - q));
  }
  for (int i = 1; i < n; ++i)
    for (int j = 1; i + j < n; ++j)
      g.inside.push_back(at(i, j));
  // (i, j), (i + 1, j), (i, j + 1) and (i + 1, j), (i + 1, j + 1), (i, j + 1) turn like corners 1, 2, 3.
  for (int i = 0; i < n; ++i)
    for (int j = 0; i + j < n; ++j)
    {
      g.triangles.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
      if (i + j + 1 < n)
        g.triangles.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return g;
}

bool SmoothOrThrow(const rkmclash::Mesh &mesh, const std::vector<Vec> &normals, int n, NormalMesh &result,
                   std::string &error)
{
  if (mesh.triangles.size() > static_cast<std::size_t>(INT_MAX / 3))
  {
    error = "too many triangles for int indices";
    return false;
  }
  EdgeTable table;
  BuildEdges(mesh, table);
  const long long nv = static_cast<long long>(mesh.vertices.size());
  const long long nf = static_cast<long long>(mesh.triangles.size());
  const long long total = nv + table.edges * (n - 1LL) + nf * (n - 1LL) * (n - 2) / 2;
  if (total > INT_MAX || nf * n * n > INT_MAX)
  {
    error = "level " + std::to_string(n) + " gives more vertices or triangles than int indices can count";
    return false;
  }
  // Everything is appended in order, so the output is written once, front to back.
  NormalMesh out;
  out.vertices.reserve(static_cast<std::size_t>(total));
  out.normals.reserve(static_cast<std::size_t>(total));
  out.triangles.reserve(static_cast<std::size_t>(nf * n * n));
  out.vertices.insert(out.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
  out.normals.insert(out.normals.end(), normals.begin(), normals.end());

  const Grid grid = MakeGrid(n);
  // The output vertex of each edge's first inner point, from its lower vertex; −1 until a face on
  // the edge samples it.
  std::vector<int> edgeStart(static_cast<std::size_t>(table.edges), -1);
  // The output vertex of each lattice point of the face at hand.
  std::vector<int> lattice(grid.weights.size());
  std::vector<double> abc;
  abc.reserve(3 * grid.weights.size());
  std::vector<RKMMathPoint> points(grid.weights.size());
  std::vector<RKMMathVector> samplesNormals(grid.weights.size());
  for (std::size_t f = 0; f < mesh.triangles.size(); ++f)
  {
    const auto &t = mesh.triangles[f];
    RKMMathPoint corners[3];
    RKMMathVector cornerNormals[3];
    for (int k = 0; k < 3; ++k)
    {
      corners[k] = ToPoint(mesh.vertices[static_cast<std::size_t>(t[k])]);
      cornerNormals[k] = ToVector(normals[static_cast<std::size_t>(t[k])]);
      lattice[static_cast<std::size_t>(grid.corner[k])] = t[k];
    }
    const RKMPolyMathPNTriangleSurface pn(corners, cornerNormals);
    // The lattice points this face samples, gathered for one call into the library.
    abc.clear();
    auto sample = [&](int latticePoint)
    {
      const auto &w = grid.weights[static_cast<std::size_t>(latticePoint)];
      abc.insert(abc.end(), w.begin(), w.end());
    };
    // An edge's points are keyed by the step from its lower vertex; the first face on it samples them.
    for (int s = 0; s < 3; ++s)
    {
      int &start = edgeStart[static_cast<std::size_t>(table.edgeOfSlot[3 * f + static_cast<std::size_t>(s)])];
      const bool fromLower = t[s] < t[(s + 1) % 3];
      const bool first = start < 0;
      // Samples are appended after the face's gathering, in gathering order.
      if (first)
        start = static_cast<int>(out.vertices.size() + abc.size() / 3);
      for (int step = 1; step < n; ++step)
      {
        const int q = fromLower ? step : n - step;
        const int latticePoint = grid.edge[s][static_cast<std::size_t>(q - 1)];
        lattice[static_cast<std::size_t>(latticePoint)] = start + step - 1;
        if (first)
          sample(latticePoint);
      }
    }
    for (int latticePoint : grid.inside)
    {
      lattice[static_cast<std::size_t>(latticePoint)] = static_cast<int>(out.vertices.size() + abc.size() / 3);
      sample(latticePoint);
    }
    const int count = static_cast<int>(abc.size() / 3);
    pn.Evaluate(abc.data(), count, points.data(), samplesNormals.data(), 0);
    for (int k = 0; k < count; ++k)
    {
      // Where the quadratic field vanishes (corner normals that cancel) the linear blend stands in.
      if (samplesNormals[static_cast<std::size_t>(k)].SquareNorm() == 0.0)
        pn.Evaluate(abc[3 * k], abc[3 * k + 1], abc[3 * k + 2], points[static_cast<std::size_t>(k)],
                    samplesNormals[static_cast<std::size_t>(k)], 1);
      out.vertices.push_back(ToArray(points[static_cast<std::size_t>(k)].AsVector()));
      out.normals.push_back(ToArray(samplesNormals[static_cast<std::size_t>(k)]));
    }
    for (const auto &g : grid.triangles)
      out.triangles.push_back({lattice[static_cast<std::size_t>(g[0])], lattice[static_cast<std::size_t>(g[1])],
                               lattice[static_cast<std::size_t>(g[2])]});
  }
  result = std::move(out);
  return true;
}
} // namespace

bool VertexNormals(const rkmclash::Mesh &mesh, std::vector<Vec> &normals, std::string &error)
{
  try
  {
    if (!IndicesInRange(mesh, error))
      return false;
    const std::size_t nv = mesh.vertices.size();
    std::vector<RKMMathVector> sum(nv, RKMMathVector(0, 0, 0));
    std::vector<double> angles(nv, 0.0);
    std::vector<int> firstFace(nv, -1);
    auto corners = [&](std::size_t f, RKMMathPoint p[3])
    {
      for (int k = 0; k < 3; ++k)
        p[k] = ToPoint(mesh.vertices[static_cast<std::size_t>(mesh.triangles[f][k])]);
    };
    for (std::size_t f = 0; f < mesh.triangles.size(); ++f)
    {
      const auto &t = mesh.triangles[f];
      RKMMathPoint p[3];
      corners(f, p);
      RKMMathVector n;
      const double twiceArea = FaceNormal(p, n);
      if (!(twiceArea > 0))
        continue;
      // An angle as atan2 of the cross product's length (the same at every corner) and the dot
      // product is accurate however small or flat; the third is what the first two leave of pi,
      // exact enough for a weight.
      double angles3[3];
      for (int k = 0; k < 2; ++k)
        angles3[k] = std::atan2(twiceArea, (p[(k + 1) % 3] - p[k]) * (p[(k + 2) % 3] - p[k]));
      angles3[2] = std::max(0.0, kPi - angles3[0] - angles3[1]);
      for (int k = 0; k < 3; ++k)
      {
        const std::size_t v = static_cast<std::size_t>(t[k]);
        const double angle = angles3[k];
        sum[v] += n * angle;
        angles[v] += angle;
        if (firstFace[v] < 0)
          firstFace[v] = static_cast<int>(f);
      }
    }
    std::vector<Vec> out(nv);
    for (std::size_t v = 0; v < nv; ++v)
    {
      RKMMathVector n = sum[v];
      // A sum far shorter than the angles it adds up is what is left of normals that cancel, and
      // points nowhere in particular.
      const bool cancelled = !(n.Norm() > 1e-9 * angles[v]);
      if (cancelled || n.Normalize() != S_OK)
      {
        n = RKMMathVector(0, 0, 1);
        if (firstFace[v] >= 0)
        {
          RKMMathPoint p[3];
          corners(static_cast<std::size_t>(firstFace[v]), p);
          FaceNormal(p, n);
        }
      }
      out[v] = ToArray(n);
    }
    normals = std::move(out);
    return true;
  }
  catch (const std::bad_alloc &)
  {
    error = "out of memory while computing the vertex normals";
    return false;
  }
}

bool SmoothPN(const rkmclash::Mesh &mesh, const std::vector<Vec> &normals, int level, NormalMesh &out,
              std::string &error)
{
  if (level < 1 || level > kMaxLevel)
  {
    error = "the level must be a whole number from 1 to " + std::to_string(kMaxLevel);
    return false;
  }
  if (normals.size() != mesh.vertices.size())
  {
    error = "one normal per vertex is needed";
    return false;
  }
  if (!IndicesInRange(mesh, error))
    return false;
  try
  {
    return SmoothOrThrow(mesh, normals, level, out, error);
  }
  catch (const std::bad_alloc &)
  {
    error = "out of memory while sampling the PN triangles";
    return false;
  }
}

long FirstNonFinite(const NormalMesh &mesh)
{
  for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
    for (int k = 0; k < 3; ++k)
      if (!std::isfinite(mesh.vertices[v][k]) || (v < mesh.normals.size() && !std::isfinite(mesh.normals[v][k])))
        return static_cast<long>(v);
  return -1;
}
} // namespace rkmsurfaces
