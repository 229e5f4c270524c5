#pragma once

#include "RKMExport.h"
#include "RKMRawColl.h"
#include "RKMSegmentedArray.h"
#include "RKMSysTypes.h"

#include <cstdint>

/// An undirected multigraph of numbered vertices and edges for mesh-sized data. Identifiers start at
/// 1 (0 is none); the most recently freed vertex or edge is the next one reused, and records never
/// move. A vertex costs two 32-bit words while it has at most one edge; a vertex with more keeps its
/// edges in an array of the graph's own store, named by a 32-bit handle, which it keeps (never
/// shrunk) even when it is freed. A vertex has at most 32767 edges.
class RKM_EXPORT RKMPolyGraph
{
public:
  static constexpr int kMaxDegree = 32767;

  RKMPolyGraph() = default;
  /// Copies would share edge arrays: refused.
  RKMPolyGraph(const RKMPolyGraph &) = delete;
  RKMPolyGraph &operator=(const RKMPolyGraph &) = delete;
  virtual ~RKMPolyGraph();

  /// Reuses the most recently freed vertex (defined again, no edges) or appends one.
  /// E_OUTOFMEMORY, vertex 0, when none can be had.
  HRESULT AddVertex(int &vertex);
  /// Joins a and b. E_FAIL, edge 0, nothing changed, unless both are defined vertices, they differ
  /// and neither already has kMaxDegree edges; E_OUTOFMEMORY likewise when the edge or a longer
  /// edge array cannot be had. Parallel edges are allowed.
  HRESULT AddEdge(int a, int b, int &edge);
  /// E_FAIL for an edge out of range or free.
  HRESULT RemoveEdge(int edge);
  /// Removes the vertex's edges (its last one first) and frees it; E_FAIL for a vertex out of range
  /// or free.
  HRESULT RemoveVertex(int vertex);

  /// The edge joining a and b in either orientation, found from the last entry of a's list; 0 when
  /// there is none, a = b, or either is not a defined vertex.
  int FindEdge(int a, int b) const;
  /// E_FAIL, a and b 0, for an edge out of range or free.
  HRESULT GetEdge(int edge, int &a, int &b) const;
  /// Clears list, then appends the vertex's edges from the last one of its list to the first.
  /// E_FAIL, list empty, for a vertex out of range or free; E_OUTOFMEMORY when list cannot grow.
  HRESULT GetVertexEdgeNeighborhood(int vertex, RKMRawCollint &list) const;
  /// As GetVertexEdgeNeighborhood, with the other end of each edge.
  HRESULT GetVertexVertexNeighborhood(int vertex, RKMRawCollint &list) const;
  /// The vertex's number of edges, 0 for a vertex out of range or free.
  int GetVertexExternalDegre(int vertex) const;
  /// The length of the vertex's edge array, 0 while it has none or for a vertex out of range.
  int GetVertexCapacity(int vertex) const;
  int GetNbEdges() const { return m_nbEdges; }
  int GetNbVertices() const { return m_nbVertices; }

private:
  struct Vertex
  {
    /// Bit 0 defined, bits 1–15 the edge count, bits 16–30 the array's length.
    std::uint32_t word0;
    /// Capacity 0: the only edge (or 0). Otherwise the handle of the edge array. On a free vertex
    /// without an array, the next free vertex.
    std::uint32_t word1;
  };
  struct Edge
  {
    /// 0 on a free edge, whose b is then the next free edge.
    int a;
    int b;
  };

  static bool Defined(const Vertex &v) { return v.word0 & 1u; }
  static int Count(const Vertex &v) { return static_cast<int>((v.word0 >> 1) & 0x7FFFu); }
  static int Capacity(const Vertex &v) { return static_cast<int>((v.word0 >> 16) & 0x7FFFu); }
  static void SetCount(Vertex &v, int c) { v.word0 = (v.word0 & ~0xFFFEu) | (static_cast<std::uint32_t>(c) << 1); }
  static void SetCapacity(Vertex &v, int k)
  {
    v.word0 = (v.word0 & ~0x7FFF0000u) | (static_cast<std::uint32_t>(k) << 16);
  }
  bool IsDefined(int vertex) const { return vertex >= 1 && vertex <= m_vertices.Size() && Defined(m_vertices[vertex]); }
  bool IsLiveEdge(int edge) const { return edge >= 1 && edge <= m_edges.Size() && m_edges[edge].a != 0; }
  int *Array(const Vertex &v) const { return m_arrays[static_cast<int>(v.word1)]; }
  /// Makes room for one more edge in the vertex's list; false when memory runs out (the list as it
  /// was, its content only ever moved to a longer array).
  bool Reserve(Vertex &v);
  /// Appends edge to a list with room for it.
  void Link(Vertex &v, int edge);
  void Unlink(Vertex &v, int edge);
  template <class Out> HRESULT Neighborhood(int vertex, RKMRawCollint &list, Out out) const;

  RKMSegmentedArray<Vertex, 10> m_vertices;
  int m_nbVertices = 0;
  int m_freeVertex = 0;
  RKMSegmentedArray<Edge, 10> m_edges;
  int m_nbEdges = 0;
  int m_freeEdge = 0;
  /// The edge arrays; a vertex's handle is its position here.
  RKMSegmentedArray<int *, 10> m_arrays;
};
