/*
 * Finds triangle pairs from different meshes that lie within a distance using CGAL AABB trees,
 * timing tree building apart from querying, and also computes one exact squared triangle distance.
 * Each mesh becomes a vector of Epick triangles, and each mesh but the first gets a tree over its
 * vector. Every triangle of a lower-index mesh queries each higher mesh's tree with its box grown
 * by the distance, and the true distance then filters the candidates. The exact path rebuilds two
 * triangles in the exact kernel and sends one without area through FromFlat, which takes the least
 * distance over its edges via SegmentSegment.
 */
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>
#include <CGAL/squared_distance_3.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>

#include "RKMProximityBenchPeers.h"

namespace
{
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Triangles = std::vector<K::Triangle_3>;
using Primitive = CGAL::AABB_triangle_primitive<K, Triangles::const_iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

// Looks up the three vertex indices of face t and builds the triangle in the given kernel, so the
// same soup feeds both the inexact trees and the exact distance.
template <class Kernel> typename Kernel::Triangle_3 TriangleOf(const BenchSoup &s, int t)
{
  const auto &f = s.triangles[static_cast<size_t>(t)];
  typename Kernel::Point_3 p[3];
  for (int k = 0; k < 3; ++k)
  {
    const auto &v = s.vertices[static_cast<size_t>(f[static_cast<size_t>(k)])];
    p[k] = typename Kernel::Point_3(v[0], v[1], v[2]);
  }
  return typename Kernel::Triangle_3(p[0], p[1], p[2]);
}

Triangles TrianglesOf(const BenchSoup &s)
{
  Triangles out;
  out.reserve(s.triangles.size());
  for (size_t t = 0; t < s.triangles.size(); ++t)
    out.push_back(TriangleOf<K>(s, static_cast<int>(t)));
  return out;
}

using E = CGAL::Exact_predicates_exact_constructions_kernel;

// The squared distance from a segment, or the point it is when its ends coincide, to another.
E::FT SegmentSegment(const E::Segment_3 &a, const E::Segment_3 &b)
{
  const bool pa = a.source() == a.target(), pb = b.source() == b.target();
  if (pa && pb)
    return CGAL::squared_distance(a.source(), b.source());
  if (pa)
    return CGAL::squared_distance(a.source(), b);
  if (pb)
    return CGAL::squared_distance(b.source(), a);
  return CGAL::squared_distance(a, b);
}

// The squared distance of a triangle without area, the union of its edges, to another triangle.
E::FT FromFlat(const E::Triangle_3 &flat, const E::Triangle_3 &t)
{
  // -1 marks that no value is held yet, since every squared distance is at least zero.
  E::FT best = -1;
  auto take = [&](const E::FT &v) {
    if (best < 0 || v < best)
      best = v;
  };
  for (int i = 0; i < 3; ++i)
  {
    const E::Segment_3 e(flat[i], flat[(i + 1) % 3]);
    if (!t.is_degenerate())
    {
      // A zero-length edge is a point and is tested with has_on; any other edge that touches t
      // makes the distance zero and ends the search.
      if (e.source() == e.target() ? t.has_on(e.source()) : CGAL::do_intersect(e, t))
        return 0;
      // With no contact, an edge comes nearest t either at one of its ends against t or against
      // one of t's edges, so each vertex is measured to t here and each edge to t's edges below.
      take(CGAL::squared_distance(flat[i], t));
    }
    // When t is also flat, these edge pairs alone give the distance.
    for (int j = 0; j < 3; ++j)
      take(SegmentSegment(e, E::Segment_3(t[j], t[(j + 1) % 3])));
  }
  return best;
}
} // namespace

BenchNearResult CgalWithin(const std::vector<BenchSoup> &scene, double d, long cap)
{
  BenchNearResult r;
  const auto t0 = std::chrono::steady_clock::now();
  // All vectors are filled before any tree is built; the primitives are iterators into these
  // vectors, so the vectors must not change while the trees are in use.
  std::vector<Triangles> triangles;
  for (const BenchSoup &s : scene)
    triangles.push_back(TrianglesOf(s));
  std::vector<std::unique_ptr<Tree>> trees(scene.size());
  // Mesh 0 is never the second mesh of a pair, so it gets no tree.
  for (size_t j = 1; j < scene.size(); ++j)
  {
    trees[j] = std::make_unique<Tree>(triangles[j].begin(), triangles[j].end());
    trees[j]->build();
  }
  const auto t1 = std::chrono::steady_clock::now();
  const double dd = d * d;
  std::vector<Primitive::Id> found;
  for (size_t i = 0; i < scene.size(); ++i)
    for (size_t j = i + 1; j < scene.size(); ++j)
    {
      const Triangles &tj = triangles[j];
      // Counts the stored pairs of these two meshes only, so cap limits each pair of meshes
      // separately while within counts every hit.
      long kept = 0;
      for (size_t a = 0; a < triangles[i].size(); ++a)
      {
        const K::Triangle_3 &t = triangles[i][a];
        const CGAL::Bbox_3 b = t.bbox();
        // A triangle within d of t has a box that overlaps t's box grown by d on every side, e.g.
        // x from 0 to 1 grows to -0.5 to 1.5 for d = 0.5; an overlapping box can still hold a
        // farther triangle, hence the distance check below.
        const CGAL::Bbox_3 grown(b.xmin() - d, b.ymin() - d, b.zmin() - d, b.xmax() + d, b.ymax() + d, b.zmax() + d);
        found.clear();
        trees[j]->all_intersected_primitives(grown, std::back_inserter(found));
        for (const Primitive::Id &id : found)
        {
          const double d2 = CGAL::squared_distance(t, *id);
          if (d2 > dd)
            continue;
          ++r.within;
          // Stores the pair only while fewer than cap have been kept for these meshes; id -
          // tj.begin() recovers the triangle's index in mesh j.
          if (kept++ < cap)
            r.pairs.push_back({static_cast<int>(i), static_cast<int>(j), static_cast<int>(a),
                               static_cast<int>(id - tj.begin()), d2});
        }
      }
    }
  const auto t2 = std::chrono::steady_clock::now();
  r.buildSeconds = std::chrono::duration<double>(t1 - t0).count();
  r.querySeconds = std::chrono::duration<double>(t2 - t1).count();
  return r;
}

double CgalExactSquareDistance(const BenchSoup &a, int ta, const BenchSoup &b, int tb)
{
  // Both triangles are rebuilt in the exact kernel, so the degeneracy tests and the distance are
  // exact before the final rounding.
  const E::Triangle_3 p = TriangleOf<E>(a, ta), q = TriangleOf<E>(b, tb);
  // CGAL's triangle–triangle distance assumes triangles with area; one without is the union of its
  // edges.
  if (p.is_degenerate())
    return CGAL::to_double(FromFlat(p, q));
  if (q.is_degenerate())
    return CGAL::to_double(FromFlat(q, p));
  return CGAL::to_double(CGAL::squared_distance(p, q));
}
