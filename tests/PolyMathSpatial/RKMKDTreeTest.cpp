/*
 * Checks the point-set KD-tree against an independent rebuild of its construction. Reference
 * replays the splits on a copy of the caller's indices and yields the expected record order, node
 * count and per-node boxes, numbered heap-style. Walk then descends the real tree and compares
 * each node to those. Within runs radius queries by pruning on node boxes, which Check compares
 * with a brute-force scan. The tests run Check on random sets of four shapes and on NaN data, then
 * probe edge cases, copies and moves, and the vector-set tree.
 */
#include "RKM3DPointSetKDTree.h"
#include "RKM3DVectorSetKDTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using Tree = RKM3DPointSetKDTree;
using Points = std::vector<RKMMathPoint>;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The construction as written: sort by the axis whenever it differs from the parent's (numbers, then
// NaN, then the caller's index), split ⌈n/2⌉ / ⌊n/2⌋. Gives the final record order and the node count.
size_t Reference(const Points &p, int *r, size_t n, int parentAxis, size_t L, std::vector<double> &boxes, size_t node)
{
  // The box as min/max pairs per axis: x low, x high, y low, y high, z low, z high.
  double b[6];
  for (int a = 0; a < 3; ++a)
  {
    double lo = INFINITY, hi = -INFINITY;
    bool nan = false;
    for (size_t i = 0; i < n; ++i)
      nan = nan || std::isnan(p[r[i]][a]), lo = std::fmin(lo, p[r[i]][a]), hi = std::fmax(hi, p[r[i]][a]);
    // One NaN on an axis widens that axis to the whole line, e.g. x values {1, NaN} give [-inf,
    // inf].
    b[2 * a] = nan ? -INFINITY : lo, b[2 * a + 1] = nan ? INFINITY : hi;
  }
  // Node k's children are 2k+1 and 2k+2, and each node owns six slots at 6k; the vector grows to
  // the highest node seen.
  boxes.resize(std::max(boxes.size(), 6 * node + 6));
  std::copy(b, b + 6, boxes.begin() + 6 * std::ptrdiff_t(node));
  if (n <= L)
    return 1;
  const double dx = b[1] - b[0], dy = b[3] - b[2], dz = b[5] - b[4];
  // The longest extent wins, and ties go to z, then y: a unit cube (dx = dy = dz = 1) splits on z.
  const int axis = dx > dy ? (dx > dz ? 0 : 2) : (dy <= dz ? 2 : 1);
  // When the axis repeats, the slice is already sorted on it by the parent, so sorting again would
  // change nothing.
  if (axis != parentAxis)
    std::sort(r, r + n, [&](int i, int j) {
      const double u = p[i][axis], v = p[j][axis];
      // Strict weak order: numbers ascending, then NaN, and equal values or two NaNs by caller
      // index, so the order is total and repeatable.
      return u < v || (!(v < u) && (std::isnan(u) != std::isnan(v) ? std::isnan(v) : i < j));
    });
  // The left child takes the larger half: 101 records split 51 / 50.
  const size_t left = n - n / 2;
  return 1 + Reference(p, r, left, axis, L, boxes, 2 * node + 1) +
         Reference(p, r + left, n - left, axis, L, boxes, 2 * node + 2);
}

// Walks every node: the records, boxes and node numbers of the construction as written, the
// children's counts and tree sizes, leaves within L; returns the node count of the subtree.
size_t Walk(const Tree &t, const std::vector<int> &order, size_t first, const std::vector<double> &boxes)
{
  const int n = t.GetSize();
  // GetIndex() with no argument is the node number; GetIndex(i) is the caller's index of record i.
  EXPECT_LE(t.GetIndex(), t.GetMaxNodeIndex());
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(t.GetIndex(i), order[first + static_cast<size_t>(i)]);
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(t.GetBoxLimits()[c], boxes.at(6 * t.GetIndex() + size_t(c))) << "node " << t.GetIndex();
  Tree l, r;
  const HRESULT hr = t.GetChildren(l, r);
  // S_FALSE marks a leaf, and IsLeaf must agree with it.
  EXPECT_EQ(hr == S_FALSE, bool(t.IsLeaf()));
  if (hr == S_FALSE)
  {
    EXPECT_LE(n, t.GetLeafSize());
    return 1;
  }
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(l.GetSize(), n - n / 2);
  EXPECT_EQ(r.GetSize(), n / 2);
  EXPECT_EQ(l.GetIndex(), 2 * t.GetIndex() + 1);
  // The right child's records follow the left's in the order, so its offset is advanced by the
  // left size.
  const size_t left = Walk(l, order, first, boxes), right = Walk(r, order, first + size_t(l.GetSize()), boxes);
  EXPECT_EQ(l.GetTreeSize(), left);
  EXPECT_EQ(r.GetTreeSize(), right);
  return 1 + left + right;
}

// The caller's indices within radius of q, by descent: prune on the node box's distance.
void Within(const Tree &t, const RKMMathPoint &q, double r2, std::vector<int> &out)
{
  const double *b = t.GetBoxLimits();
  double d2 = 0;
  for (int a = 0; a < 3; ++a)
    d2 += std::pow(std::fmax(0.0, std::fmax(b[2 * a] - q[a], q[a] - b[2 * a + 1])), 2);
  Tree l, r;
  if (!(d2 <= r2))
    return;
  // Inner nodes recurse into both children; only leaves test their records.
  if (t.GetChildren(l, r) == S_OK)
    return Within(l, q, r2, out), Within(r, q, r2, out);
  for (int i = 0; i < t.GetSize(); ++i)
    if (t.GetPoint(i)->SquareDistanceTo(q) <= r2)
      out.push_back(t.GetIndex(i));
}

void Check(const Points &p, int L)
{
  std::vector<int> order(p.size());
  for (size_t i = 0; i < p.size(); ++i)
    order[i] = int(i);
  const Tree t(p.data(), int(p.size()), L);
  std::vector<double> boxes;
  // A leaf size below 1 is replaced by 50, as the EdgeCases test expects of the tree.
  const size_t nodes = Reference(p, order.data(), p.size(), -1, size_t(L < 1 ? 50 : L), boxes, 0);
  ASSERT_EQ(t.GetSize(), int(p.size()));
  EXPECT_EQ(t.GetTreeSize(), nodes);
  // The reference's highest node number must fit within GetMaxNodeIndex.
  EXPECT_LE(boxes.size(), 6 * (t.GetMaxNodeIndex() + 1));
  EXPECT_EQ(Walk(t, order, 0, boxes), nodes);
  std::mt19937 rng(7);
  for (int k = 0; k < 20; ++k)
  {
    const RKMMathPoint q = p[rng() % p.size()];
    // Radii run from 0 to 0.198 in steps of 0.002, centred on a point of the set.
    const double r2 = std::pow(0.002 * (rng() % 100), 2);
    std::vector<int> got, want;
    Within(t, q, r2, got);
    for (size_t i = 0; i < p.size(); ++i)
      if (p[i].SquareDistanceTo(q) <= r2)
        want.push_back(int(i));
    // Within yields records in tree order; sorting matches the index order of want.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
}
} // namespace

TEST(RKMKDTree, MatchesTheConstructionOnRandomSets)
{
  const unsigned seed = 20261207;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  for (int kind = 0; kind < 4; ++kind)
    for (size_t n : {1, 2, 51, 1000, 10000})
      for (int L : {1, 7, 50})
      {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " kind " << kind << " n " << n << " L " << L);
        Points p(n);
        for (auto &q : p)
        {
          q = {u(rng), u(rng), u(rng)};
          if (kind == 1) // clustered
            q = RKMMathPoint(0.1 * std::floor(q.x * 5), 0.5, 0) + 0.01 * (q - RKMMathPoint(0.5, 0.5, 0.5));
          if (kind == 2) // many duplicates
            q = {std::floor(q.x * 3), std::floor(q.y * 2), 1};
          if (kind == 3) // all on one plane
            q.z = 0.25;
        }
        Check(p, L);
      }
}

TEST(RKMKDTree, EdgeCases)
{
  Points p(101);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = {double(i), 0, 0};
  const Tree t(p.data(), 101, 0);
  Tree l, r;
  // With L = 0 the leaf size is 50: 101 splits 51 / 50, then 51 splits 26 / 25, giving 3 nodes on
  // the left, 1 on the right, 5 in all.
  EXPECT_EQ(t.GetTreeSize(), 5u);
  ASSERT_EQ(t.GetChildren(l, r), S_OK);
  EXPECT_EQ(l.GetTreeSize(), 3u);
  EXPECT_EQ(r.GetTreeSize(), 1u);
  EXPECT_EQ(Tree(p.data(), 50, 50).GetTreeSize(), 1u);
  EXPECT_EQ(Tree(p.data(), 101, -3).GetTreeSize(), 5u); // a leaf size below 1 is 50
  EXPECT_EQ(t.GetIndex(101), -1);
  EXPECT_EQ(t.GetIndex(-1), -1);
  EXPECT_EQ(t.GetPoint(101), nullptr);
  EXPECT_EQ(t.GetPoint(-1), nullptr);
  RKMMathPoint out(7, 7, 7);
  EXPECT_EQ(t.GetPoint(-1, out), E_FAIL);
  EXPECT_EQ(out, RKMMathPoint(7, 7, 7));
  // A default tree, a negative or zero count and a null point array all give a tree with no
  // children, no leaf and an empty box.
  for (const Tree &e : {Tree(), Tree(p.data(), -5, 7), Tree(nullptr, 5, 7), Tree(p.data(), 0, 7)})
  {
    EXPECT_EQ(e.GetChildren(l, r), E_FAIL);
    EXPECT_FALSE(e.IsLeaf());
    EXPECT_TRUE(e.GetBox().IsEmpty());
  }
  // A cube splits along z.
  const Points cube = {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {0, 0, 1}};
  // All extents tie, so the split is on z and the left half holds the four points with z = 0.
  const Tree cubeTree(cube.data(), 8, 1);
  ASSERT_EQ(cubeTree.GetChildren(l, r), S_OK);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(l.GetPoint(i)->z, 0.0);
  // NaN coordinates: a total order, every record in one leaf.
  Points nan = {{kNaN, 0, 0}, {1, kNaN, 2}, {3, 1, kNaN}, {kNaN, kNaN, kNaN}, {2, 2, 2}, {0, 5, 1}, {4, 1, 1}};
  for (int i = 0; i < 200; ++i)
    nan.push_back(i % 3 ? RKMMathPoint(i % 7, kNaN, i % 5) : RKMMathPoint(kNaN, i, i % 4));
  for (int L : {1, 2, 7})
    Check(nan, L);
}

TEST(RKMKDTree, ViewsAndOwnership)
{
  Points p(300);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = {double(i % 17), double(i % 5), double(i)};
  Tree root(p.data(), 300, 7);
  const RKMMathBox box = root.GetBox();
  {
    Tree copy(root);
    Tree other(p.data(), 30, 7);
    // The copies are destroyed at the end of the block; root must still report the same box
    // afterwards.
    other = root; // frees its own arrays (a leak under AddressSanitizer otherwise)
  }
  EXPECT_EQ(root.GetBox(), box);
  Tree moved(std::move(root));
  // The moved-from root holds no data, so GetChildren fails.
  EXPECT_EQ(root.GetChildren(moved, moved), E_FAIL);
  Tree l, r;
  // moved is its own output here and must become the left child: 150 records, node 1.
  ASSERT_EQ(moved.GetChildren(moved, r), S_OK); // keeps the arrays it owns
  EXPECT_EQ(moved.GetSize(), 150);
  EXPECT_EQ(moved.GetIndex(), 1u);
  ASSERT_EQ(moved.GetChildren(l, r), S_OK);
  EXPECT_EQ(l.GetSize() + r.GetSize(), 150);

  std::vector<RKMMathVector> v(p.size());
  for (size_t i = 0; i < p.size(); ++i)
    v[i] = p[i].AsVector();
  // A tree over the same coordinates as vectors must give the same box and the same record order.
  const RKM3DVectorSetKDTree vt(v.data(), 300, 7);
  const Tree pt(p.data(), 300, 7);
  EXPECT_EQ(vt.GetBox(), pt.GetBox());
  RKM3DVectorSetKDTree vl, vr;
  ASSERT_EQ(vt.GetChildren(vl, vr), S_OK);
  ASSERT_EQ(pt.GetChildren(l, r), S_OK);
  for (int i = 0; i < vr.GetSize(); ++i)
    EXPECT_EQ(vr.GetIndex(i), r.GetIndex(i));
}
