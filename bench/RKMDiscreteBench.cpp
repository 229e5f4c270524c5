// Graph, partition and subdivision decoding against Boost.Graph, vectors with an owner array and
// zstd, on the same inputs. The graph is the edge graph of the buildings mesh (RKM_BENCH_BUILDINGS,
// a gzipped OBJ); its memory is read from mallinfo2 around the build.
#include "RKMPolyGenericSubdivision.h"
#include "RKMPolyGraph.h"
#include "RKMPolyIntegerSetPartition.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef RKM_BENCH_WITH_BOOST_GRAPH
#include <boost/graph/adjacency_list.hpp>
#endif
#ifdef RKM_BENCH_WITH_ZSTD
#include <zstd.h>
#endif

namespace
{
// Counts the heap bytes in use as mallinfo2 reports them: uordblks covers blocks taken from the
// malloc arenas and hblkhd covers blocks mapped on their own, so large vector buffers count too.
std::size_t HeapInUse()
{
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

/// The triangles of the gzipped OBJ, vertices from 0; empty when it cannot be read.
const std::vector<std::array<int, 3>> &Triangles(int &nbVertices)
{
  // Filled by the lambda below on its single run, when the static triangle list is first
  // initialised; later calls only read it.
  static int vertices = 0;
  static const std::vector<std::array<int, 3>> triangles = [] {
    std::vector<std::array<int, 3>> out;
    // Errors from gzip are discarded, so a missing or unreadable file gives an empty list, and
    // each graph benchmark then skips with an error.
    FILE *in = popen(("gzip -dc '" + std::string(RKM_BENCH_BUILDINGS) + "' 2>/dev/null").c_str(), "r");
    if (!in)
      return out;
    char line[512];
    while (std::fgets(line, sizeof line, in))
    {
      // Only lines beginning "v " are counted, so "vn" and "vt" lines do not add vertices.
      if (line[0] == 'v' && line[1] == ' ')
        ++vertices;
      else if (line[0] == 'f' && line[1] == ' ')
      {
        std::array<int, 3> t{};
        // OBJ indices start at 1 and may carry "/texture/normal" parts. strtol reads the leading
        // number, and the loop below skips to the next blank, so "f 5/1/2 7 9" gives {4, 6, 8}. A
        // face with more than three corners keeps only its first three.
        char *p = line + 1;
        for (int k = 0; k < 3; ++k)
        {
          t[k] = static_cast<int>(std::strtol(p, &p, 10)) - 1;
          while (*p && *p != ' ' && *p != '\t')
            ++p;
        }
        out.push_back(t);
      }
    }
    pclose(in);
    return out;
  }();
  // Copied out on every call, including calls that find the list already built.
  nbVertices = vertices;
  return triangles;
}

void GraphOurs(benchmark::State &state)
{
  int nv = 0;
  const auto &tris = Triangles(nv);
  if (tris.empty())
    return state.SkipWithError("buildings mesh not found");
  long long sum = 0;
  double bytes = 0;
  for (auto _ : state)
  {
    // The heap is measured around the build only. The graph is still alive at the second reading,
    // so bytes_per_vertex is its growth divided by nv.
    const std::size_t before = HeapInUse();
    auto g = std::make_unique<RKMPolyGraph>();
    int v = 0, e = 0;
    for (int i = 0; i < nv; ++i)
      g->AddVertex(v);
    for (const auto &t : tris)
      for (int k = 0; k < 3; ++k)
      {
        // RKMPolyGraph vertices start at 1, while the triangles start at 0.
        const int a = t[k] + 1, b = t[(k + 1) % 3] + 1;
        // Each shared edge appears in two triangles, so FindEdge keeps it from being added twice.
        // The a != b test drops collapsed triangle sides.
        if (a != b && !g->FindEdge(a, b))
          g->AddEdge(a, b, e);
      }
    bytes = static_cast<double>(HeapInUse() - before) / nv;
    RKMRawCollint list;
    for (int i = 1; i <= nv; ++i)
    {
      // The neighbours come back in a 1-based list. Their sum matches the Boost version, which
      // adds 1 to each neighbour for the same reason.
      g->GetVertexVertexNeighborhood(i, list);
      for (int k = 1; k <= list.Size(); ++k)
        sum += list[k];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["bytes_per_vertex"] = bytes;
}
// A fixed three iterations, because each one rebuilds the whole graph.
BENCHMARK(GraphOurs)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef RKM_BENCH_WITH_BOOST_GRAPH
void GraphBoost(benchmark::State &state)
{
  int nv = 0;
  const auto &tris = Triangles(nv);
  if (tris.empty())
    return state.SkipWithError("buildings mesh not found");
  typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> Graph;
  long long sum = 0;
  double bytes = 0;
  for (auto _ : state)
  {
    const std::size_t before = HeapInUse();
    // With vecS storage, the nv vertices are made up front and indexed from 0. boost::edge
    // searches the out-edge list of a, so the duplicate check costs time in proportion to a's
    // degree.
    auto g = std::make_unique<Graph>(nv);
    for (const auto &t : tris)
      for (int k = 0; k < 3; ++k)
      {
        const int a = t[k], b = t[(k + 1) % 3];
        if (a != b && !boost::edge(a, b, *g).second)
          boost::add_edge(a, b, *g);
      }
    bytes = static_cast<double>(HeapInUse() - before) / nv;
    for (int i = 0; i < nv; ++i)
    {
      auto range = boost::adjacent_vertices(i, *g);
      for (auto it = range.first; it != range.second; ++it)
        sum += static_cast<long long>(*it) + 1;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["bytes_per_vertex"] = bytes;
}
BENCHMARK(GraphBoost)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

constexpr int kElements = 1000000, kSubSets = 10000;

/// The moves: element, then subset, both from 1.
const std::vector<std::pair<int, int>> &Moves()
{
  // The first kElements moves place each element once, in order. The next kElements move random
  // elements to random subsets, so an element may move again or be "moved" into the subset it is
  // already in.
  static const std::vector<std::pair<int, int>> moves = [] {
    std::mt19937 rng(4242);
    std::vector<std::pair<int, int>> out;
    for (int e = 1; e <= kElements; ++e)
      out.emplace_back(e, 1 + static_cast<int>(rng() % kSubSets));
    for (int i = 0; i < kElements; ++i)
      out.emplace_back(1 + static_cast<int>(rng() % kElements), 1 + static_cast<int>(rng() % kSubSets));
    return out;
  }();
  return moves;
}

void PartitionOurs(benchmark::State &state)
{
  const auto &moves = Moves();
  for (auto _ : state)
  {
    RKMPolyIntegerSetPartition p;
    int s = 0;
    // The moves use subsets 1 to kSubSets, so all of them are made before the first move.
    for (int i = 0; i < kSubSets; ++i)
      p.MakeSubSet(s);
    for (const auto &m : moves)
      p.AddElementToSubSet(m.first, m.second);
    long long sum = 0;
    for (int t = 1; t <= kSubSets; ++t)
    {
      RKMIPolyIntIterator *it = nullptr;
      // The partition allocates the iterator and the caller deletes it.
      p.GetSubSetElementsIterator(t, it);
      for (it->Begin(); !it->IsDone(); it->Next())
        sum += it->Get();
      delete it;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(PartitionOurs)->Unit(benchmark::kMillisecond)->Iterations(3);

void PartitionVectors(benchmark::State &state)
{
  const auto &moves = Moves();
  for (auto _ : state)
  {
    std::vector<std::vector<int>> sets(kSubSets + 1);
    std::vector<int> owner(kElements + 1, 0);
    for (const auto &m : moves)
    {
      // Owner 0 means the element is not yet in any set. Otherwise it is erased from its old
      // vector by a linear search, even when the new subset is the same as the old one.
      if (int &o = owner[m.first])
      {
        auto &from = sets[o];
        from.erase(std::find(from.begin(), from.end(), m.first));
      }
      sets[m.second].push_back(m.first);
      owner[m.first] = m.second;
    }
    long long sum = 0;
    for (const auto &set : sets)
      for (int e : set)
        sum += e;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(PartitionVectors)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kStrings = 100000, kValues = 100;

/// 10^5 compact forms of 100 values each: N from 1 to 4, then random splits.
const std::vector<std::vector<unsigned char>> &Strings()
{
  static const std::vector<std::vector<unsigned char>> strings = [] {
    std::mt19937 rng(777);
    std::vector<std::vector<unsigned char>> out;
    for (int i = 0; i < kStrings; ++i)
    {
      RKMPolyGenericSubdivision s;
      // A uniform split by rng() % 4, after which randomly chosen nodes are split until there are
      // at least kValues nodes.
      s.SplitUniform(static_cast<int>(rng() % 4));
      while (s.GetNbNodes() < kValues)
      {
        int node = s.GetFirstNode(), added = 0;
        // step is drawn from 0 to GetNbNodes() − 2 and walked from the first node along
        // GetNextIndex, so the node that is split is chosen uniformly among the nodes before the
        // last one.
        for (int step = static_cast<int>(rng() % (s.GetNbNodes() - 1)); step > 0; --step)
          node = s.GetNextIndex(node);
        s.Split(node, added);
      }
      unsigned char *bytes = nullptr;
      unsigned int size = 0;
      // The buffer comes back allocated with new[]. It is copied into the vector and then freed.
      s.GetCompactData(bytes, size);
      out.emplace_back(bytes, bytes + size);
      delete[] bytes;
    }
    return out;
  }();
  return strings;
}

void SubdivisionOurs(benchmark::State &state)
{
  const auto &strings = Strings();
  std::vector<double> values(kValues);
  double bytes = 0;
  for (const auto &s : strings)
    bytes += static_cast<double>(s.size());
  for (auto _ : state)
    for (const auto &s : strings)
    {
      RKMPolyGenericSubdivision::ComputeFromCompactData(s.data(), static_cast<unsigned int>(s.size()), values.data(),
                                                        kValues);
      benchmark::DoNotOptimize(values.data());
    }
  // Compact bytes per decoded value, over all kStrings × kValues values.
  state.counters["bytes_per_value"] = bytes / (double(kStrings) * kValues);
}
BENCHMARK(SubdivisionOurs)->Unit(benchmark::kMillisecond);

#ifdef RKM_BENCH_WITH_ZSTD
void SubdivisionZstd(benchmark::State &state)
{
  const auto &strings = Strings();
  std::vector<std::vector<char>> frames;
  std::vector<double> values(kValues);
  double bytes = 0;
  for (const auto &s : strings)
  {
    RKMPolyGenericSubdivision::ComputeFromCompactData(s.data(), static_cast<unsigned int>(s.size()), values.data(),
                                                      kValues);
    // The peer stores the decoded doubles themselves, compressed at level 3, so both benchmarks
    // produce the same values. The frame is cut to the compressed size ZSTD_compress returns.
    std::vector<char> frame(ZSTD_compressBound(sizeof(double) * kValues));
    frame.resize(ZSTD_compress(frame.data(), frame.size(), values.data(), sizeof(double) * kValues, 3));
    bytes += static_cast<double>(frame.size());
    frames.push_back(std::move(frame));
  }
  // One context for every frame, as a caller decoding many would keep it.
  ZSTD_DCtx *context = ZSTD_createDCtx();
  for (auto _ : state)
    for (const auto &f : frames)
    {
      // Each frame decodes into the same kValues doubles the compact form gives.
      ZSTD_decompressDCtx(context, values.data(), sizeof(double) * kValues, f.data(), f.size());
      benchmark::DoNotOptimize(values.data());
    }
  ZSTD_freeDCtx(context);
  state.counters["bytes_per_value"] = bytes / (double(kStrings) * kValues);
}
BENCHMARK(SubdivisionZstd)->Unit(benchmark::kMillisecond);
#endif
} // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
