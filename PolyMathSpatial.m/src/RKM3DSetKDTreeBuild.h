#pragma once

// The building of RKM3DSetKDTree, instantiated for points and for vectors by their own sources.

#include "RKM3DSetKDTree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace RKMKDTreeDetail
{
// An item's coordinates and the caller's index, copied for the building: partitions then move and
// compare values in one block instead of reaching for the caller's items in scattered order.
struct Entry
{
  double c[3];
  int index;
};

// A strict total order on entries by one coordinate: numbers ascending, every NaN after them, equal
// coordinates (and NaNs among themselves) by the caller's index. A comparison that merely answers
// -1/0/1 on the coordinate is no strict weak order once a NaN is present, and std::sort may then
// read outside the range; the index makes the order of equal items independent of the library.
template <int A>
struct Before
{
  bool operator()(const Entry &a, const Entry &b) const
  {
    const double u = a.c[A], v = b.c[A];
    if (u < v)
      return true;
    if (v < u)
      return false;
    const bool uNaN = std::isnan(u), vNaN = std::isnan(v);
    if (uNaN != vNaN)
      return vNaN;
    return a.index < b.index;
  }
};

// Puts the first `count` entries of the order along `axis` before the others (in any order).
inline void Partition(Entry *r, size_t n, size_t count, int axis)
{
  switch (axis)
  {
  case 0: std::nth_element(r, r + count, r + n, Before<0>()); break;
  case 1: std::nth_element(r, r + count, r + n, Before<1>()); break;
  default: std::nth_element(r, r + count, r + n, Before<2>()); break;
  }
}

inline void Sort(Entry *r, size_t n, int axis)
{
  switch (axis)
  {
  case 0: std::sort(r, r + n, Before<0>()); break;
  case 1: std::sort(r, r + n, Before<1>()); break;
  default: std::sort(r, r + n, Before<2>()); break;
  }
}

// The box of n ≥ 1 entries into b (xmin, xmax, ymin, ymax, zmin, zmax). A NaN coordinate makes its
// axis unbounded, as RKMMathBox does, so that a box never claims to exclude an item.
inline void BoxOf(const Entry *r, size_t n, double *b)
{
  const double inf = std::numeric_limits<double>::infinity();
  double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
  bool nan[3] = {false, false, false};
  for (size_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a)
    {
      const double c = r[i].c[a];
      lo[a] = c < lo[a] ? c : lo[a];
      hi[a] = c > hi[a] ? c : hi[a];
      nan[a] = nan[a] || c != c;
    }
  for (int a = 0; a < 3; ++a)
  {
    b[2 * a] = nan[a] ? -inf : lo[a];
    b[2 * a + 1] = nan[a] ? inf : hi[a];
  }
}

// Builds node `node` over r[0 … n − 1]; returns the number of nodes built. The entries end as
// sorting along each node's axis, whenever it differs from the parent's, would leave them: a node's
// children need only the set of its first ⌈n/2⌉ entries in that order, which a partition gives in
// linear time, and only a leaf's own order is ever seen, the order of its parent's axis. The total
// order makes both unique.
inline size_t Build(Entry *r, size_t n, size_t node, int parentAxis, size_t leafSize, double *boxes)
{
  double *b = boxes + 6 * node;
  BoxOf(r, n, b);
  if (n <= leafSize)
  {
    if (parentAxis >= 0 && n > 1)
      Sort(r, n, parentAxis);
    return 1;
  }
  const double dx = b[1] - b[0], dy = b[3] - b[2], dz = b[5] - b[4];
  int axis;
  if (dx > dy)
    axis = dx > dz ? 0 : 2;
  else
    axis = dy <= dz ? 2 : 1;
  const size_t left = n - n / 2;
  Partition(r, n, left, axis);
  const size_t built = Build(r, left, 2 * node + 1, axis, leafSize, boxes);
  return 1 + built + Build(r + left, n - left, 2 * node + 2, axis, leafSize, boxes);
}
} // namespace RKMKDTreeDetail

template <class T>
RKM3DSetKDTree<T>::RKM3DSetKDTree(const T *items, int n, int leafSize)
{
  m_leafSize = leafSize < 1 ? 50 : leafSize;
  if (!items || n <= 0)
    return;
  const size_t count = static_cast<size_t>(n), leaf = static_cast<size_t>(m_leafSize);
  // Node count of a complete tree as deep as the ⌈m/2⌉ path, which is the deepest.
  size_t m = count, c = 1;
  while (m > leaf)
  {
    m = m - m / 2;
    if (c > std::numeric_limits<size_t>::max() / 4)
      return;
    c *= 2;
  }
  if (c > 1)
    c = 2 * c - 1;
  const size_t limit = std::numeric_limits<size_t>::max();
  if (c > limit / (6 * sizeof(double)) || count > (limit - 6 * sizeof(double) * c) / sizeof(Record))
    return;
  // One block: the node boxes, then the records (their alignment divides a double's).
  static_assert(alignof(Record) <= alignof(double), "records follow the boxes in one block");
  void *block = ::operator new(6 * sizeof(double) * c + sizeof(Record) * count, std::nothrow);
  if (!block)
    return;
  // The entries are scratch, freed once the records are in place.
  RKMKDTreeDetail::Entry *entries = new (std::nothrow) RKMKDTreeDetail::Entry[count];
  if (!entries)
  {
    ::operator delete(block);
    return;
  }
  for (size_t i = 0; i < count; ++i)
    entries[i] = {{items[i].x, items[i].y, items[i].z}, static_cast<int>(i)};
  m_boxes = static_cast<double *>(block);
  m_records = reinterpret_cast<Record *>(m_boxes + 6 * c);
  m_treeSize = RKMKDTreeDetail::Build(entries, count, 0, -1, leaf, m_boxes);
  for (size_t i = 0; i < count; ++i)
    m_records[i] = Record{entries[i].index, items + entries[i].index};
  delete[] entries;
  m_owner = true;
  m_size = n;
  m_maxNode = c - 1;
  m_node = 0;
}

template <class T>
void RKM3DSetKDTree<T>::Release()
{
  if (m_owner)
    ::operator delete(static_cast<void *>(m_boxes));
  m_owner = false;
  m_records = nullptr;
  m_boxes = nullptr;
  m_size = 0;
  m_leafSize = 50;
  m_node = 0;
  m_treeSize = 0;
  m_maxNode = 0;
}

