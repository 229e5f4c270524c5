#pragma once

#include <memory>

// CGAL's rays and boxes (Exact_predicates_inexact_constructions_kernel), built once from packed doubles
// so that the timed loop runs do_intersect(Ray_3, Bbox_3) alone. The loop lives in CGAL's own object
// file, where the test is inlined into it, as in a CGAL program.
class CgalRayBoxes
{
public:
  /// rays: origin then direction, 6 doubles a ray; boxes: xmin, ymin, zmin, xmax, ymax, zmax. Ray i is
  /// tested against box i.
  CgalRayBoxes(const double *rays, const double *boxes, int n);
  ~CgalRayBoxes();

  /// How many rays meet their box.
  long CountHits() const;
  /// How many of the pairs (ray i, box j), i < rays, j < boxes, meet: the picking pattern, every ray
  /// against every box of a small scene held in cache.
  long CountAllPairs(int rays, int boxes) const;
  /// 1 where ray i meets box i, else 0, into answers[i].
  void Answers(unsigned char *answers) const;

private:
  struct Data;
  std::unique_ptr<Data> m_data;
};
