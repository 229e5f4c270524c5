/*
 * Wraps CGAL rays and boxes behind an opaque Data so that the benchmark's timed loops call only
 * do_intersect. The constructor unpacks n rays and n boxes from flat arrays into two parallel
 * vectors. The three queries then read those vectors without changing them.
 */
#include <CGAL/Bbox_3.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>

#include <vector>

#include "RKMBVComputeBenchPeers.h"

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

// Parallel vectors: rays[i] is tested against boxes[i], and both hold the n entries given to the
// constructor.
struct CgalRayBoxes::Data
{
  std::vector<K::Ray_3> rays;
  std::vector<CGAL::Bbox_3> boxes;
};

CgalRayBoxes::CgalRayBoxes(const double *rays, const double *boxes, int n) : m_data(new Data)
{
  m_data->rays.reserve(n);
  m_data->boxes.reserve(n);
  for (int i = 0; i < n; ++i)
  {
    // Each entry takes six doubles, so for i = 2 both pointers start at offset 12.
    const double *r = rays + 6 * i, *b = boxes + 6 * i;
    m_data->rays.emplace_back(K::Point_3(r[0], r[1], r[2]), K::Vector_3(r[3], r[4], r[5]));
    m_data->boxes.emplace_back(b[0], b[1], b[2], b[3], b[4], b[5]);
  }
}

CgalRayBoxes::~CgalRayBoxes() = default;

long CgalRayBoxes::CountHits() const
{
  const std::vector<K::Ray_3> &rays = m_data->rays;
  const std::vector<CGAL::Bbox_3> &boxes = m_data->boxes;
  long hits = 0;
  for (size_t i = 0; i < rays.size(); ++i)
    hits += CGAL::do_intersect(rays[i], boxes[i]) ? 1 : 0;
  return hits;
}

// Indexes without checks, so rays and boxes must each be at most the constructor's n.
long CgalRayBoxes::CountAllPairs(int rays, int boxes) const
{
  long hits = 0;
  for (int i = 0; i < rays; ++i)
    for (int j = 0; j < boxes; ++j)
      hits += CGAL::do_intersect(m_data->rays[i], m_data->boxes[j]) ? 1 : 0;
  return hits;
}

// answers must hold as many bytes as there are rays.
void CgalRayBoxes::Answers(unsigned char *answers) const
{
  for (size_t i = 0; i < m_data->rays.size(); ++i)
    answers[i] = CGAL::do_intersect(m_data->rays[i], m_data->boxes[i]) ? 1 : 0;
}
