#pragma once

#include "RKMExport.h"
#include "RKMMathBox.h"
#include "RKMSysTypes.h"

#include <cstddef>

/// A static, balanced KD tree over a caller's array of items with x, y and z members (points or
/// vectors), built once and walked by the caller from the root through GetChildren. Every node
/// carries the axis-aligned box of its items; the tree has no search of its own, callers descend it
/// with their own tests on the node boxes.
///
/// Nodes are numbered in heap order (root 0, children of k at 2k + 1 and 2k + 2). A node with more
/// items than the leaf size L splits along the longest extent of its box (ties go to z, then y):
/// the left child takes the first ⌈n/2⌉ items in that order, the right child the other ⌊n/2⌋.
/// Items compare by the coordinate, a NaN after every number, then by the caller's index, so the
/// tree is the same whatever the C library. A leaf's items are in its parent's axis order (the
/// root's, when the root is a leaf, in the caller's order).
///
/// The items are referenced, not copied: they must outlive the tree. A tree object is a view on
/// one node; the tree built from items owns one block holding the records and the node boxes, and
/// the views made by GetChildren or by copying are valid only while that owner lives.
template <class T>
class RKM_EXPORT RKM3DSetKDTree
{
public:
  /// The empty tree.
  RKM3DSetKDTree() = default;
  /// Builds the tree over items[0 … n − 1]. A null array or n ≤ 0 gives the empty tree; a leaf
  /// size below 1 means 50. When memory runs out the tree is empty, never partial.
  RKM3DSetKDTree(const T *items, int n, int leafSize);
  /// A view of the same node, which does not own the arrays.
  RKM3DSetKDTree(const RKM3DSetKDTree &other) { TakeView(other); }
  /// Takes over other's arrays when other owns them (other becomes the empty tree), else as a copy.
  RKM3DSetKDTree(RKM3DSetKDTree &&other) noexcept
  {
    TakeView(other);
    TakeOwnership(other);
  }
  /// The view of other's node. When this tree owns arrays other does not live in, they are freed
  /// first and every view of them dangles; when other is a node of the tree this one owns, this
  /// one keeps the arrays and becomes a view of that node.
  RKM3DSetKDTree &operator=(const RKM3DSetKDTree &other)
  {
    if (this != &other)
      TakeView(other);
    return *this;
  }
  /// As the copy, but takes over other's arrays when other owns them (other becomes the empty tree).
  RKM3DSetKDTree &operator=(RKM3DSetKDTree &&other) noexcept
  {
    if (this != &other)
    {
      TakeView(other);
      TakeOwnership(other);
    }
    return *this;
  }
  ~RKM3DSetKDTree()
  {
    if (m_owner)
      Release();
  }

  /// S_OK with both children's views filled; S_FALSE, the views untouched, when this node is a
  /// leaf; E_FAIL on the empty tree. Allocates nothing.
  HRESULT GetChildren(RKM3DSetKDTree &left, RKM3DSetKDTree &right) const
  {
    if (!m_records)
      return E_FAIL;
    if (m_size <= m_leafSize)
      return S_FALSE;
    // Subtree node counts are odd and siblings' differ by 0 or 2, the left one being the larger.
    const size_t half = (m_treeSize - 1) / 2;
    const size_t extra = half % 2 == 0 ? 1 : 0;
    const int leftSize = m_size - m_size / 2;
    // Read everything first: left or right may be this very object.
    double *const boxes = m_boxes;
    Record *const records = m_records;
    const int size = m_size, leafSize = m_leafSize;
    const size_t node = m_node, maxNode = m_maxNode;
    left.SetView(boxes, records, leftSize, leafSize, 2 * node + 1, half + extra, maxNode);
    right.SetView(boxes, records + leftSize, size - leftSize, leafSize, 2 * node + 2, half - extra, maxNode);
    return S_OK;
  }

  /// True when the subtree below and including this node is this node alone.
  unsigned char IsLeaf() const { return m_treeSize == 1; }
  /// This node's box; the empty box for the empty tree. A NaN coordinate makes its axis unbounded.
  RKMMathBox GetBox() const
  {
    if (!m_boxes)
      return RKMMathBox();
    const double *b = GetBoxLimits();
    return RKMMathBox(b[0], b[1], b[2], b[3], b[4], b[5]);
  }
  /// This node's box as six doubles (xmin, xmax, ymin, ymax, zmin, zmax) inside the tree's box
  /// array; null for the empty tree.
  const double *GetBoxLimits() const { return m_boxes ? m_boxes + 6 * m_node : nullptr; }
  /// The number of items of this node.
  int GetSize() const { return m_size; }
  int GetLeafSize() const { return m_leafSize; }
  /// The number of nodes of the subtree below and including this node; 0 for the empty tree.
  size_t GetTreeSize() const { return m_treeSize; }
  /// This node's number.
  size_t GetIndex() const { return m_node; }
  /// The largest node number the box array holds.
  size_t GetMaxNodeIndex() const { return m_maxNode; }

  /// The caller's index of this node's i-th item; −1 when i < 0 or i ≥ GetSize().
  int GetIndex(int i) const { return i >= 0 && i < m_size ? m_records[i].index : -1; }
  /// This node's i-th item; null when i < 0 or i ≥ GetSize().
  const T *GetPoint(int i) const { return i >= 0 && i < m_size ? m_records[i].item : nullptr; }
  /// Copies this node's i-th item; E_FAIL, item untouched, when i is out of range.
  HRESULT GetPoint(int i, T &item) const
  {
    if (i < 0 || i >= m_size)
      return E_FAIL;
    item = *m_records[i].item;
    return S_OK;
  }

private:
  struct Record
  {
    int index;
    const T *item;
  };

  void SetView(double *boxes, Record *records, int size, int leafSize, size_t node, size_t treeSize, size_t maxNode)
  {
    // Keep the block when it is the one the view lives in; free any other this tree owns.
    if (m_owner && m_boxes != boxes)
      Release();
    m_records = records;
    m_boxes = boxes;
    m_size = size;
    m_leafSize = leafSize;
    m_node = node;
    m_treeSize = treeSize;
    m_maxNode = maxNode;
  }
  void TakeView(const RKM3DSetKDTree &other)
  {
    SetView(other.m_boxes, other.m_records, other.m_size, other.m_leafSize, other.m_node, other.m_treeSize,
            other.m_maxNode);
  }
  void TakeOwnership(RKM3DSetKDTree &other)
  {
    if (!other.m_owner)
      return;
    m_owner = true;
    other.m_owner = false;
    other.SetView(nullptr, nullptr, 0, 50, 0, 0, 0);
  }
  /// Frees the owned block; the tree becomes the empty tree.
  void Release();

  Record *m_records = nullptr;
  /// Six doubles per node; also the start of the block an owning tree frees.
  double *m_boxes = nullptr;
  int m_size = 0;
  int m_leafSize = 50;
  size_t m_node = 0;
  size_t m_treeSize = 0;
  size_t m_maxNode = 0;
  bool m_owner = false;
};
