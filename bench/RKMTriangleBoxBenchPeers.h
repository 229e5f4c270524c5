#pragma once

#include <cstddef>
#include <memory>

/// CGAL's side of rkm_bench_tribox, with the Exact_predicates_inexact_constructions_kernel. Its
/// objects are built once from the same numbers as ours; the timed loops live in CGAL's own object
/// file, so that its tests are inlined into them as in a CGAL program while its -frounding-math stays
/// out of ours. Pairs whose triangle has no area are left out of every set: CGAL's tests require a
/// triangle with area.
class CgalTriBoxPeer
{
public:
  /// corners: nine coordinates a triangle.
  CgalTriBoxPeer(const double *corners, std::size_t triangles);
  ~CgalTriBoxPeer();
  CgalTriBoxPeer(const CgalTriBoxPeer &) = delete;
  CgalTriBoxPeer &operator=(const CgalTriBoxPeer &) = delete;

  /// Whether the corners of triangle t are collinear, decided exactly.
  bool IsDegenerate(std::size_t t) const;

  /// The (triangle, box) pairs, each box as xmin, xmax, ymin, ymax, zmin, zmax. Returns how many
  /// were kept.
  std::size_t SetBoxPairs(const int *triangle, const double *boxes, std::size_t n);
  /// The position among the pairs given of kept pair k.
  std::size_t BoxPairIndex(std::size_t k) const;
  /// do_intersect(Triangle_3, Bbox_3) of every kept pair into answers[k], 0 or 1; the count of 1s.
  std::size_t TriangleBox(unsigned char *answers) const;

  /// One more set of (line, triangle) pairs, each line through origins[3i..] along directions[3i..].
  /// Returns the set's number.
  int AddLinePairs(const double *origins, const double *directions, const int *triangle, std::size_t n);
  std::size_t LinePairCount(int set) const;
  std::size_t LinePairIndex(int set, std::size_t k) const;
  /// do_intersect(Line_3, Triangle_3) of every kept pair of the set into answers[k], `passes` times
  /// over; the count of 1s of one pass.
  std::size_t LineTriangle(int set, int passes, unsigned char *answers) const;

private:
  struct Data;
  std::unique_ptr<Data> m_data;
};
