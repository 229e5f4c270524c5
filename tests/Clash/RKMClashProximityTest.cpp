// The proximity query against brute force over every triangle pair (SqDistanceMin_TriangleTriangle on
// the placed coordinates): the pairs within the clearance, their distances and the minimum distance.

#include "RKMClash.h"
#include "RKMMathPoint.h"
#include "RKMMeshReader.h"
#include "RKMPolyMathGeoDistanceUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace
{
using namespace rkmclash;
using Point = std::array<double, 3>;
using PairKey = std::pair<int, int>;

struct Brute
{
  std::map<PairKey, double> within;
  double minimum = HUGE_VAL;
};

// Every triangle pair of meshes 0 and 1: those within d with their distances, and the least distance
// of all. A pair whose boxes lie farther apart than what is sought cannot hold it and is skipped.
Brute BruteForce(const std::vector<PlacedMesh> &meshes, double d)
{
  const auto a = PlacedVertices(meshes[0]), b = PlacedVertices(meshes[1]);
  auto corners = [](const std::vector<Point> &v, const std::array<int, 3> &t, RKMMathPoint *out, Point &lo,
                    Point &hi) {
    lo = hi = v[static_cast<size_t>(t[0])];
    for (int k = 0; k < 3; ++k)
    {
      const Point &p = v[static_cast<size_t>(t[k])];
      out[k] = RKMMathPoint(p[0], p[1], p[2]);
      for (int c = 0; c < 3; ++c)
      {
        lo[c] = std::min(lo[c], p[c]);
        hi[c] = std::max(hi[c], p[c]);
      }
    }
  };
  Brute out;
  RKMMathPoint t1[3], t2[3], p1, p2;
  Point lo1, hi1, lo2, hi2;
  for (size_t i = 0; i < meshes[0].mesh.triangles.size(); ++i)
  {
    corners(a, meshes[0].mesh.triangles[i], t1, lo1, hi1);
    for (size_t j = 0; j < meshes[1].mesh.triangles.size(); ++j)
    {
      corners(b, meshes[1].mesh.triangles[j], t2, lo2, hi2);
      double gap = 0.0;
      for (int c = 0; c < 3; ++c)
        gap += std::pow(std::max({0.0, lo2[c] - hi1[c], lo1[c] - hi2[c]}), 2);
      if (std::sqrt(gap) > 1.000001 * std::max(d, out.minimum))
        continue;
      double d2 = 0.0;
      RKMPolyMathGeoDistanceUtil::SqDistanceMin_TriangleTriangle(t1, t2, d2, p1, p2, 0.0, 0.0);
      out.minimum = std::min(out.minimum, std::sqrt(d2));
      if (d2 <= d * d)
        out.within[{static_cast<int>(i), static_cast<int>(j)}] = std::sqrt(d2);
    }
  }
  return out;
}

ClashReport Proximity(const std::vector<PlacedMesh> &meshes, double d, int threads, long maxPairs = 1000000)
{
  ClashOptions options;
  options.proximity = true;
  options.clearance = d;
  options.maxPairs = maxPairs;
  options.threads = threads;
  ClashReport report;
  std::string error;
  EXPECT_TRUE(FindClashes(meshes, options, report, error)) << error;
  return report;
}

double Distance(const Point &p, const Point &q)
{
  return std::sqrt(std::pow(p[0] - q[0], 2) + std::pow(p[1] - q[1], 2) + std::pow(p[2] - q[2], 2));
}

// The pairs within d and the minimum agree with brute force; a pair within a relative 1e-9 of d may be
// found by one side only, and is listed.
void ExpectMatches(const ProximityPairReport &got, const Brute &brute, double d)
{
  const double slack = 1e-9 * std::max(d, 1.0);
  std::map<PairKey, double> found;
  for (const NearTrianglePair &t : got.pairs)
  {
    found[{t.triangle[0], t.triangle[1]}] = t.distance;
    ASSERT_TRUE(std::isfinite(t.distance));
    EXPECT_NEAR(Distance(t.from, t.to), t.distance, slack);
  }
  EXPECT_EQ(found.size(), got.pairs.size()) << "a triangle pair kept twice";
  auto unmatched = [&](const char *by, const PairKey &key, double distance) {
    if (std::fabs(distance - d) <= 1e-9 * d)
      std::printf("at the clearance, found by %s only: triangles %d, %d at %.17g\n", by, key.first, key.second,
                  distance);
    else
      ADD_FAILURE() << "found by " << by << " only: triangles " << key.first << ", " << key.second << " at "
                    << distance;
  };
  for (const auto &[key, distance] : found)
  {
    const auto other = brute.within.find(key);
    if (other != brute.within.end())
      EXPECT_NEAR(distance, other->second, slack);
    else
      unmatched("the walk", key, distance);
  }
  for (const auto &[key, distance] : brute.within)
    if (!found.count(key))
      unmatched("brute force", key, distance);
  if (!brute.within.empty())
  {
    double least = HUGE_VAL, greatest = 0.0;
    for (const auto &w : brute.within)
    {
      least = std::min(least, w.second);
      greatest = std::max(greatest, w.second);
    }
    EXPECT_NEAR(got.smallest, least, slack);
    EXPECT_NEAR(got.largest, greatest, slack);
  }
  EXPECT_NEAR(got.minimum.distance, brute.minimum, slack);
  EXPECT_NEAR(Distance(got.minimum.from, got.minimum.to), got.minimum.distance, slack);
}

std::string ReadText(const char *path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The built-in scene of the bunny and a copy close to it: both answers show, the walk agrees with
// brute force, and the threads change neither the pairs kept, nor their order, nor the minimum.
TEST(RKMClashProximity, BuiltInCloseSceneMatchesBruteForce)
{
  const std::string bunny = ReadText(RKM_CLASH_BUNNY_PATH);
  std::vector<PlacedMesh> meshes;
  double seconds = 0.0;
  std::string error;
  ASSERT_TRUE(LoadScene({}, bunny.c_str(), meshes, seconds, error, {}, BuiltInScene::Close)) << error;
  const double d = 0.5;
  const ClashReport one = Proximity(meshes, d, 1);
  ASSERT_TRUE(one.pairs.empty() || one.pairs[0].pairs.empty()) << "the copy does not touch the bunny";
  ASSERT_EQ(one.proximity.size(), 1u);
  const ProximityPairReport &got = one.proximity[0];
  EXPECT_GT(got.within, 1000);
  EXPECT_FALSE(got.minimum.touching);
  EXPECT_GT(got.minimum.distance, 0.05);
  ExpectMatches(got, BruteForce(meshes, d), d);
  const ProximityPairReport many = Proximity(meshes, d, 3).proximity.at(0);
  ASSERT_EQ(many.pairs.size(), got.pairs.size());
  for (size_t i = 0; i < got.pairs.size(); ++i)
    ASSERT_TRUE(many.pairs[i].triangle[0] == got.pairs[i].triangle[0] &&
                many.pairs[i].triangle[1] == got.pairs[i].triangle[1] && many.pairs[i].distance == got.pairs[i].distance)
        << i;
  EXPECT_TRUE(many.minimum.distance == got.minimum.distance && many.minimum.triangle[0] == got.minimum.triangle[0] &&
              many.minimum.triangle[1] == got.minimum.triangle[1]);
}

// A lumpy sphere of radius about 1 about the origin, with a triangle that repeats a vertex and one whose
// vertices are collinear: triangles without area are measured through their edges.
Mesh Lumpy()
{
  Mesh m;
  m.name = "lumpy";
  const int segments = 9, rings = 6;
  auto radius = [](double theta, double phi) { return 1.0 + 0.25 * std::sin(3 * theta) * std::cos(2 * phi); };
  m.vertices.push_back({0, 0, radius(0, 0)});
  for (int r = 1; r < rings; ++r)
    for (int s = 0; s < segments; ++s)
    {
      const double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments, k = radius(theta, phi);
      m.vertices.push_back({k * std::sin(theta) * std::cos(phi), k * std::sin(theta) * std::sin(phi), k * std::cos(theta)});
    }
  m.vertices.push_back({0, 0, -radius(M_PI, 0)});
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
  const Point &p = m.vertices[1], &q = m.vertices[2];
  m.vertices.push_back({(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2});
  m.triangles.push_back({1, 1, at(2, 0)});
  m.triangles.push_back({1, last + 1, 2});
  return m;
}

// The lumpy sphere against its copy under random rigid placements, apart and touching: the minimum is
// brute force's, and 0 with a contact point when the exact clash test finds a contact.
TEST(RKMClashProximity, RandomPlacementsMatchBruteForce)
{
  const Mesh mesh = Lumpy();
  const double d = 0.4;
  int apart = 0, touching = 0;
  for (unsigned seed = 1; seed <= 24; ++seed)
  {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> angle(-180.0, 180.0), unit(-1.0, 1.0), reach(1.6, 2.8);
    double dir[3] = {unit(random), unit(random), unit(random)};
    const double norm = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), r = reach(random);
    const std::vector<PlacedMesh> meshes = {
        {mesh, MakePlacement(0, 0, 0, angle(random), angle(random), angle(random))},
        {mesh, MakePlacement(r * dir[0] / norm, r * dir[1] / norm, r * dir[2] / norm, angle(random), angle(random),
                             angle(random))}};
    const ClashReport report = Proximity(meshes, d, 2);
    const Brute brute = BruteForce(meshes, d);
    const bool touches = !report.pairs.empty() && !report.pairs[0].pairs.empty();
    if (report.proximity.empty())
    {
      EXPECT_GT(brute.minimum, d);
      continue;
    }
    const ProximityPairReport &got = report.proximity[0];
    EXPECT_EQ(got.minimum.touching, touches);
    if (touches)
    {
      ++touching;
      EXPECT_EQ(got.minimum.distance, 0.0);
      EXPECT_LE(brute.minimum, 1e-12);
    }
    else
    {
      ++apart;
      EXPECT_GT(brute.minimum, 0.0);
    }
    ExpectMatches(got, brute, d);
    EXPECT_EQ(got.within, static_cast<long>(got.pairs.size()));
  }
  EXPECT_GT(apart, 3);
  EXPECT_GT(touching, 3);
}

// Two large triangles, a wall 40 across, tilted at random near the lumpy sphere (fixed printed seeds):
// the walks bound the wall's leaf against the sphere's nodes by the wall's plane, and must still find
// what brute force finds, near the plane and in its corners.
TEST(RKMClashProximity, LargeTrianglesNearAFineMeshMatchBruteForce)
{
  Mesh wall;
  wall.name = "wall";
  wall.vertices = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
  wall.triangles = {{0, 1, 2}, {0, 2, 3}};
  for (unsigned seed = 1; seed <= 12; ++seed)
  {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> tilt(-30.0, 30.0), height(1.3, 2.5), slide(-19.0, 19.0);
    const double d = 0.6;
    const std::vector<PlacedMesh> meshes = {
        {wall, MakePlacement(slide(random), slide(random), -height(random), tilt(random), tilt(random), 0)},
        {Lumpy(), MakePlacement(0, 0, 0, tilt(random), tilt(random), tilt(random))}};
    const ClashReport report = Proximity(meshes, d, 1 + static_cast<int>(seed % 2));
    const Brute brute = BruteForce(meshes, d);
    if (report.proximity.empty())
    {
      EXPECT_GT(brute.minimum, d);
      continue;
    }
    ExpectMatches(report.proximity[0], brute, d);
  }
}

// A clearance must be a finite distance, not negative; one larger than the scene reaches every pair,
// all counted, the first ones kept up to the cap in the walk's order whatever the threads.
TEST(RKMClashProximity, BadClearancesAndTheCap)
{
  const Mesh mesh = Lumpy();
  const std::vector<PlacedMesh> meshes = {{mesh, RKMMathTransformation()}, {mesh, MakePlacement(3, 0, 0, 0, 40, 0)}};
  for (double bad : {-1e-3, std::nan(""), HUGE_VAL})
  {
    ClashOptions options;
    options.proximity = true;
    options.clearance = bad;
    ClashReport report;
    std::string error;
    EXPECT_FALSE(FindClashes(meshes, options, report, error)) << bad;
    EXPECT_NE(error.find("clearance"), std::string::npos) << error;
  }
  ClashOptions negative;
  negative.proximity = true;
  negative.maxPairs = -1;
  ClashReport report;
  std::string error;
  EXPECT_FALSE(FindClashes(meshes, negative, report, error));

  const long all = static_cast<long>(mesh.triangles.size() * mesh.triangles.size());
  const ProximityPairReport whole = Proximity(meshes, 1e300, 1).proximity.at(0);
  EXPECT_EQ(whole.within, all);
  ASSERT_EQ(static_cast<long>(whole.pairs.size()), all);
  for (int threads : {1, 3})
  {
    const ProximityPairReport capped = Proximity(meshes, 100.0, threads, 10).proximity.at(0);
    EXPECT_EQ(capped.within, all);
    ASSERT_EQ(capped.pairs.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
      EXPECT_TRUE(capped.pairs[i].triangle[0] == whole.pairs[i].triangle[0] &&
                  capped.pairs[i].triangle[1] == whole.pairs[i].triangle[1])
          << threads << " threads, pair " << i;
  }
}
} // namespace
