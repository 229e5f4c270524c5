/*
 * Tests a graph whose vertex and edge ids are recycled through free lists. A plain reference keeps
 * the same bookkeeping: per-vertex edge lists with append and swap-with-last removal, the two ends
 * of each edge, and stacks of free ids. Fixed cases cover id reuse, self loops, removed and
 * out-of-range ids, and the degree limit. A random run of vertex and edge additions and removals
 * compares ids, FindEdge, both neighbourhood lists, the edge count and the degrees with the
 * reference.
 */
#include "RKMPolyGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
std::vector<int> Listed(const RKMRawCollint &l) { return std::vector<int>(l.Data(), l.Data() + l.Size()); }

/// The graph's bookkeeping done plainly: per vertex the edge list with the same append and
/// swap-with-last removal, per edge its ends, and the two free lists as stacks.
struct Reference
{
  // Slot 0 of each vector is a placeholder so that ids start at 1; an edge with ends (0, 0) is
  // free.
  std::vector<std::vector<int>> lists{1};
  std::vector<bool> live{false};
  std::vector<std::pair<int, int>> edges{{0, 0}};
  std::vector<int> freeVertices, freeEdges;

  // Moves the last entry into e's place and pops it, the same reordering the graph is checked for;
  // e must be in the list.
  void Unlink(int v, int e)
  {
    auto &l = lists[v];
    auto it = std::find(l.begin(), l.end(), e);
    *it = l.back();
    l.pop_back();
  }
  void RemoveEdge(int e)
  {
    Unlink(edges[e].first, e);
    Unlink(edges[e].second, e);
    // Zeroed ends mark the id as free for the checks below, and the stack hands it out next.
    edges[e] = {0, 0};
    freeEdges.push_back(e);
  }
};
} // namespace

TEST(RKMPolyGraph, DocumentedCases)
{
  RKMPolyGraph g;
  int v[10], e = 0;
  for (int &x : v)
    ASSERT_EQ(g.AddVertex(x), S_OK);
  ASSERT_EQ(g.AddEdge(1, 7, e), S_OK);
  EXPECT_EQ(g.GetVertexCapacity(1), 0);
  ASSERT_EQ(g.AddEdge(1, 8, e), S_OK);
  EXPECT_EQ(g.GetVertexCapacity(1), 3);
  ASSERT_EQ(g.AddEdge(1, 9, e), S_OK);
  ASSERT_EQ(g.AddEdge(1, 2, e), S_OK);
  EXPECT_EQ(g.GetVertexCapacity(1), 5);
  // e is the last edge added, 1–2; the remaining neighbours of vertex 1 are listed newest first.
  ASSERT_EQ(g.RemoveEdge(e), S_OK);
  RKMRawCollint list;
  ASSERT_EQ(g.GetVertexVertexNeighborhood(1, list), S_OK);
  EXPECT_EQ(Listed(list), std::vector<int>({9, 8, 7}));
  int again = 0;
  ASSERT_EQ(g.AddEdge(2, 3, again), S_OK);
  // The freed edge id is reused.
  EXPECT_EQ(again, e);
  // A self loop is refused.
  EXPECT_EQ(g.AddEdge(3, 3, e), E_FAIL);
  ASSERT_EQ(g.RemoveVertex(4), S_OK);
  EXPECT_EQ(g.AddEdge(4, 5, e), E_FAIL);
  // A failed AddEdge sets its output to 0.
  EXPECT_EQ(e, 0);

  // Ids out of range or free.
  int a = 5, b = 5;
  // Vertex 0 and vertex 99 don't exist and vertex 4 was removed, so FindEdge gives 0.
  EXPECT_EQ(g.FindEdge(0, 1), 0);
  EXPECT_EQ(g.FindEdge(1, 99), 0);
  EXPECT_EQ(g.FindEdge(4, 1), 0);
  EXPECT_EQ(g.GetEdge(99, a, b), E_FAIL);
  EXPECT_EQ(g.GetEdge(0, a, b), E_FAIL);
  // A failed GetEdge sets both ends to 0.
  EXPECT_EQ(a + b, 0);
  EXPECT_EQ(g.GetVertexEdgeNeighborhood(4, list), E_FAIL);
  // Only ids 1 to 10 were made, so 11 is out of range.
  EXPECT_EQ(g.GetVertexVertexNeighborhood(11, list), E_FAIL);
  EXPECT_EQ(g.RemoveVertex(4), E_FAIL);
  EXPECT_EQ(g.GetVertexExternalDegre(4), 0);
}

TEST(RKMPolyGraph, DegreeStopsAt32767)
{
  RKMPolyGraph g;
  int a = 0, b = 0, c = 0, e = 0;
  g.AddVertex(a), g.AddVertex(b), g.AddVertex(c);
  // Vertex a gets kMaxDegree edges, alternating between b and c; any further edge at a fails
  // whichever end a is on.
  for (int i = 0; i < RKMPolyGraph::kMaxDegree; ++i)
    ASSERT_EQ(g.AddEdge(a, i % 2 ? b : c, e), S_OK);
  EXPECT_EQ(g.AddEdge(b, a, e), E_FAIL);
  EXPECT_EQ(g.AddEdge(a, c, e), E_FAIL);
  EXPECT_EQ(g.GetVertexExternalDegre(a), RKMPolyGraph::kMaxDegree);
  EXPECT_EQ(g.GetVertexCapacity(a), RKMPolyGraph::kMaxDegree);
  EXPECT_EQ(g.GetNbEdges(), RKMPolyGraph::kMaxDegree);
  // b and c are below the limit, so they can still be joined.
  ASSERT_EQ(g.AddEdge(b, c, e), S_OK);
  EXPECT_EQ(g.FindEdge(c, b), e);
  ASSERT_EQ(g.RemoveVertex(a), S_OK);
  // Removing a drops all its edges and leaves only b–c.
  EXPECT_EQ(g.GetNbEdges(), 1);
}

TEST(RKMPolyGraph, RandomRunsMatchReference)
{
  constexpr unsigned kSeed = 2718;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937 rng(kSeed);
  RKMPolyGraph g;
  Reference r;
  RKMRawCollint list;
  for (int step = 0; step < 20000; ++step)
  {
    // n is the number of vertex ids handed out so far; a and b reach n + 1, one past the last id,
    // so that refusals get exercised.
    const int n = static_cast<int>(r.live.size()) - 1;
    const int op = static_cast<int>(rng() % 10);
    const int a = 1 + static_cast<int>(rng() % (n + 1)), b = 1 + static_cast<int>(rng() % (n + 1));
    // A vertex is added when op is 0 or fewer than two ids exist; its id comes from the top of the
    // free stack, or is a new one.
    if (op == 0 || n < 2)
    {
      int v = 0;
      ASSERT_EQ(g.AddVertex(v), S_OK);
      int expected = static_cast<int>(r.live.size());
      if (!r.freeVertices.empty())
        expected = r.freeVertices.back(), r.freeVertices.pop_back();
      else
        r.live.push_back(false), r.lists.emplace_back();
      ASSERT_EQ(v, expected);
      r.live[v] = true;
    }
    else if (op == 1)
    {
      const bool ok = a <= n && r.live[a];
      ASSERT_EQ(g.RemoveVertex(a), ok ? S_OK : E_FAIL);
      if (ok)
      {
        // Edges are taken from the back of a's list, and each removal also reorders the other
        // end's list by swap-with-last.
        while (!r.lists[a].empty())
          r.RemoveEdge(r.lists[a].back());
        r.live[a] = false;
        r.freeVertices.push_back(a);
      }
    }
    else if (op <= 6)
    {
      int e = 0;
      const bool ok = a != b && a <= n && b <= n && r.live[a] && r.live[b];
      ASSERT_EQ(g.AddEdge(a, b, e), ok ? S_OK : E_FAIL);
      if (ok)
      {
        int expected = static_cast<int>(r.edges.size());
        if (!r.freeEdges.empty())
          expected = r.freeEdges.back(), r.freeEdges.pop_back();
        else
          r.edges.emplace_back();
        ASSERT_EQ(e, expected);
        r.edges[e] = {a, b};
        r.lists[a].push_back(e);
        r.lists[b].push_back(e);
      }
    }
    else
    {
      // Edge ids reach edges.size(), one past the last, and a free id has first end 0; both cases
      // must fail.
      const int e = 1 + static_cast<int>(rng() % r.edges.size());
      const bool ok = e < static_cast<int>(r.edges.size()) && r.edges[e].first != 0;
      ASSERT_EQ(g.RemoveEdge(e), ok ? S_OK : E_FAIL);
      if (ok)
        r.RemoveEdge(e);
    }
    // FindEdge and the neighbourhoods of two vertices, degrees of all every so often.
    for (int v : {a, b})
    {
      if (v > n || !r.live[v])
        continue;
      int found = 0;
      // Scanning the list from the back gives the first matching edge that FindEdge must return;
      // with a == b it must return 0.
      for (auto it = r.lists[v].rbegin(); it != r.lists[v].rend() && !found; ++it)
        if (r.edges[*it].first == a + b - v || r.edges[*it].second == a + b - v)
          found = *it;
      ASSERT_EQ(g.FindEdge(v, a + b - v), a == b ? 0 : found);
      ASSERT_EQ(g.GetVertexEdgeNeighborhood(v, list), S_OK);
      // The graph lists edges in the reverse of the reference's order.
      ASSERT_EQ(Listed(list), std::vector<int>(r.lists[v].rbegin(), r.lists[v].rend()));
      ASSERT_EQ(g.GetVertexVertexNeighborhood(v, list), S_OK);
      // RKMRawCollint indexes from 1; each entry is the far end of the matching edge.
      for (int i = 0; i < list.Size(); ++i)
        ASSERT_EQ(list[i + 1], r.edges[r.lists[v][r.lists[v].size() - 1 - i]].first == v
                                   ? r.edges[r.lists[v][r.lists[v].size() - 1 - i]].second
                                   : r.edges[r.lists[v][r.lists[v].size() - 1 - i]].first);
    }
    // Every 1000 steps the edge count and all degrees are compared, and removed vertices must
    // report degree 0.
    if (step % 1000 == 0)
    {
      int edges = 0;
      for (size_t e = 1; e < r.edges.size(); ++e)
        edges += r.edges[e].first != 0;
      ASSERT_EQ(g.GetNbEdges(), edges);
      for (int v = 1; v <= n; ++v)
        ASSERT_EQ(g.GetVertexExternalDegre(v), r.live[v] ? static_cast<int>(r.lists[v].size()) : 0);
    }
  }
}
