// The smoothing against its own faces sampled one by one: every sample of every face is exactly one
// output vertex, the counts are those of the merged grid, and nothing is NaN, on the bunny, on random
// non-manifold soups and on normals that cancel.

#include "RKMSmooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "RKMMathPoint.h"
#include "RKMMathVector.h"
#include "RKMPolyMathPNTriangleSurface.h"

namespace
{
using rkmclash::Mesh;
using rkmsurfaces::NormalMesh;
using Vec = std::array<double, 3>;

size_t Edges(const Mesh &mesh)
{
  std::set<std::pair<int, int>> edges;
  for (const auto &t : mesh.triangles)
    for (int s = 0; s < 3; ++s)
      edges.insert(std::minmax(t[s], t[(s + 1) % 3]));
  return edges.size();
}

NormalMesh Smooth(const Mesh &mesh, int level, std::vector<Vec> &normals)
{
  std::string error;
  NormalMesh out;
  EXPECT_TRUE(rkmsurfaces::VertexNormals(mesh, normals, error)) << error;
  EXPECT_TRUE(rkmsurfaces::SmoothPN(mesh, normals, level, out, error)) << error;
  return out;
}

// A triangle turned to start at its smallest index, so that equal triangles of one orientation compare
// equal.
std::array<int, 3> Canonical(std::array<int, 3> t)
{
  std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  return t;
}

// Counts, finite unit normals, and each face's PN triangle evaluated on its own: every sample lies
// within `tol` of exactly one output vertex, whose normal is the sample's; every output vertex is
// some sample; and face f's level² triangles, from f·level² on, are its lattice's, turned like it.
void Check(const Mesh &mesh, int level, double tol)
{
  std::vector<Vec> normals;
  const NormalMesh out = Smooth(mesh, level, normals);
  const size_t n = static_cast<size_t>(level), f = mesh.triangles.size();
  ASSERT_EQ(out.triangles.size(), f * n * n);
  ASSERT_EQ(out.vertices.size(), mesh.vertices.size() + Edges(mesh) * (n - 1) + f * (n - 1) * (n - 2) / 2);
  ASSERT_EQ(rkmsurfaces::FirstNonFinite(out), -1);
  for (const Vec &v : out.normals)
    ASSERT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0, 1e-12);

  std::vector<std::pair<double, int>> byX;
  for (size_t v = 0; v < out.vertices.size(); ++v)
    byX.push_back({out.vertices[v][0], static_cast<int>(v)});
  std::sort(byX.begin(), byX.end());
  std::vector<char> hit(out.vertices.size(), 0);
  for (size_t face = 0; face < f; ++face)
  {
    const auto &t = mesh.triangles[face];
    std::map<std::pair<int, int>, int> id;
    RKMMathPoint p[3];
    RKMMathVector nv[3];
    for (int k = 0; k < 3; ++k)
    {
      const Vec &v = mesh.vertices[static_cast<size_t>(t[k])], &m = normals[static_cast<size_t>(t[k])];
      p[k] = {v[0], v[1], v[2]};
      nv[k] = {m[0], m[1], m[2]};
    }
    const RKMPolyMathPNTriangleSurface pn(p, nv);
    for (int i = 0; i <= level; ++i)
      for (int j = 0; i + j <= level; ++j)
      {
        RKMMathPoint q;
        RKMMathVector normal;
        pn.Evaluate(double(i) / level, double(j) / level, double(level - i - j) / level, q, normal, 0);
        int near = 0;
        for (auto it = std::lower_bound(byX.begin(), byX.end(), std::make_pair(q.x - tol, -1));
             it != byX.end() && it->first <= q.x + tol; ++it)
        {
          const Vec &o = out.vertices[static_cast<size_t>(it->second)];
          if (std::fabs(o[1] - q.y) > tol || std::fabs(o[2] - q.z) > tol)
            continue;
          ++near, hit[static_cast<size_t>(it->second)] = 1, id[{i, j}] = it->second;
          const Vec &on = out.normals[static_cast<size_t>(it->second)];
          EXPECT_NEAR(on[0], normal.x, 1e-9);
          EXPECT_NEAR(on[1], normal.y, 1e-9);
          EXPECT_NEAR(on[2], normal.z, 1e-9);
        }
        ASSERT_EQ(near, 1) << "sample (" << i << ", " << j << ") of a face, level " << level;
      }
    std::vector<std::array<int, 3>> expected, made;
    for (int i = 0; i < level; ++i)
      for (int j = 0; i + j < level; ++j)
      {
        expected.push_back(Canonical({id[{i, j}], id[{i + 1, j}], id[{i, j + 1}]}));
        if (i + j + 1 < level)
          expected.push_back(Canonical({id[{i + 1, j}], id[{i + 1, j + 1}], id[{i, j + 1}]}));
      }
    for (size_t k = face * n * n; k < (face + 1) * n * n; ++k)
      made.push_back(Canonical(out.triangles[k]));
    std::sort(expected.begin(), expected.end());
    std::sort(made.begin(), made.end());
    ASSERT_EQ(made, expected) << "face " << face << ", level " << level;
  }
  for (size_t v = 0; v < out.vertices.size(); ++v)
    ASSERT_TRUE(hit[v] || v < mesh.vertices.size()) << "output vertex " << v << " is no sample";
}

TEST(RKMSmooth, BunnyIsOneClosedMeshOfSixteenTrianglesAFace)
{
  Mesh bunny;
  std::string error;
  ASSERT_TRUE(rkmclash::ReadMesh(RKM_SURFACES_BUNNY_PATH, bunny, error)) << error;
  Check(bunny, 4, 1e-9);
  std::vector<Vec> normals;
  const NormalMesh out = Smooth(bunny, 4, normals);
  // The normals: each face's unit normal times its angle at the vertex, summed, made unit.
  std::vector<RKMMathVector> sum(bunny.vertices.size(), RKMMathVector(0, 0, 0));
  for (const auto &t : bunny.triangles)
    for (int k = 0; k < 3; ++k)
    {
      auto at = [&](int c)
      {
        const Vec &v = bunny.vertices[static_cast<size_t>(t[(k + c) % 3])];
        return RKMMathPoint(v[0], v[1], v[2]);
      };
      RKMMathVector face = (at(1) - at(0)) ^ (at(2) - at(0));
      face.Normalize();
      sum[static_cast<size_t>(t[k])] += face * (at(1) - at(0)).GetAngleTo(at(2) - at(0));
    }
  for (size_t v = 0; v < sum.size(); ++v)
  {
    sum[v].Normalize();
    ASSERT_NEAR(normals[v][0], sum[v].x, 1e-12) << v;
    ASSERT_NEAR(normals[v][1], sum[v].y, 1e-12) << v;
    ASSERT_NEAR(normals[v][2], sum[v].z, 1e-12) << v;
  }
  // Closed and oriented like the bunny: every edge once each way.
  std::map<std::pair<int, int>, int> directed;
  for (const auto &t : out.triangles)
    for (int s = 0; s < 3; ++s)
      ++directed[{t[s], t[(s + 1) % 3]}];
  for (const auto &[e, count] : directed)
    ASSERT_TRUE(count == 1 && directed.count({e.second, e.first}) == 1) << e.first << "-" << e.second;
}

TEST(RKMSmooth, RandomSoupsWithEdgesOfManyFaces)
{
  const unsigned seed = 20261207;
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
  std::uniform_int_distribution<int> vertex(0, 11);
  for (int round = 0; round < 20; ++round)
  {
    Mesh soup;
    for (int v = 0; v < 13; ++v)
      soup.vertices.push_back({coordinate(random), coordinate(random), coordinate(random)});
    std::set<std::set<int>> faces;
    while (faces.size() < 30)
    {
      const std::array<int, 3> t{vertex(random), vertex(random), vertex(random)};
      if (t[0] != t[1] && t[1] != t[2] && t[2] != t[0] && faces.insert({t[0], t[1], t[2]}).second)
        soup.triangles.push_back(t);
    }
    Check(soup, 1 + round % 6, 1e-12);
  }
}

TEST(RKMSmooth, CancellingNormalsAndFacesWithoutAreaGiveUnitNormals)
{
  // A triangle and its reverse, a face on a line, a face on a point and an unused vertex.
  Mesh mesh;
  mesh.vertices = {{0.1, 0, 0.2}, {1, 0.3, 0.1}, {0.2, 1.1, 0.7}, {0, 0, 1}, {1, 1, 2},
                   {2, 2, 3},     {5, 5, 5},     {5, 5, 5},       {9, 9, 9}};
  mesh.triangles = {{0, 1, 2}, {0, 2, 1}, {3, 4, 5}, {6, 7, 6}};
  std::vector<Vec> normals;
  for (int level = 1; level <= 5; ++level)
  {
    const NormalMesh out = Smooth(mesh, level, normals);
    EXPECT_EQ(rkmsurfaces::FirstNonFinite(out), -1);
    EXPECT_EQ(out.triangles.size(), 4u * level * level);
  }
  // Where the first two faces' normals cancel, up to rounding or exactly, the first face's is taken.
  RKMMathVector first = (RKMMathPoint(1, 0.3, 0.1) - RKMMathPoint(0.1, 0, 0.2)) ^
                        (RKMMathPoint(0.2, 1.1, 0.7) - RKMMathPoint(0.1, 0, 0.2));
  first.Normalize();
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(normals[static_cast<size_t>(v)][static_cast<size_t>(k)], first[k], 1e-12) << v;
  EXPECT_EQ(normals[4], (Vec{0, 0, 1}));
  EXPECT_EQ(normals[6], (Vec{0, 0, 1}));
  EXPECT_EQ(normals[8], (Vec{0, 0, 1}));
}

TEST(RKMSmooth, BadInputIsRefusedAndLeavesTheOutput)
{
  Mesh mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.triangles = {{0, 1, 2}};
  std::vector<Vec> normals(3, Vec{0, 0, 1});
  NormalMesh out;
  out.vertices = {{7, 7, 7}};
  std::string error;
  for (int level : {0, -1, rkmsurfaces::kMaxLevel + 1})
    EXPECT_FALSE(rkmsurfaces::SmoothPN(mesh, normals, level, out, error));
  EXPECT_FALSE(rkmsurfaces::SmoothPN(mesh, std::vector<Vec>(2), 2, out, error));
  mesh.triangles[0][2] = 3;
  EXPECT_FALSE(rkmsurfaces::SmoothPN(mesh, normals, 2, out, error));
  EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  EXPECT_FALSE(rkmsurfaces::VertexNormals(mesh, normals, error));
  EXPECT_EQ(out.vertices.size(), 1u);
}
} // namespace
