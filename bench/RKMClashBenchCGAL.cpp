/*
 * Answers the clash query with CGAL. Each mesh's triangles are first turned into exact-test
 * shapes, along with one box per shape that carries its triangle's index; that work is timed as
 * build. Then, for every mesh pair i < j, box_intersection_d reports overlapping boxes, the exact
 * Meet test decides each candidate, and accepted pairs are appended as contacts in callback order;
 * that work is timed as query.
 */
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/box_intersection_d.h>
#include <CGAL/intersections.h>

#include <chrono>

#include "RKMClashBenchPeers.h"

namespace
{
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Box = CGAL::Box_intersection_d::Box_with_info_d<double, 3, int>;

// A triangle, or for one without area the segment between its two extreme vertices (one point twice
// when they coincide), as the library tests it.
struct Shape
{
  // Always set, and also used for the box, even when degenerate.
  K::Triangle_3 triangle;
  bool degenerate = false;
  // Meaningful only when degenerate; a point is stored as a segment with equal ends.
  K::Segment_3 segment;
  bool point = false;
};

Shape ShapeOf(const K::Triangle_3 &t)
{
  Shape s;
  s.triangle = t;
  s.degenerate = t.is_degenerate();
  if (!s.degenerate)
    return s;
  const K::Point_3 &p = t[0], &q = t[1], &r = t[2];
  // Picks the two outer vertices of the collinear three. For p = 0, q = 2, r = 1 on one axis,
  // neither test holds, so the segment is pq.
  if (CGAL::collinear_are_ordered_along_line(q, p, r))
    s.segment = K::Segment_3(q, r);
  else if (CGAL::collinear_are_ordered_along_line(p, q, r))
    s.segment = K::Segment_3(p, r);
  else
    s.segment = K::Segment_3(p, q);
  // Holds only when all three vertices coincide. If p == q != r, the first test already gives the
  // segment qr.
  s.point = s.segment.source() == s.segment.target();
  return s;
}

bool Meet(const Shape &a, const Shape &b)
{
  if (!a.degenerate && !b.degenerate)
    return CGAL::do_intersect(a.triangle, b.triangle);
  if (a.degenerate && b.degenerate)
  {
    // A point shape is tested by its source: equality against another point, or has_on against a
    // segment.
    if (a.point || b.point)
    {
      const Shape &p = a.point ? a : b, &o = a.point ? b : a;
      return o.point ? p.segment.source() == o.segment.source() : o.segment.has_on(p.segment.source());
    }
    return CGAL::do_intersect(a.segment, b.segment);
  }
  // Mixed case: d is the degenerate shape and t the triangle with area.
  const Shape &d = a.degenerate ? a : b, &t = a.degenerate ? b : a;
  return d.point ? t.triangle.has_on(d.segment.source()) : CGAL::do_intersect(d.segment, t.triangle);
}

std::vector<Shape> Triangles(const BenchSoup &s)
{
  std::vector<Shape> out;
  out.reserve(s.triangles.size());
  for (const auto &t : s.triangles)
  {
    const auto &p = s.vertices[static_cast<size_t>(t[0])], &q = s.vertices[static_cast<size_t>(t[1])],
               &r = s.vertices[static_cast<size_t>(t[2])];
    out.push_back(
        ShapeOf(K::Triangle_3(K::Point_3(p[0], p[1], p[2]), K::Point_3(q[0], q[1], q[2]), K::Point_3(r[0], r[1], r[2]))));
  }
  return out;
}

std::vector<Box> Boxes(const std::vector<Shape> &shapes)
{
  std::vector<Box> boxes;
  boxes.reserve(shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i)
    boxes.emplace_back(shapes[i].triangle.bbox(), static_cast<int>(i));
  return boxes;
}
} // namespace

BenchPeerResult CgalClash(const std::vector<BenchSoup> &scene)
{
  BenchPeerResult r;
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::vector<Shape>> tris;
  std::vector<std::vector<Box>> boxes;
  for (const BenchSoup &s : scene)
  {
    tris.push_back(Triangles(s));
    boxes.push_back(Boxes(tris.back()));
  }
  const auto t1 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < scene.size(); ++i)
    for (size_t j = i + 1; j < scene.size(); ++j)
    {
      const auto &ti = tris[i], &tj = tris[j];
      // With two ranges, each reported pair takes x from mesh i and y from mesh j. The contact
      // therefore records x.info() as the triangle of i.
      CGAL::box_intersection_d(boxes[i].begin(), boxes[i].end(), boxes[j].begin(), boxes[j].end(),
                               [&](const Box &x, const Box &y) {
                                 if (Meet(ti[static_cast<size_t>(x.info())], tj[static_cast<size_t>(y.info())]))
                                   r.contacts.push_back(
                                       {static_cast<int>(i), static_cast<int>(j), x.info(), y.info()});
                               });
    }
  const auto t2 = std::chrono::steady_clock::now();
  r.buildSeconds = std::chrono::duration<double>(t1 - t0).count();
  r.querySeconds = std::chrono::duration<double>(t2 - t1).count();
  return r;
}
