// The segmented arrays and the merge sort against the standard containers and sorts, on the same data in
// the same run: appending and reading 10^7 ints (std::vector without reserve, std::deque); setting and
// testing 10^7 random bits (std::vector<bool>, boost::dynamic_bitset<uint32_t>, both sized first, as
// is the bit set); sorting 10^6 and 10^7 pointers with many equal keys through the same comparison
// object (std::stable_sort, and its parallel form where TBB is installed).
#include "RKMBucketsOfInt.h"
#include "RKMCompareDoublePoints.h"
#include "RKMCompareElements.h"
#include "RKMMergeSort.h"
#include "RKMPolyBitSet.h"

#include <benchmark/benchmark.h>
#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>
#if defined(RKM_BENCH_WITH_TBB)
#include <execution>
#endif

namespace
{
constexpr int kInts = 10000000;
constexpr int kBits = 10000000;

void BM_AppendReadOurs(benchmark::State &state)
{
  for (auto _ : state)
  {
    RKMBucketsOfInt b;
    for (int i = 1; i <= kInts; ++i)
      b.Set(i, i);
    long long sum = 0;
    for (int i = 1; i <= kInts; ++i)
      sum += b[i];
    benchmark::DoNotOptimize(sum);
  }
}

template <class C> void BM_AppendReadStd(benchmark::State &state)
{
  for (auto _ : state)
  {
    C c;
    for (int i = 1; i <= kInts; ++i)
      c.push_back(i);
    long long sum = 0;
    for (int i = 0; i < kInts; ++i)
      sum += c[i];
    benchmark::DoNotOptimize(sum);
  }
}

const std::vector<int> &RandomBits()
{
  static std::vector<int> bits;
  if (bits.empty())
  {
    std::mt19937 rng(12345);
    for (int i = 0; i < kBits; ++i)
      bits.push_back(static_cast<int>(rng() % kBits));
  }
  return bits;
}

// Sets every other drawn bit, clears the rest, then tests them all.
struct OursBits
{
  RKMPolyBitSet b;
  OursBits() { b.Set(kBits - 1, false); }
  void Set(int i, bool v) { b.Set(i, v); }
  bool Test(int i) const { return b.Test(i); }
};
struct VectorBits
{
  std::vector<bool> b = std::vector<bool>(kBits);
  void Set(int i, bool v) { b[i] = v; }
  bool Test(int i) const { return b[i]; }
};
struct BoostBits
{
  boost::dynamic_bitset<std::uint32_t> b = boost::dynamic_bitset<std::uint32_t>(kBits);
  void Set(int i, bool v) { b.set(i, v); }
  bool Test(int i) const { return b.test(i); }
};

template <class B> void BM_Bits(benchmark::State &state)
{
  const std::vector<int> &bits = RandomBits();
  B b;
  for (auto _ : state)
  {
    for (int k = 0; k < kBits; ++k)
      b.Set(bits[k], (k & 1) != 0);
    int hits = 0;
    for (int k = 0; k < kBits; ++k)
      hits += b.Test(bits[k]);
    benchmark::DoNotOptimize(hits);
  }
}

struct Item
{
  int key;
  int order;
};
// Defined here, so the compiler may inline it into std::stable_sort's comparator; the library's sort
// makes a virtual call.
class ByKey : public RKMCompareElements
{
public:
  int Compare(const void *a, const void *b) const override
  {
    return static_cast<const Item *>(a)->key - static_cast<const Item *>(b)->key;
  }
  unsigned int Hash(const void *e) const override { return static_cast<const Item *>(e)->key; }
};
const ByKey kByKey;

// Shuffled elements whose keys repeat about 16 times each: items under ByKey, or points (key, 0, 0)
// under the library's lexicographic comparison, which neither sort can inline.
struct Data
{
  std::vector<Item> items;
  std::vector<double> points;
  std::vector<void *> input;
};
const Data &Input(int n, bool points)
{
  static Data data;
  static bool lastPoints = false;
  if (static_cast<int>(data.input.size()) != n || lastPoints != points)
  {
    std::mt19937 rng(static_cast<unsigned>(n));
    data.items.assign(n, Item());
    data.points.assign(3 * static_cast<std::size_t>(n), 0.0);
    data.input.resize(n);
    for (int i = 0; i < n; ++i)
    {
      const int key = static_cast<int>(rng() % (n / 16));
      data.items[i] = {key, i};
      data.points[3 * static_cast<std::size_t>(i)] = key;
      data.input[i] = points ? static_cast<void *>(&data.points[3 * static_cast<std::size_t>(i)]) : &data.items[i];
    }
    lastPoints = points;
  }
  return data;
}

const RKMCompareElements *CompareOf(bool points)
{
  return points ? static_cast<const RKMCompareElements *>(&RKMCompareDoublePoints::Shared()) : &kByKey;
}

// range(0): n; range(1): 0 for ByKey, 1 for points. The copy of the input is not timed.
template <class F> void RunSort(benchmark::State &state, F sort)
{
  const bool points = state.range(1) != 0;
  const std::vector<void *> &input = Input(static_cast<int>(state.range(0)), points).input;
  const RKMCompareElements *compare = CompareOf(points);
  std::vector<void *> a;
  for (auto _ : state)
  {
    state.PauseTiming();
    a = input;
    state.ResumeTiming();
    sort(a, compare);
    benchmark::ClobberMemory();
  }
}

// range(2): the thread count.
void BM_SortOurs(benchmark::State &state)
{
  const int threads = static_cast<int>(state.range(2));
  RunSort(state, [&](std::vector<void *> &a, const RKMCompareElements *compare)
          { RKMMergeSort(compare, threads).Sort(a.data(), static_cast<long long>(a.size())); });
}
void BM_SortStd(benchmark::State &state)
{
  RunSort(state,
          [](std::vector<void *> &a, const RKMCompareElements *compare) {
            std::stable_sort(a.begin(), a.end(), [compare](void *x, void *y) { return compare->Compare(x, y) < 0; });
          });
}
#if defined(RKM_BENCH_WITH_TBB)
void BM_SortStdParallel(benchmark::State &state)
{
  RunSort(state,
          [](std::vector<void *> &a, const RKMCompareElements *compare)
          {
            std::stable_sort(std::execution::par, a.begin(), a.end(),
                             [compare](void *x, void *y) { return compare->Compare(x, y) < 0; });
          });
}
#endif
} // namespace

BENCHMARK(BM_AppendReadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AppendReadStd, std::vector<int>)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AppendReadStd, std::deque<int>)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Bits, OursBits)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Bits, VectorBits)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Bits, BoostBits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortOurs)
    ->ArgsProduct({{1000000, 10000000}, {0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SortStd)->ArgsProduct({{1000000, 10000000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
#if defined(RKM_BENCH_WITH_TBB)
BENCHMARK(BM_SortStdParallel)->ArgsProduct({{1000000, 10000000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

BENCHMARK_MAIN();
