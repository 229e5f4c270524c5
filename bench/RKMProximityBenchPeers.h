#pragma once

#include <vector>

#include "RKMClashBenchPeers.h"

// A triangle pair of two meshes within the distance asked for: meshes i < j, a triangle of each, and
// their squared distance as the method computed it.
struct BenchNearPair
{
  int i, j, ti, tj;
  double d2;
  bool operator<(const BenchNearPair &o) const
  {
    return i != o.i ? i < o.i : j != o.j ? j < o.j : ti != o.ti ? ti < o.ti : tj < o.tj;
  }
};

struct BenchNearResult
{
  double buildSeconds = 0.0, querySeconds = 0.0;
  // Every pair found; the first `cap` of each two meshes stored.
  long within = 0;
  std::vector<BenchNearPair> pairs;
};

// CGAL: an AABB_tree of AABB_triangle_primitive over each mesh's placed triangles but the first's (Epick
// kernel); for every two meshes i < j, each triangle of i queries j's tree with its Bbox_3 grown by d
// (all_intersected_primitives), and a candidate is kept when squared_distance(Triangle_3, Triangle_3)
// ≤ d². Of each two meshes, the first `cap` pairs are stored and the others counted, as the pipeline
// does.
BenchNearResult CgalWithin(const std::vector<BenchSoup> &scene, double d, long cap);

// The squared distance of two placed triangles in CGAL's exact kernel, rounded to a double: the
// referee where the methods disagree.
double CgalExactSquareDistance(const BenchSoup &a, int ta, const BenchSoup &b, int tb);

struct BenchMinimumResult
{
  double buildSeconds = 0.0, querySeconds = 0.0;
  double distance = -1.0;
};

// FCL: BVHModel<OBBRSSd> (or <RSSd>) over both meshes, distance with the nearest points asked for;
// its min_distance, which is not squared. The query runs `runs` times on the same models; the least
// time counts.
BenchMinimumResult FclMinimum(const BenchSoup &a, const BenchSoup &b, bool obbrss, int runs);
