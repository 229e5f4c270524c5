#pragma once

#include "RKMExport.h"
#include "RKMRawColl.h"
#include "RKMSegmentedArray.h"
#include "RKMSysTypes.h"

#include <cstdint>

/// An ordered set of parameters in [0, 1]: [0, 1] cut into N equal intervals, then sub-intervals
/// halved again and again. Every parameter is named by an index from which its value follows:
/// 1 is 0, 2 is 1, 3 … N + 1 the inner uniform points (k − 2) / N, and node h ≥ 1 of the halving
/// heap of interval j has the index (h + 1)·N + 1 + j. Indices are kept in 32 bits: a split whose
/// index would pass 2^31 − 1 is refused.
///
/// The parameters form a linked list of nodes, numbered from 1 and never moved; a fresh subdivision
/// holds node 1 (index 1) and node 2 (index 2) with N = 1. The compact form is a bit string: N in
/// unary (N − 1 ones, a zero), then, interval after interval, the pre-order walk of its halving
/// tree, 1 for a split and 0 for an interval left whole.
class RKM_EXPORT RKMPolyGenericSubdivision
{
public:
  RKMPolyGenericSubdivision();
  /// The same N and indices in the same order, in its own nodes; when they cannot be allocated the
  /// copy is fresh (CopyFrom reports it).
  RKMPolyGenericSubdivision(const RKMPolyGenericSubdivision &other);
  RKMPolyGenericSubdivision &operator=(const RKMPolyGenericSubdivision &other);
  virtual ~RKMPolyGenericSubdivision();

  /// As the copy; E_OUTOFMEMORY with this subdivision fresh when the nodes cannot be allocated.
  HRESULT CopyFrom(const RKMPolyGenericSubdivision &other);

  /// Starts from the fresh state, sets N = n + 1 and lists 1, 3, 4, …, n + 2, 2. E_FAIL, nothing
  /// changed, for n < 0 or n + 2 past 2^31 − 1; E_OUTOFMEMORY, the subdivision fresh, when the nodes
  /// cannot be had.
  HRESULT SplitUniform(int n);
  /// Inserts after node the middle index of it and its successor; newNode ← the new node. E_FAIL and
  /// newNode 0, nothing changed, for a node that is not in the list or is the last one, when the two
  /// indices have no middle or it would pass 2^31 − 1; E_OUTOFMEMORY likewise when no node can be had.
  HRESULT Split(int node, int &newNode);

  /// The node after (before) node, 0 at the end or for a node not in the list.
  int GetNextIndex(int node) const;
  int GetPrevIndex(int node) const;
  /// The value of node, −1 for a node not in the list.
  double GetParam(int node) const;
  /// The index held by node, 0 for a node not in the list.
  int GetIndex(int node) const;
  /// Appends every value in list order; E_OUTOFMEMORY when the list cannot grow (values already
  /// appended stay).
  HRESULT GetParams(RKMRawColldouble &params) const;

  int GetFirstNode() const { return m_first; }
  int GetLastNode() const { return m_last; }
  int GetNbNodes() const { return m_nbNodes; }
  int GetNbIntervals() const { return m_n; }

  /// The compact form as a new[] byte array (the caller deletes it with delete[]); S_OK. E_FAIL
  /// (bytes null, size 0) when the list is not one that splits produce, E_OUTOFMEMORY when the
  /// stream cannot be built.
  HRESULT GetCompactData(unsigned char *&bytes, unsigned int &size) const;
  /// Rebuilds the subdivision from a compact form, starting from the fresh state. E_FAIL when the
  /// string is cut, names more intervals than it has bits left, or reaches an index past 2^31 − 1;
  /// E_OUTOFMEMORY when the nodes cannot be had. On failure the subdivision is fresh.
  HRESULT SetFromCompactData(const unsigned char *bytes, unsigned int size);

  /// Appends the values of a compact form without building a list. Fails as SetFromCompactData
  /// does, then appending nothing.
  static HRESULT ComputeFromCompactData(const unsigned char *bytes, unsigned int size, RKMRawColldouble &params);
  /// Writes the values of a compact form into params[0 … count − 1]. E_FAIL as above, and when
  /// count is 0 or the form holds a number of values other than count (params may then be partly
  /// written).
  static HRESULT ComputeFromCompactData(const unsigned char *bytes, unsigned int size, double *params,
                                        unsigned int count);

  /// The value of an index for N intervals (−1 for an index below 1 or N + 2 … 2N, which never arise).
  static double ComputeParam(std::int64_t index, std::int64_t n);
  /// The index halfway between two consecutive indices a < b for N intervals, 0 when none exists or
  /// it would pass 2^31 − 1.
  static std::int64_t ComputeMiddleIndex(std::int64_t a, std::int64_t b, std::int64_t n);

private:
  struct Node
  {
    int index;
    int next;
    int prev;
  };

  /// No member unlinks a node, so every node made is in the list.
  bool IsListed(int node) const { return node >= 1 && node <= m_nodes.Size(); }
  /// Back to node 1 (index 1), node 2 (index 2), N = 1; false when those two cannot be had.
  bool Reset();
  /// Links a new node holding index after node; 0 when memory runs out.
  int InsertAfter(int node, int index);

  RKMSegmentedArray<Node, 8> m_nodes;
  int m_nbNodes = 0;
  int m_first = 0;
  int m_last = 0;
  int m_n = 1;
};
