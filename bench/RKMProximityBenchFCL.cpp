/*
 * Times FCL's minimum distance between two meshes. Model copies a soup's vertices and faces into a
 * BVH model of the chosen bounding volume. Run builds both models and their collision objects as
 * the build time, then repeats the query, keeping the least query time and the last distance.
 * FclMinimum picks OBBRSS or RSS.
 */
#include <fcl/fcl.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "RKMProximityBenchPeers.h"

namespace
{
template <class BV> std::shared_ptr<fcl::BVHModel<BV>> Model(const BenchSoup &s)
{
  std::vector<fcl::Vector3d> v;
  v.reserve(s.vertices.size());
  for (const auto &p : s.vertices)
    v.emplace_back(p[0], p[1], p[2]);
  std::vector<fcl::Triangle> t;
  t.reserve(s.triangles.size());
  for (const auto &f : s.triangles)
    t.emplace_back(static_cast<size_t>(f[0]), static_cast<size_t>(f[1]), static_cast<size_t>(f[2]));
  auto m = std::make_shared<fcl::BVHModel<BV>>();
  // The model takes its geometry only between beginModel and endModel, which finishes the
  // hierarchy.
  m->beginModel();
  m->addSubModel(v, t);
  m->endModel();
  return m;
}

template <class BV> BenchMinimumResult Run(const BenchSoup &a, const BenchSoup &b, int runs)
{
  BenchMinimumResult r;
  const auto t0 = std::chrono::steady_clock::now();
  const auto ma = Model<BV>(a), mb = Model<BV>(b);
  fcl::CollisionObjectd oa(ma), ob(mb);
  const auto t1 = std::chrono::steady_clock::now();
  r.buildSeconds = std::chrono::duration<double>(t1 - t0).count();
  for (int run = 0; run < runs; ++run)
  {
    const auto start = std::chrono::steady_clock::now();
    fcl::DistanceResultd result;
    fcl::distance(&oa, &ob, fcl::DistanceRequestd(true), result);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The first run sets the time and later runs can only lower it; with runs of zero or less,
    // distance stays -1.
    r.querySeconds = run == 0 ? seconds : std::min(r.querySeconds, seconds);
    r.distance = result.min_distance;
  }
  return r;
}
} // namespace

BenchMinimumResult FclMinimum(const BenchSoup &a, const BenchSoup &b, bool obbrss, int runs)
{
  return obbrss ? Run<fcl::OBBRSSd>(a, b, runs) : Run<fcl::RSSd>(a, b, runs);
}
