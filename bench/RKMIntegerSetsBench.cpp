// The triangles around each vertex of a real mesh as integer sets, against std::vector<std::vector<int>>
// and std::vector<boost::container::small_vector<int, 4>>: build the sets (every triangle added to its
// three vertices' sets), walk them all, and take out then put back the same 20% of the triangles. The
// heap bytes each holds after the build, from mallinfo2(), are printed as the "bytes" counter. The mesh
// is the first of bench/get_meshes.sh's motorBike, buildings and armadillo found, else the example's bunny.
#include "RKMArrayOfIntegerSets.h"
#include "RKMMeshReader.h"

#include <benchmark/benchmark.h>
#include <boost/container/small_vector.hpp>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Input
{
  int nbVertices = 0;
  std::vector<std::array<int, 3>> triangles;
  std::vector<int> moved;
  std::string name;
};

const Input &TheInput()
{
  static Input in;
  if (!in.name.empty())
    return in;
  const std::string dir = RKM_BENCH_MESHES;
  for (const std::string &path : {dir + "/motorBike.obj", dir + "/buildings.obj", dir + "/armadillo.off",
                                 std::string(RKM_BENCH_BUNNY)})
  {
    rkmclash::Mesh mesh;
    std::string error;
    if (!rkmclash::ReadMesh(path, mesh, error))
      continue;
    in.nbVertices = static_cast<int>(mesh.vertices.size());
    in.triangles = mesh.triangles;
    in.name = mesh.name;
    break;
  }
  if (in.name.empty())
  {
    std::fprintf(stderr, "no mesh found\n");
    std::exit(1);
  }
  std::mt19937 rng(2024);
  for (int t = 0; t < static_cast<int>(in.triangles.size()); ++t)
    if (rng() % 5 == 0)
      in.moved.push_back(t);
  std::printf("%s: %d vertices, %zu triangles, %zu moved\n", in.name.c_str(), in.nbVertices, in.triangles.size(),
              in.moved.size());
  return in;
}

struct Ours
{
  RKMArrayOfIntegerSets s;
  explicit Ours(int n) : s(n) {}
  void Add(int v, int t) { s.AddElement(v, t); }
  void Remove(int v, int t) { s.RemoveElement(v, t); }
  long Sum(int n) const
  {
    long sum = 0;
    for (int v = 0; v < n; ++v)
      for (RKMArrayOfIntegerSets::Iterator it(s, v); !it.End(); ++it)
        sum += *it;
    return sum;
  }
};

// The peers remove as a caller of a vector would: the found element is replaced by the last one.
template <class V> struct Vectors
{
  std::vector<V> s;
  explicit Vectors(int n) : s(static_cast<std::size_t>(n)) {}
  void Add(int v, int t) { s[static_cast<std::size_t>(v)].push_back(t); }
  void Remove(int v, int t)
  {
    V &x = s[static_cast<std::size_t>(v)];
    auto it = std::find(x.begin(), x.end(), t);
    if (it != x.end())
    {
      *it = x.back();
      x.pop_back();
    }
  }
  long Sum(int) const
  {
    long sum = 0;
    for (const V &x : s)
      for (int t : x)
        sum += t;
    return sum;
  }
};
using StdVectors = Vectors<std::vector<int>>;
using SmallVectors = Vectors<boost::container::small_vector<int, 4>>;

template <class S> void Build(S &s, const Input &in)
{
  for (int t = 0; t < static_cast<int>(in.triangles.size()); ++t)
    for (int v : in.triangles[static_cast<std::size_t>(t)])
      s.Add(v, t);
}

template <class S> void BM_Build(benchmark::State &state)
{
  const Input &in = TheInput();
  for (auto _ : state)
  {
    S s(in.nbVertices);
    Build(s, in);
    benchmark::DoNotOptimize(&s);
  }
  // The bytes held after the build, the container's own object included.
  const std::size_t before = mallinfo2().uordblks;
  S *s = new S(in.nbVertices);
  Build(*s, in);
  const std::size_t after = mallinfo2().uordblks;
  delete s;
  state.counters["bytes"] = static_cast<double>(after - before);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(3 * in.triangles.size()));
}

template <class S> void BM_Walk(benchmark::State &state)
{
  const Input &in = TheInput();
  S s(in.nbVertices);
  Build(s, in);
  for (auto _ : state)
    benchmark::DoNotOptimize(s.Sum(in.nbVertices));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(3 * in.triangles.size()));
}

template <class S> void BM_RemoveReadd(benchmark::State &state)
{
  const Input &in = TheInput();
  S s(in.nbVertices);
  Build(s, in);
  for (auto _ : state)
  {
    for (int t : in.moved)
      for (int v : in.triangles[static_cast<std::size_t>(t)])
        s.Remove(v, t);
    for (int t : in.moved)
      for (int v : in.triangles[static_cast<std::size_t>(t)])
        s.Add(v, t);
  }
  benchmark::DoNotOptimize(s.Sum(in.nbVertices));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(6 * in.moved.size()));
}

BENCHMARK_TEMPLATE(BM_Build, Ours)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Build, StdVectors)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Build, SmallVectors)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Walk, Ours)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Walk, StdVectors)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Walk, SmallVectors)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RemoveReadd, Ours)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RemoveReadd, StdVectors)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RemoveReadd, SmallVectors)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
