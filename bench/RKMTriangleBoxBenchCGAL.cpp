/*
 * Runs CGAL's triangle intersection tests for the benchmark. The constructor builds every triangle
 * once and marks each one that has no area. SetBoxPairs and AddLinePairs then build lists of pairs
 * that leave out marked triangles, and they record where each kept pair sat in the input.
 * TriangleBox and LineTriangle run do_intersect over one prepared list. Each pair points into
 * `triangles`, so that vector must not grow once pairs exist.
 */
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>

#include <vector>

#include "RKMTriangleBoxBenchPeers.h"

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

struct CgalTriBoxPeer::Data
{
  struct BoxPair
  {
    const K::Triangle_3 *triangle;
    CGAL::Bbox_3 box;
  };
  struct LinePair
  {
    const K::Triangle_3 *triangle;
    K::Line_3 line;
  };

  std::vector<K::Triangle_3> triangles;
  // One byte per triangle, 1 when CGAL finds it degenerate; both pair builders read it to skip
  // pairs.
  std::vector<unsigned char> degenerate;
  std::vector<BoxPair> boxPairs;
  // boxIndex[k] is the input position of kept pair k, e.g. if input pair 1 is skipped, kept pair 1
  // maps to input 2.
  std::vector<std::size_t> boxIndex;
  std::vector<std::vector<LinePair>> lineSets;
  std::vector<std::vector<std::size_t>> lineIndex;
};

CgalTriBoxPeer::CgalTriBoxPeer(const double *c, std::size_t n) : m_data(new Data)
{
  m_data->triangles.reserve(n);
  m_data->degenerate.reserve(n);
  for (std::size_t t = 0; t < n; ++t, c += 9)
  {
    m_data->triangles.emplace_back(K::Point_3(c[0], c[1], c[2]), K::Point_3(c[3], c[4], c[5]),
                                   K::Point_3(c[6], c[7], c[8]));
    m_data->degenerate.push_back(m_data->triangles.back().is_degenerate() ? 1 : 0);
  }
}

CgalTriBoxPeer::~CgalTriBoxPeer() = default;

bool CgalTriBoxPeer::IsDegenerate(std::size_t t) const { return m_data->degenerate[t] != 0; }

std::size_t CgalTriBoxPeer::SetBoxPairs(const int *triangle, const double *boxes, std::size_t n)
{
  m_data->boxPairs.clear();
  m_data->boxIndex.clear();
  for (std::size_t i = 0; i < n; ++i)
  {
    if (m_data->degenerate[triangle[i]])
      continue;
    const double *b = boxes + 6 * i;
    // Bbox_3 takes all three minima first, so the input's xmin, xmax, ymin, ymax, zmin, zmax order
    // is regrouped as b[0], b[2], b[4], then b[1], b[3], b[5].
    m_data->boxPairs.push_back({&m_data->triangles[triangle[i]], CGAL::Bbox_3(b[0], b[2], b[4], b[1], b[3], b[5])});
    m_data->boxIndex.push_back(i);
  }
  return m_data->boxPairs.size();
}

std::size_t CgalTriBoxPeer::BoxPairIndex(std::size_t k) const { return m_data->boxIndex[k]; }

std::size_t CgalTriBoxPeer::TriangleBox(unsigned char *answers) const
{
  std::size_t hits = 0;
  const std::size_t n = m_data->boxPairs.size();
  const Data::BoxPair *pairs = m_data->boxPairs.data();
  for (std::size_t k = 0; k < n; ++k)
  {
    const unsigned char meet = CGAL::do_intersect(*pairs[k].triangle, pairs[k].box) ? 1 : 0;
    // answers is indexed by kept pair, so it needs room for boxPairs.size() bytes.
    answers[k] = meet;
    hits += meet;
  }
  return hits;
}

int CgalTriBoxPeer::AddLinePairs(const double *origins, const double *directions, const int *triangle,
                                 std::size_t n)
{
  std::vector<Data::LinePair> set;
  std::vector<std::size_t> index;
  for (std::size_t i = 0; i < n; ++i)
  {
    if (m_data->degenerate[triangle[i]])
      continue;
    const double *o = origins + 3 * i, *d = directions + 3 * i;
    set.push_back({&m_data->triangles[triangle[i]], K::Line_3(K::Point_3(o[0], o[1], o[2]), K::Vector_3(d[0], d[1], d[2]))});
    index.push_back(i);
  }
  m_data->lineSets.push_back(std::move(set));
  m_data->lineIndex.push_back(std::move(index));
  // The set number is its position in lineSets: 0 after the first call, 1 after the second.
  return static_cast<int>(m_data->lineSets.size()) - 1;
}

std::size_t CgalTriBoxPeer::LinePairCount(int set) const { return m_data->lineSets[set].size(); }

std::size_t CgalTriBoxPeer::LinePairIndex(int set, std::size_t k) const { return m_data->lineIndex[set][k]; }

std::size_t CgalTriBoxPeer::LineTriangle(int set, int passes, unsigned char *answers) const
{
  std::size_t hits = 0;
  const std::vector<Data::LinePair> &pairs = m_data->lineSets[set];
  const std::size_t n = pairs.size();
  for (int pass = 0; pass < passes; ++pass)
  {
    // Reset on each pass, so the total returned is for one pass; every pass writes the same
    // answers again.
    hits = 0;
    for (std::size_t k = 0; k < n; ++k)
    {
      const unsigned char meet = CGAL::do_intersect(pairs[k].line, *pairs[k].triangle) ? 1 : 0;
      answers[k] = meet;
      hits += meet;
    }
  }
  return hits;
}
