// The heap against std::priority_queue and boost::heap::d_ary_heap (arity 4), and the event queue
// against std::set, on the same elements in the same run. Elements are pointers to records with a
// random key; every container orders them through the same comparison: the heap's function, called
// reversed by the peers' comparator (both of them pop the greatest), and the event queue's comparison
// object, called through its interface by std::set's less-than. The peers' comparators call through a pointer, as the heap
// does; "Inlined" peers call the function by name, so the compiler may inline it.
#include "RKMCompareElements.h"
#include "RKMEventQueue.h"
#include "RKMHeap.h"

#include <benchmark/benchmark.h>
#include <boost/heap/d_ary_heap.hpp>

#include <queue>
#include <random>
#include <set>
#include <vector>

namespace
{
struct Event
{
  double t;
};

int CompareEvents(const void *a, const void *b)
{
  const double x = static_cast<const Event *>(a)->t, y = static_cast<const Event *>(b)->t;
  return x < y ? -1 : (x > y ? 1 : 0);
}

class EventCompare : public RKMCompareElements
{
public:
  int Compare(const void *a, const void *b) const override { return CompareEvents(a, b); }
  unsigned int Hash(const void *) const override { return 0; }
};

struct Reversed
{
  RKMHeapCompareFunction cmp = &CompareEvents;
  bool operator()(const void *a, const void *b) const { return cmp(a, b) > 0; }
};
struct ReversedInlined
{
  bool operator()(const void *a, const void *b) const { return CompareEvents(a, b) > 0; }
};

std::vector<Event> &Events(std::size_t n)
{
  static std::vector<Event> events;
  if (events.size() != n)
  {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> d(0.0, 1.0);
    events.resize(n);
    for (Event &e : events)
      e.t = d(rng);
  }
  return events;
}

struct Ours
{
  RKMHeap h{0, &CompareEvents};
  void Add(void *e) { h.Add(e); }
  void *Pop()
  {
    void *e = nullptr;
    h.Pop(e);
    return e;
  }
};
template <class C> struct StdPQ
{
  std::priority_queue<void *, std::vector<void *>, C> h;
  void Add(void *e) { h.push(e); }
  void *Pop()
  {
    void *e = h.top();
    h.pop();
    return e;
  }
};
template <class C> struct BoostDary
{
  boost::heap::d_ary_heap<void *, boost::heap::arity<4>, boost::heap::compare<C>> h;
  void Add(void *e) { h.push(e); }
  void *Pop()
  {
    void *e = h.top();
    h.pop();
    return e;
  }
};

// 10^6 adds, then 10^6 pops.
template <class H> void BM_HeapLarge(benchmark::State &state)
{
  std::vector<Event> &ev = Events(1000000);
  for (auto _ : state)
  {
    H h;
    for (Event &e : ev)
      h.Add(&e);
    double last = -1.0, bad = 0;
    for (std::size_t i = 0; i < ev.size(); ++i)
    {
      const double t = static_cast<Event *>(h.Pop())->t;
      bad += t < last;
      last = t;
    }
    if (bad)
      state.SkipWithError("out of order");
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}

// 10^5 heaps of 16: each built, filled and drained.
template <class H> void BM_HeapSmall(benchmark::State &state)
{
  std::vector<Event> &ev = Events(1600000);
  for (auto _ : state)
  {
    double sum = 0;
    for (std::size_t k = 0; k < 100000; ++k)
    {
      H h;
      for (std::size_t i = 0; i < 16; ++i)
        h.Add(&ev[16 * k + i]);
      for (std::size_t i = 0; i < 16; ++i)
        sum += static_cast<Event *>(h.Pop())->t;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1600000);
}

BENCHMARK_TEMPLATE(BM_HeapLarge, Ours)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HeapLarge, StdPQ<Reversed>)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HeapLarge, BoostDary<Reversed>)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HeapLarge, StdPQ<ReversedInlined>)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HeapLarge, BoostDary<ReversedInlined>)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HeapSmall, Ours)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HeapSmall, StdPQ<Reversed>)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HeapSmall, BoostDary<Reversed>)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HeapSmall, StdPQ<ReversedInlined>)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HeapSmall, BoostDary<ReversedInlined>)->Unit(benchmark::kMillisecond);

const EventCompare kEventCompare;

// The comparison object as a caller holds it, through its interface: the compiler may not see its type
// and turn the call into a direct one for one container and not the other.
const RKMCompareElements *TheCompare()
{
  const RKMCompareElements *c = &kEventCompare;
  benchmark::DoNotOptimize(c);
  return c;
}

struct Less
{
  const RKMCompareElements *cmp;
  bool operator()(const void *a, const void *b) const { return cmp->Compare(a, b) < 0; }
};

struct OursQueue
{
  RKMEventQueue q{TheCompare()};
  void Insert(void *e) { q.Insert(e); }
  void *PopFirst()
  {
    RKMEventQueue::Iterator f = q.First();
    void *e = f.GetElement();
    q.Remove(f);
    return e;
  }
  bool Find(void *e) const { return !q.Find(e).End(); }
  double Walk() const
  {
    double s = 0;
    for (RKMEventQueue::Iterator it = q.First(); !it.End(); ++it)
      s += static_cast<const Event *>(it.GetElement())->t;
    return s;
  }
};
struct StdSet
{
  std::set<void *, Less> q{Less{TheCompare()}};
  void Insert(void *e) { q.insert(e); }
  void *PopFirst()
  {
    auto f = q.begin();
    void *e = *f;
    q.erase(f);
    return e;
  }
  bool Find(void *e) const { return q.find(e) != q.end(); }
  double Walk() const
  {
    double s = 0;
    for (void *e : q)
      s += static_cast<const Event *>(e)->t;
    return s;
  }
};

// A sweep holding 10^4 events: 10^6 times, the first event is taken out, a later one comes in, and a
// held event is looked up. The events come in at a random time ahead of the sweep.
struct Sweep
{
  std::vector<Event> events;
  std::vector<std::size_t> lookups;
  Sweep()
  {
    std::mt19937_64 rng(777);
    std::uniform_real_distribution<double> d(0.0, 1.0);
    const std::size_t n = 10000, steps = 1000000;
    events.resize(n + steps);
    for (std::size_t i = 0; i < n; ++i)
      events[i].t = d(rng);
    for (std::size_t i = 0; i < steps; ++i)
      events[n + i].t = 1.0 + static_cast<double>(i) * 1e-4 + d(rng);
    lookups.resize(steps);
    for (std::size_t i = 0; i < steps; ++i)
      lookups[i] = i + 1 + static_cast<std::size_t>(rng() % n);
  }
};
const Sweep &TheSweep()
{
  static const Sweep s;
  return s;
}

template <class Q> void BM_Sweep(benchmark::State &state)
{
  std::vector<Event> ev = TheSweep().events;
  const std::vector<std::size_t> &lookups = TheSweep().lookups;
  const std::size_t n = 10000;
  for (auto _ : state)
  {
    Q q;
    for (std::size_t i = 0; i < n; ++i)
      q.Insert(&ev[i]);
    std::size_t found = 0;
    for (std::size_t i = 0; i < lookups.size(); ++i)
    {
      benchmark::DoNotOptimize(q.PopFirst());
      q.Insert(&ev[n + i]);
      found += q.Find(&ev[lookups[i]]);
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}

template <class Q> void BM_Walk(benchmark::State &state)
{
  std::vector<Event> &ev = Events(10000);
  Q q;
  for (Event &e : ev)
    q.Insert(&e);
  for (auto _ : state)
    benchmark::DoNotOptimize(q.Walk());
  state.SetItemsProcessed(state.iterations() * 10000);
}

BENCHMARK_TEMPLATE(BM_Sweep, OursQueue)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Sweep, StdSet)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Walk, OursQueue)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Walk, StdSet)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
