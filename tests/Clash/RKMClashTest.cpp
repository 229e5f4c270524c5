// The clash pipeline's tests: small scenes whose contacts are known, each also checked against the
// brute-force pass over every triangle pair, and the bunny against the brute-force pass.

#include "ExactSpaceOracle.h"
#include "RKMClash.h"
#include "RKMMath3x3Matrix.h"
#include "RKMMeshReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace
{
using namespace rkmclash;
using Point = std::array<double, 3>;

Mesh Tetrahedron(const Point &a, const Point &b, const Point &c, const Point &d)
{
  return Mesh{{a, b, c, d}, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}}, "tetra"};
}

PlacedMesh Placed(const Mesh &m, const RKMMathTransformation &t = RKMMathTransformation()) { return {m, t}; }

// The contacts of the pair of objects 0 and 1, with their kinds; none when the pair is not reported.
std::set<std::tuple<int, int, int>> Contacts(const std::vector<ObjectPairReport> &pairs)
{
  std::set<std::tuple<int, int, int>> keys;
  for (const ObjectPairReport &p : pairs)
    for (const TrianglePair &t : p.pairs)
      keys.insert({t.triangle[0], t.triangle[1], static_cast<int>(t.kind)});
  return keys;
}

ClashReport Clash(const std::vector<PlacedMesh> &meshes, bool gridded, int threads = 1)
{
  ClashOptions options;
  options.gridded = gridded;
  options.threads = threads;
  ClashReport report;
  std::string error;
  EXPECT_TRUE(FindClashes(meshes, options, report, error)) << error;
  return report;
}

// A sphere of radius 1 about c, with `segments` meridians and `rings` bands (no triangle without area).
Mesh Sphere(const Point &c, int segments, int rings)
{
  Mesh m;
  m.name = "sphere";
  m.vertices.push_back({c[0], c[1], c[2] + 1});
  for (int r = 1; r < rings; ++r)
    for (int s = 0; s < segments; ++s)
    {
      const double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments + 0.3 * r;
      m.vertices.push_back(
          {c[0] + std::sin(theta) * std::cos(phi), c[1] + std::sin(theta) * std::sin(phi), c[2] + std::cos(theta)});
    }
  m.vertices.push_back({c[0], c[1], c[2] - 1});
  const int last = static_cast<int>(m.vertices.size()) - 1;
  auto at = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
  for (int s = 0; s < segments; ++s)
  {
    m.triangles.push_back({0, at(1, s), at(1, s + 1)});
    m.triangles.push_back({last, at(rings - 1, s + 1), at(rings - 1, s)});
    for (int r = 1; r + 1 < rings; ++r)
    {
      m.triangles.push_back({at(r, s), at(r + 1, s), at(r + 1, s + 1)});
      m.triangles.push_back({at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    }
  }
  return m;
}

// Every triangle pair of meshes 0 and 1 that meets, decided in exact rationals on the placed
// coordinates the pipeline sees (triangles with area only).
std::set<std::pair<int, int>> ExactContacts(const std::vector<PlacedMesh> &meshes)
{
  const auto a = PlacedVertices(meshes[0]), b = PlacedVertices(meshes[1]);
  auto q = [](const Point &p) { return space::Q(RKMMathPoint(p[0], p[1], p[2])); };
  std::set<std::pair<int, int>> out;
  for (size_t i = 0; i < meshes[0].mesh.triangles.size(); ++i)
  {
    const auto &ti = meshes[0].mesh.triangles[i];
    const space::Q3 t1[3] = {q(a[ti[0]]), q(a[ti[1]]), q(a[ti[2]])};
    for (size_t j = 0; j < meshes[1].mesh.triangles.size(); ++j)
    {
      const auto &tj = meshes[1].mesh.triangles[j];
      const space::Q3 t2[3] = {q(b[tj[0]]), q(b[tj[1]]), q(b[tj[2]])};
      const int r = space::IntersectTriangles(t1, t2).result;
      EXPECT_NE(r, -6) << "the oracle takes triangles with area only";
      if (r > 0)
        out.insert({static_cast<int>(i), static_cast<int>(j)});
    }
  }
  return out;
}

std::set<std::pair<int, int>> PairsOf(const ClashReport &report)
{
  std::set<std::pair<int, int>> out;
  for (const ObjectPairReport &p : report.pairs)
    for (const TrianglePair &t : p.pairs)
      out.insert({t.triangle[0], t.triangle[1]});
  return out;
}

TEST(RKMClash, SmallScenesHaveTheirKnownContacts)
{
  const Mesh corner = Tetrahedron({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4});
  const Mesh apex = Tetrahedron({1, 1, 1}, {5, 2, 2}, {2, 5, 2}, {2, 2, 5});
  const Mesh square{{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2}, {0, 2, 3}}, "square"};
  struct Scene
  {
    const char *name;
    std::vector<PlacedMesh> meshes;
    long crossing, touching, coplanar;
  };
  const Scene scenes[] = {
      // Its three side faces each cross the slanted face x + y + z = 4, and nothing else meets.
      {"apex through a face", {Placed(corner), Placed(apex)}, 3, 0, 0},
      // Each face lies on its copy, and only touches the copies of the three faces that share an edge.
      {"a tetrahedron against itself", {Placed(corner), Placed(corner)}, 0, 12, 4},
      // Lower halves overlap, upper halves overlap; the crossed halves meet along the diagonal only.
      {"coplanar squares", {Placed(square), Placed(square, MakePlacement(1, 1, 0, 0, 0, 0))}, 0, 2, 2},
  };
  for (const Scene &scene : scenes)
    for (bool gridded : {false, true})
    {
      SCOPED_TRACE(std::string(scene.name) + (gridded ? ", gridded" : ""));
      const ClashReport report = Clash(scene.meshes, gridded);
      ASSERT_EQ(report.pairs.size(), 1u);
      const ObjectPairReport &got = report.pairs[0];
      EXPECT_EQ(std::make_tuple(got.crossing, got.touching, got.coplanar),
                std::make_tuple(scene.crossing, scene.touching, scene.coplanar));
      EXPECT_EQ(Contacts(report.pairs), Contacts({BruteForcePair(scene.meshes, 0, 1, gridded)}));
      EXPECT_EQ(got.curves.size(), static_cast<size_t>(scene.crossing));
      // Every curve point lies on the crossed face x + y + z = 4.
      for (const CurveSegment &s : got.curves)
        for (const Point &p : {s.from, s.to})
          EXPECT_NEAR(p[0] + p[1] + p[2], 4.0, 1e-9);
    }
}

TEST(RKMClash, BunnyScenesMatchBruteForce)
{
  Mesh bunny;
  std::string error;
  ASSERT_TRUE(ReadMesh(RKM_CLASH_BUNNY_PATH, bunny, error)) << error;
  ASSERT_TRUE(bunny.name == "bunny" && bunny.vertices.size() == 1839u && bunny.triangles.size() == 3674u);
  const std::vector<PlacedMesh> meshes = {Placed(bunny), Placed(bunny, MakePlacement(0.9, 0.4, 0.3, 8.0, 25.0, 4.0))};
  for (bool gridded : {false, true})
  {
    const ClashReport report = Clash(meshes, gridded);
    ASSERT_EQ(report.pairs.size(), 1u);
    EXPECT_GT(report.pairs[0].crossing, 50) << gridded;
    const ObjectPairReport brute = BruteForcePair(meshes, 0, 1, gridded);
    EXPECT_EQ(Contacts(report.pairs), Contacts({brute})) << gridded;
    EXPECT_EQ(report.pairs[0].crossing, brute.crossing);
    // Far apart, the hierarchies keep every triangle pair from being tested.
    const ClashReport far = Clash({Placed(bunny), Placed(bunny, MakePlacement(1000, 0, 0, 0, 0, 0))}, gridded);
    EXPECT_TRUE(far.pairs.empty() || Contacts(far.pairs).empty());
    EXPECT_EQ(far.trianglePairsTested, 0);
  }
}

TEST(RKMClash, BadInputIsRefused)
{
  const Mesh t = Tetrahedron({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4});
  Mesh bad = t, nan = t;
  bad.triangles.push_back({0, 1, 7});
  nan.vertices[2][1] = std::nan("");
  ClashReport report;
  std::string error;
  EXPECT_FALSE(FindClashes({Placed(t)}, ClashOptions(), report, error));
  EXPECT_FALSE(FindClashes({Placed(t), Placed(bad)}, ClashOptions(), report, error));
  EXPECT_NE(error.find("tetra"), std::string::npos) << error;
  EXPECT_FALSE(FindClashes({Placed(t), Placed(nan)}, ClashOptions(), report, error));
  EXPECT_NE(error.find("not finite"), std::string::npos) << error;
}
} // namespace

// Far from the origin, beyond the float range, or scaled by huge and tiny powers of two, the walk keeps
// every pair the exact test finds on the same placed coordinates; the gridded mode fits its grid to
// the scene wherever it lies.
TEST(RKMClash, FarHugeAndTinyScenesKeepEveryContact)
{
  const Mesh a = Sphere({0, 0, 0}, 10, 7), b = Sphere({0.9, 0.5, 0.3}, 9, 8);
  const RKMMathTransformation turn = MakePlacement(0, 0, 0, 10, 20, 30);
  auto scale = [](double s, double t) { return RKMMathTransformation(RKMMath3x3Matrix(s, 0, 0, 0, s, 0, 0, 0, s), RKMMathVector(t, t, t)); };
  const struct
  {
    const char *name;
    RKMMathTransformation where;
  } cases[] = {{"at the origin", RKMMathTransformation()},
               {"moved by 1e9", scale(1, 1e9)},
               {"scaled by 1e39 and moved by 2e39", scale(1e39, 2e39)},
               {"scaled by 2^-600", scale(std::ldexp(1, -600), 0)},
               {"scaled by 2^900", scale(std::ldexp(1, 900), 0)}};
  std::set<std::pair<int, int>> griddedAtOrigin;
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::vector<PlacedMesh> meshes = {Placed(a, c.where), Placed(b, c.where * turn)};
    const std::set<std::pair<int, int>> exact = ExactContacts(meshes);
    EXPECT_GT(exact.size(), 20u);
    EXPECT_EQ(PairsOf(Clash(meshes, false)), exact);
    const ClashReport gridded = Clash(meshes, true);
    EXPECT_LT(gridded.gridShift, 1e-4 * gridded.shortestEdge);
    if (griddedAtOrigin.empty())
      griddedAtOrigin = PairsOf(gridded);
    else if (c.where.GetTranslation().x == 0)
    {
      EXPECT_EQ(PairsOf(gridded), griddedAtOrigin) << "a power of two changes nothing in a grid fitted to the scene";
    }
  }
}

// The walk shared among threads finds the same pairs and curves in the same order as on one thread.
TEST(RKMClash, ThreadsChangeNeitherThePairsNorTheirOrder)
{
  Mesh bunny;
  std::string error;
  ASSERT_TRUE(ReadMesh(RKM_CLASH_BUNNY_PATH, bunny, error)) << error;
  const std::vector<PlacedMesh> meshes = {Placed(bunny), Placed(bunny, MakePlacement(0.9, 0.4, 0.3, 8.0, 25.0, 4.0)),
                                          Placed(bunny, MakePlacement(-0.5, 0.2, 0.6, 30.0, 5.0, -10.0))};
  const ClashReport one = Clash(meshes, false, 1);
  ASSERT_EQ(one.pairs.size(), 3u);
  for (int threads : {2, 3, 7})
  {
    const ClashReport many = Clash(meshes, false, threads);
    EXPECT_EQ(many.threads, threads);
    ASSERT_EQ(many.pairs.size(), one.pairs.size());
    for (size_t k = 0; k < one.pairs.size(); ++k)
    {
      const ObjectPairReport &x = one.pairs[k], &y = many.pairs[k];
      ASSERT_EQ(x.pairs.size(), y.pairs.size()) << threads;
      for (size_t i = 0; i < x.pairs.size(); ++i)
        EXPECT_TRUE(x.pairs[i].triangle[0] == y.pairs[i].triangle[0] && x.pairs[i].triangle[1] == y.pairs[i].triangle[1] &&
                    x.pairs[i].kind == y.pairs[i].kind)
            << threads << " threads, pair " << i;
      ASSERT_EQ(x.curves.size(), y.curves.size());
      for (size_t i = 0; i < x.curves.size(); ++i)
        EXPECT_TRUE(x.curves[i].from == y.curves[i].from && x.curves[i].to == y.curves[i].to);
    }
  }
}

// A triangle without area is the segment or point it is: a needle through a cube touches the two faces
// it pierces, a point on a face touches it, and two needles that cross touch each other.
TEST(RKMClash, TrianglesWithoutAreaAreTestedAsSegmentsAndPoints)
{
  Mesh cube{{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}},
            {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6},
             {3, 0, 4}, {3, 4, 7}},
            "cube"};
  // A needle along x (two coincident vertices), a point on the top face (in its triangle 3), and the
  // needle again as three distinct collinear vertices.
  const Mesh needles{{{-1, 0.5, 1.2}, {3, 0.5, 1.2}, {0.5, 1.5, 2}, {1, 0.5, 1.2}}, {{0, 1, 1}, {2, 2, 2}, {0, 3, 1}},
                     "needles"};
  // A needle along y that crosses the first one at (1, 0.5, 1.2), and one above it that meets nothing.
  const Mesh cross{{{1, -1, 1.2}, {1, 3, 1.2}, {1, -1, 3}, {1, 3, 3}}, {{0, 1, 1}, {2, 3, 2}}, "cross"};
  const std::vector<PlacedMesh> meshes = {Placed(cube), Placed(needles), Placed(cross)};
  for (bool gridded : {false, true})
  {
    SCOPED_TRACE(gridded ? "gridded" : "adaptive");
    const ClashReport report = Clash(meshes, gridded);
    EXPECT_EQ(report.degenerateTriangles, 5);
    std::map<std::pair<int, int>, std::set<std::pair<int, int>>> found;
    for (const ObjectPairReport &p : report.pairs)
      for (const TrianglePair &t : p.pairs)
      {
        EXPECT_EQ(t.kind, ContactKind::Touching);
        found[{p.object[0], p.object[1]}].insert({t.triangle[0], t.triangle[1]});
      }
    // The needles pierce faces x = 0 and x = 2 in their triangles 10 and 7; the crossing one, faces y = 0
    // and y = 2 in their triangles 5 and 9.
    using Pairs = std::set<std::pair<int, int>>;
    const Pairs cubeNeedles = {{10, 0}, {10, 2}, {7, 0}, {7, 2}, {3, 1}}, cubeCross = {{5, 0}, {9, 0}},
                needlesCross = {{0, 0}, {2, 0}};
    EXPECT_EQ(found[std::make_pair(0, 1)], cubeNeedles);
    EXPECT_EQ(found[std::make_pair(0, 2)], cubeCross);
    EXPECT_EQ(found[std::make_pair(1, 2)], needlesCross);
    for (int x = 0; x < 3; ++x)
      for (int y = x + 1; y < 3; ++y)
        EXPECT_EQ(Contacts({BruteForcePair(meshes, x, y, gridded)}), Contacts({report.pairs[static_cast<size_t>(x + y - 1)]}));
  }
}
