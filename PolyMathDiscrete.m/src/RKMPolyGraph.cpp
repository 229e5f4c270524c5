/*
 * Stores an undirected graph, rejecting an edge from a vertex to itself, in 1-based vertex and
 * edge stores whose free lists are used before the stores grow. A vertex with at most one edge
 * keeps it in word1. When a second edge comes, Reserve moves the edges to an array booked with the
 * edge tag and kept in m_arrays, and word1 then holds that array's position. The array stays with
 * its vertex after removal and is only returned in the destructor.
 */
#include "RKMPolyGraph.h"

#include "RKMSysServices.h"

#include <cstring>

namespace
{
// The allocation tag of edge arrays.
constexpr int kEdgeArrayTag = 120;
} // namespace

RKMPolyGraph::~RKMPolyGraph()
{
  // Every booked edge array is handed back here, including those of removed vertices.
  for (int h = 1; h <= m_arrays.Size(); ++h)
    RKMQNVemClear(m_arrays[h]);
}

bool RKMPolyGraph::Reserve(Vertex &v)
{
  const int c = Count(v), k = Capacity(v);
  // An empty vertex takes its first edge in word1, and a vertex below its capacity already has
  // room.
  if (c == 0 || c < k)
    return true;
  // c ≤ kMaxDegree − 1 here, so c + 1 edges fit; the odd lengths 3, 5, … stop at kMaxDegree.
  const int length = c + 2 > kMaxDegree ? kMaxDegree : c + 2;
  int *grown = static_cast<int *>(RKMQNVemBook(sizeof(int) * static_cast<size_t>(length), kEdgeArrayTag));
  if (!grown)
    return false;
  // First growth: the single inline edge moves to slot 0, and word1 takes the array's position in
  // m_arrays.
  if (k == 0)
  {
    if (!m_arrays.Append(grown))
    {
      RKMQNVemClear(grown);
      return false;
    }
    grown[0] = static_cast<int>(v.word1);
    v.word1 = static_cast<std::uint32_t>(m_arrays.Size());
  }
  else
  {
    // Later growth copies the c edges and replaces the array in its slot, so word1 stays valid.
    int *&slot = m_arrays[static_cast<int>(v.word1)];
    std::memcpy(grown, slot, sizeof(int) * static_cast<size_t>(c));
    RKMQNVemClear(slot);
    slot = grown;
  }
  SetCapacity(v, length);
  return true;
}

void RKMPolyGraph::Link(Vertex &v, int edge)
{
  const int c = Count(v);
  // Without an array, Reserve has left the vertex empty, so word1 is free for the edge.
  if (Capacity(v) == 0)
    v.word1 = static_cast<std::uint32_t>(edge);
  else
    Array(v)[c] = edge;
  SetCount(v, c + 1);
}

void RKMPolyGraph::Unlink(Vertex &v, int edge)
{
  const int c = Count(v);
  if (Capacity(v) == 0)
  {
    if (c == 1 && v.word1 == static_cast<std::uint32_t>(edge))
    {
      v.word1 = 0;
      SetCount(v, 0);
    }
    return;
  }
  int *list = Array(v);
  for (int i = 0; i < c; ++i)
    if (list[i] == edge)
    {
      // The last edge fills the hole, so the order of edges in the array is not kept.
      list[i] = list[c - 1];
      SetCount(v, c - 1);
      return;
    }
}

HRESULT RKMPolyGraph::AddVertex(int &vertex)
{
  if (m_freeVertex)
  {
    vertex = m_freeVertex;
    Vertex &v = m_vertices[vertex];
    // A free vertex keeps the next free vertex where its first edge would be: word1 without an
    // array, slot 0 with one. The array itself is kept for reuse.
    if (Capacity(v) == 0)
    {
      m_freeVertex = static_cast<int>(v.word1);
      v.word1 = 0;
    }
    else
      m_freeVertex = Array(v)[0];
    v.word0 |= 1u;
  }
  else
  {
    // A new vertex starts defined, with no edges and no array.
    if (!m_vertices.Append(Vertex{1u, 0u}))
    {
      vertex = 0;
      return E_OUTOFMEMORY;
    }
    vertex = m_vertices.Size();
  }
  ++m_nbVertices;
  return S_OK;
}

HRESULT RKMPolyGraph::AddEdge(int a, int b, int &edge)
{
  edge = 0;
  if (a == b || !IsDefined(a) || !IsDefined(b))
    return E_FAIL;
  Vertex &va = m_vertices[a];
  Vertex &vb = m_vertices[b];
  if (Count(va) >= kMaxDegree || Count(vb) >= kMaxDegree)
    return E_FAIL;
  // Both lists get their room before either is linked, so a failure leaves no half-made edge.
  if (!Reserve(va) || !Reserve(vb))
    return E_OUTOFMEMORY;
  // A freed edge keeps the next free edge in b.
  if (m_freeEdge)
  {
    edge = m_freeEdge;
    m_freeEdge = m_edges[edge].b;
    m_edges[edge] = Edge{a, b};
  }
  else
  {
    if (!m_edges.Append(Edge{a, b}))
      return E_OUTOFMEMORY;
    edge = m_edges.Size();
  }
  Link(va, edge);
  Link(vb, edge);
  ++m_nbEdges;
  return S_OK;
}

HRESULT RKMPolyGraph::RemoveEdge(int edge)
{
  if (!IsLiveEdge(edge))
    return E_FAIL;
  Edge &e = m_edges[edge];
  Unlink(m_vertices[e.a], edge);
  Unlink(m_vertices[e.b], edge);
  // a = 0 marks the edge freed, and b links it into the free list.
  e = Edge{0, m_freeEdge};
  m_freeEdge = edge;
  --m_nbEdges;
  return S_OK;
}

HRESULT RKMPolyGraph::RemoveVertex(int vertex)
{
  if (!IsDefined(vertex))
    return E_FAIL;
  Vertex &v = m_vertices[vertex];
  // Each RemoveEdge unlinks the edge from this vertex too, so the count drops by one per pass.
  // Taking the last entry means no entry has to move.
  for (int c = Count(v); c > 0; c = Count(v))
    RemoveEdge(Capacity(v) == 0 ? static_cast<int>(v.word1) : Array(v)[c - 1]);
  v.word0 &= ~1u;
  // The vertex joins the free list through the same slot AddVertex reads.
  if (Capacity(v) == 0)
    v.word1 = static_cast<std::uint32_t>(m_freeVertex);
  else
    Array(v)[0] = m_freeVertex;
  m_freeVertex = vertex;
  --m_nbVertices;
  return S_OK;
}

int RKMPolyGraph::FindEdge(int a, int b) const
{
  if (a == b || !IsDefined(a) || !IsDefined(b))
    return 0;
  const Vertex &v = m_vertices[a];
  const int c = Count(v);
  if (Capacity(v) == 0)
  {
    if (c == 0)
      return 0;
    const Edge &e = m_edges[static_cast<int>(v.word1)];
    return e.a == b || e.b == b ? static_cast<int>(v.word1) : 0;
  }
  const int *list = Array(v);
  // The scan runs from the last array entry down.
  for (int i = c - 1; i >= 0; --i)
  {
    const Edge &e = m_edges[list[i]];
    // One end is a, so the edge joins a and b when either end is b.
    if (e.a == b || e.b == b)
      return list[i];
  }
  return 0;
}

HRESULT RKMPolyGraph::GetEdge(int edge, int &a, int &b) const
{
  a = b = 0;
  if (!IsLiveEdge(edge))
    return E_FAIL;
  a = m_edges[edge].a;
  b = m_edges[edge].b;
  return S_OK;
}

template <class Out> HRESULT RKMPolyGraph::Neighborhood(int vertex, RKMRawCollint &list, Out out) const
{
  // The list is cleared at the start and on a failed append, so it never holds a partial result;
  // its memory is kept.
  list.RemoveAll(RKMCollecKeepAllocatedMemory);
  if (!IsDefined(vertex))
    return E_FAIL;
  const Vertex &v = m_vertices[vertex];
  const int c = Count(v);
  // Without an array, the single edge is read in place from word1, taken as an int array of length
  // 1.
  const int *edges = Capacity(v) == 0 ? reinterpret_cast<const int *>(&v.word1) : Array(v);
  for (int i = c - 1; i >= 0; --i)
    if (!list.Append(out(edges[i])))
    {
      list.RemoveAll(RKMCollecKeepAllocatedMemory);
      return E_OUTOFMEMORY;
    }
  return S_OK;
}

HRESULT RKMPolyGraph::GetVertexEdgeNeighborhood(int vertex, RKMRawCollint &list) const
{
  return Neighborhood(vertex, list, [](int edge) { return edge; });
}

HRESULT RKMPolyGraph::GetVertexVertexNeighborhood(int vertex, RKMRawCollint &list) const
{
  return Neighborhood(vertex, list, [this, vertex](int edge) {
    const Edge &e = m_edges[edge];
    return e.a == vertex ? e.b : e.a;
  });
}

int RKMPolyGraph::GetVertexExternalDegre(int vertex) const { return IsDefined(vertex) ? Count(m_vertices[vertex]) : 0; }

int RKMPolyGraph::GetVertexCapacity(int vertex) const
{
  // Capacity is reported for any stored vertex, defined or free, since a free vertex keeps its
  // array.
  return vertex >= 1 && vertex <= m_vertices.Size() ? Capacity(m_vertices[vertex]) : 0;
}
