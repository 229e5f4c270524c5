#include "RKMEvent.h"
#include "RKMMutex.h"
#include "RKMPolyAtomicOperations.h"
#include "RKMPolyDebugObjectTrace.h"
#include "RKMPolyDebugStackTrace.h"
#include "RKMPolyLittleTimer.h"
#include "RKMPolyPool.h"
#include "RKMPolyScopedMutex.h"
#include "RKMPolySetOfMutex.h"
#include "RKMPolySpinLockMutex.h"
#include "RKMPolyThreads.h"
#include "RKMRef.h"
#include "RKMRefCounted.h"
#include "RKMSysServices.h"

#include "ConcurrencyChecks.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <utility>

#include <pthread.h>

#if defined(__SANITIZE_THREAD__)
// The set lends its mutexes to ever other addresses: lock-order "cycles" between them cannot deadlock.
extern "C" const char *__tsan_default_suppressions() { return "deadlock:RKMPolySetOfMutex::Lock\n"; }
#endif

using rkmtest::Block;
using rkmtest::ExpectMutualExclusion;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace
{
// The destructor is the only way to see that Release deleted the object.
class Counted : public RKMRefCounted
{
public:
  explicit Counted(std::atomic<int> *deaths) : m_deaths(deaths) {}

private:
  ~Counted() override { m_deaths->fetch_add(1); }
  std::atomic<int> *m_deaths;
};

// Had the copy or assignment carried a's count over, a release would delete too early or never.
TEST(RKMRefCounted, CountsCopiesAndAssignment)
{
  std::atomic<int> deaths{0};
  Counted *a = new Counted(&deaths), *target = new Counted(&deaths);
  EXPECT_TRUE(a->GetRefCount() == 1 && a->AddRef() == 2 && target->AddRef() == 2);
  Counted *copy = new Counted(*a);
  *target = *a;
  EXPECT_TRUE(copy->GetRefCount() == 1 && target->GetRefCount() == 2 && a->GetRefCount() == 2);
  EXPECT_TRUE(copy->Release() == 0 && target->Release() == 1 && target->Release() == 0 && deaths.load() == 2);
  EXPECT_TRUE(a->Release() == 1 && deaths.load() == 2 && a->Release() == 0 && deaths.load() == 3);
}

// Adopt takes the caller's reference, Share and copies add one, moves pass it on; the last one deletes.
TEST(RKMRef, HoldsOneReferenceEach)
{
  std::atomic<int> deaths{0};
  {
    const RKMRef<Counted> a = RKMRef<Counted>::Adopt(new Counted(&deaths));
    EXPECT_EQ(a->GetRefCount(), 1);
    RKMRef<Counted> shared = RKMRef<Counted>::Share(a.Get()), copy(a),
                    other = RKMRef<Counted>::Adopt(new Counted(&deaths));
    EXPECT_EQ((*a).GetRefCount(), 3);
    other = copy; // releases the other object, its only reference
    EXPECT_TRUE(deaths.load() == 1 && a->GetRefCount() == 4);
    RKMRef<Counted> moved(std::move(copy));
    other = std::move(shared);
    EXPECT_TRUE(!copy && !shared && moved && other && moved.Get() == a.Get() && a->GetRefCount() == 3);
    const RKMRef<Counted> &alias = other;
    other = alias;
    EXPECT_TRUE(other.Get() == a.Get() && a->GetRefCount() == 3);
    other.Reset();
    EXPECT_EQ(a->GetRefCount(), 2);
    RKMRef<Counted> detached = moved;
    Counted *raw = detached.Detach();
    EXPECT_TRUE(!detached && raw->Release() == 2);
    RKMRef<Counted> none, nullAdopted = RKMRef<Counted>::Adopt(nullptr), nullShared = RKMRef<Counted>::Share(nullptr);
    EXPECT_TRUE(!none && !nullAdopted && !nullShared && none.Get() == nullptr && none.Detach() == nullptr);
    none.Reset();
    moved.Reset();
    EXPECT_TRUE(a->GetRefCount() == 1 && deaths.load() == 1);
  }
  EXPECT_EQ(deaths.load(), 2);
}

// A lost increment deletes the object while others still use it, a lost decrement leaks it.
TEST(RKMRefCounted, ConcurrentAddRefReleaseNeverLosesACount)
{
  rkmtest::Watchdog watchdog;
  constexpr int kThreads = 8;
  std::atomic<int> deaths{0}, zeroes{0}, early{0};
  Counted *c = new Counted(&deaths);
  for (int i = 1; i < kThreads; ++i)
    c->AddRef();
  rkmtest::RunConcurrently(kThreads,
                           [&](int)
                           {
                             for (int r = 0; r < rkmtest::Rounds(200000); ++r)
                               early += c->AddRef() < 2 || c->Release() < 1 || deaths.load() != 0;
                             zeroes += c->Release() == 0;
                           });
  EXPECT_TRUE(early.load() == 0 && zeroes.load() == 1 && deaths.load() == 1);
}

// Increment and Decrement give the new word, the others the old one; the sign bit is an ordinary bit.
TEST(RKMPolyAtomicOperations, GiveTheDocumentedValues)
{
  using Ops = RKMPolyAtomicOperations;
  int w = 5;
  EXPECT_TRUE(Ops::Increment(&w) == 6 && Ops::Decrement(&w) == 5);
  EXPECT_TRUE(Ops::CompareAndSwap(&w, 9, 3) == 5 && w == 5 && Ops::CompareAndSwap(&w, 9, 5) == 5 && w == 9);
  w = 3;
  EXPECT_TRUE(Ops::BitWiseTestAndReset(&w, 4) == 3 && w == 3);
  w = 0;
  EXPECT_TRUE(Ops::BitWiseOr(&w, INT_MIN) == 0 && Ops::BitWiseTestAndReset(&w, INT_MIN) == INT_MIN && w == 0);
}

// A read-modify-write that is not atomic drops a neighbour's bit or a count.
TEST(RKMPolyAtomicOperations, ConcurrentUpdatesLoseNothing)
{
  using Ops = RKMPolyAtomicOperations;
  rkmtest::Watchdog watchdog;
  constexpr int kThreads = 8, kWords = rkmtest::Rounds(40000);
  std::vector<int> words(kWords, 0);
  int counter = 0, casCounter = 0;
  std::atomic<int> wrongBefore{0};
  rkmtest::RunConcurrently(kThreads,
                           [&](int t)
                           {
                             const int bit = 1 << (t * 3);
                             for (int &w : words)
                             {
                               wrongBefore += (Ops::BitWiseOr(&w, bit) & bit) != 0;
                               Ops::Increment(&counter);
                               for (int seen = Ops::CompareAndSwap(&casCounter, 0, 0), before;
                                    (before = Ops::CompareAndSwap(&casCounter, seen + 1, seen)) != seen;)
                                 seen = before;
                             }
                             for (int &w : words)
                               wrongBefore += (Ops::BitWiseTestAndReset(&w, bit) & bit) == 0;
                             for (int &w : words)
                               Ops::BitWiseOr(&w, bit << 2);
                           });
  EXPECT_TRUE(wrongBefore.load() == 0 && counter == kThreads * kWords && casCounter == kThreads * kWords);
  EXPECT_EQ(std::count(words.begin(), words.end(), 0x924924), kWords) << "bit 3 t + 2 of every thread t, no other";
}

// The mutex is recursive: a nested scope on the same thread must neither block nor release early.
TEST(RKMPolySpinLockMutex, ExcludesAloneAndThroughScopedMutex)
{
  rkmtest::Watchdog watchdog;
  RKMPolySpinLockMutex spin;
  RKMMutex mutex;
  // The scope's temporary holds the lock (through Lock and Unlock) to the end of the full expression.
  ExpectMutualExclusion("scoped spin lock", [&](const auto &critical) { RKMPolyScopedMutex{spin}, critical(); });
  ExpectMutualExclusion("scoped mutex",
                        [&](const auto &critical)
                        {
                          RKMPolyScopedMutex outer(mutex);
                          RKMPolyScopedMutex{mutex}; // a nested scope
                          critical();
                        });
}

// The set has 16 inline mutexes: holding this many cells (by address) leaves only the overflow table.
constexpr int kInlineSlots = 16;

const auto kLock = &RKMPolySetOfMutex::Lock, kUnlock = &RKMPolySetOfMutex::Unlock;
void ForEachCell(RKMPolySetOfMutex &set, std::vector<char> &cells, HRESULT (RKMPolySetOfMutex::*op)(const void *),
                 const std::vector<size_t> &skip = {})
{
  for (size_t i = 0; i < cells.size(); ++i)
    EXPECT_TRUE(std::count(skip.begin(), skip.end(), i) || (set.*op)(&cells[i]) == S_OK) << "cell " << i;
}

void ExpectOthersWaitForTheLastUnlock(RKMPolySetOfMutex &set, const void *address)
{
  rkmtest::ExpectOthersWaitForRelease([&] { set.Lock(address); }, [&] { set.Unlock(address); },
                                      [&] { EXPECT_EQ(set.Unlock(address), S_OK); });
}

void ExpectRefused(RKMPolySetOfMutex &set, const void *address)
{
  CaptureStdout();
  EXPECT_EQ(set.Unlock(address), E_FAIL);
  EXPECT_EQ(GetCapturedStdout(), "GroBe Katastrof!\n");
}

// Relocks count, inline and in the overflow table; freed inline slots must not take over a table entry.
TEST(RKMPolySetOfMutex, RelockCountsUnlockingWhatIsNotLockedIsRefusedAndOverflowChurnKeepsWorking)
{
  rkmtest::Watchdog watchdog;
  RKMPolySetOfMutex set;
  std::vector<char> held(kInlineSlots + 4);
  char stranger = 0;
  CaptureStdout();
  EXPECT_TRUE(set.Lock(nullptr) == S_FALSE && set.Unlock(nullptr) == S_FALSE && set.Unlock(nullptr) == S_FALSE);
  EXPECT_EQ(GetCapturedStdout(), "");
  ExpectRefused(set, &stranger);
  ASSERT_TRUE(set.Lock(&stranger) == S_OK && set.Lock(&stranger) == S_OK && set.Unlock(&stranger) == S_OK);
  ExpectOthersWaitForTheLastUnlock(set, &stranger);
  ForEachCell(set, held, kLock);
  ExpectRefused(set, &stranger);
  // Four overflow addresses at a time rotate through 64: a leak or a table that only grows shows here.
  constexpr int kChurn = 64, kWindow = 4, kCycles = 100000;
  std::vector<char> churn(kChurn);
  for (int i = 0; i < kWindow; ++i)
    ASSERT_EQ(set.Lock(&churn[static_cast<size_t>(i)]), S_OK);
  int failures = 0;
  for (int i = 0; i < kCycles; ++i)
    failures += set.Unlock(&churn[static_cast<size_t>(i % kChurn)]) != S_OK ||
                set.Lock(&churn[static_cast<size_t>((i + kWindow) % kChurn)]) != S_OK;
  EXPECT_EQ(failures, 0);
  for (int i = 0; i < kWindow; ++i)
    ExpectOthersWaitForTheLastUnlock(set, &churn[static_cast<size_t>((kCycles + i) % kChurn)]);
  ExpectRefused(set, &churn[kCycles % kChurn]);
  ASSERT_TRUE(set.Lock(&held[0]) == S_OK && set.Lock(&held.back()) == S_OK);
  ASSERT_TRUE(set.Unlock(&held[0]) == S_OK && set.Unlock(&held.back()) == S_OK);
  ASSERT_TRUE(set.Unlock(&held[3]) == S_OK && set.Unlock(&held[9]) == S_OK);
  for (const char *h : {&held[0], &held.back()})
    ExpectOthersWaitForTheLastUnlock(set, h), ExpectRefused(set, h);
  // The set still works, from another thread too, for the addresses that were refused.
  std::thread(
      [&]
      {
        EXPECT_TRUE(set.Lock(&held[0]) == S_OK && set.Lock(&stranger) == S_OK);
        EXPECT_TRUE(set.Unlock(&stranger) == S_OK && set.Unlock(&held[0]) == S_OK);
      })
      .join();
  ForEachCell(set, held, kUnlock, {0, 3, 9, held.size() - 1});
}

// With 12 addresses pinned, most locks go through the overflow table; two threads in one cell is a failure.
TEST(RKMPolySetOfMutex, ConcurrentOverlappingLocksExclude)
{
  rkmtest::Watchdog watchdog;
  constexpr int kThreads = 8, kCells = 24, kRounds = 1500;
  struct Cell
  {
    std::atomic<int> inside{0};
    long entries = 0; // plain, so that ThreadSanitizer checks the set's barriers
  };
  RKMPolySetOfMutex set;
  std::vector<char> pinned(12);
  ForEachCell(set, pinned, kLock);
  std::vector<Cell> cells(kCells);
  std::atomic<int> overlaps{0}, failures{0};
  rkmtest::RunConcurrently(kThreads,
                           [&](int t)
                           {
                             std::mt19937 rng(static_cast<unsigned>(t) + 1);
                             std::vector<int> pick;
                             for (int r = 0; r < kRounds; ++r)
                             {
                               pick.clear();
                               for (const size_t want = 2 + rng() % 4; pick.size() < want;)
                                 if (const int i = static_cast<int>(rng() % kCells);
                                     std::find(pick.begin(), pick.end(), i) == pick.end())
                                   pick.push_back(i);
                               std::sort(pick.begin(), pick.end());
                               for (int i : pick)
                               {
                                 Cell &c = cells[static_cast<size_t>(i)];
                                 failures += set.Lock(&c) != S_OK;
                                 overlaps += c.inside.fetch_add(1) != 0;
                                 ++c.entries;
                                 failures += rng() % 8 == 0 && (set.Lock(&c) != S_OK || set.Unlock(&c) != S_OK);
                               }
                               std::this_thread::yield();
                               for (auto it = pick.rbegin(); it != pick.rend(); ++it)
                               {
                                 cells[static_cast<size_t>(*it)].inside.fetch_sub(1);
                                 failures += set.Unlock(&cells[static_cast<size_t>(*it)]) != S_OK;
                               }
                             }
                           });
  ForEachCell(set, pinned, kUnlock);
  EXPECT_TRUE(overlaps.load() == 0 && failures.load() == 0);
  // Every count went back to zero: each cell is free, and unlocked once too often it is refused.
  CaptureStdout();
  int refused = 0;
  for (Cell &c : cells)
    refused += set.Lock(&c) == S_OK && set.Unlock(&c) == S_OK && set.Unlock(&c) == E_FAIL;
  GetCapturedStdout();
  EXPECT_EQ(refused, kCells);
}

// Blocks of every size class and past them, taken on several threads and returned on others.
TEST(RKMPolyPool, BlocksAreAlignedDisjointAndFreedFromOtherThreads)
{
  rkmtest::Watchdog watchdog;
  constexpr int kThreads = 4;
  RKMSysPool *const pool = RKMPolyPool::GetDefaultPool();
  std::vector<std::vector<Block>> taken(kThreads);
  std::atomic<int> otherPool{0};
  rkmtest::RunConcurrently(
      kThreads,
      [&](int t)
      {
        otherPool += RKMPolyPool::GetDefaultPool() != pool;
        for (int round = 0; round < 20; ++round)
          for (unsigned size : {1, 15, 16, 17, 48, 100, 511, 512, 513, 4096, 70000})
          {
            void *p = (round + t) % 2 ? RKMPolyPool::AllocateObjectInTSPool(size)
                                      : RKMPolyPool::AllocateObjectInDefaultPool(size);
            const Block b{static_cast<unsigned char *>(p), size, static_cast<unsigned char>(1 + (t * 31 + round))};
            if (p)
              b.Fill();
            taken[static_cast<size_t>(t)].push_back(b);
          }
      });
  EXPECT_TRUE(pool && otherPool.load() == 0);
  std::vector<Block> all;
  for (const std::vector<Block> &v : taken)
    all.insert(all.end(), v.begin(), v.end());
  ASSERT_TRUE(std::none_of(all.begin(), all.end(), [](const Block &b) { return !b.p; }));
  rkmtest::ExpectAlignedDisjointIntact(all);
  rkmtest::RunConcurrently(kThreads,
                           [&](int t)
                           {
                             for (const Block &b : taken[static_cast<size_t>((t + 1) % kThreads)])
                               RKMPolyPool::FreeObjectFromPool(b.p);
                           });
  RKMPolyPool::FreeObjectFromPool(nullptr);
}

// A stop with no start before it has no elapsed time to add.
TEST(RKMPolyLittleTimer, AccumulatesCallsValuesAndTime)
{
  RKMPolyLittleTimer timer(7), later;
  EXPECT_TRUE(timer.GetId() > 0 && later.GetId() > timer.GetId());
  for (int i = 0; i < 2; ++i)
  {
    timer.start(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    timer.stop(2);
  }
  EXPECT_TRUE(timer.GetTotalTime() >= 15.0 && timer.GetTotalTime() <= 200.0) << timer.GetTotalTime() << " ms";
  EXPECT_TRUE(timer.GetNbCalls() == 2 && timer.GetValue() == 6);
  timer.Reset();
  EXPECT_TRUE(timer.GetTotalTime() == 0.0 && timer.GetNbCalls() == 0 && timer.GetValue() == 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  later.stop(3);
  EXPECT_TRUE(later.GetTotalTime() == 0.0 && later.GetNbCalls() == 0 && later.GetValue() == 3);
}

// The timer made for a slot is never freed: a global slot keeps it reachable for the leak checker.
void *g_racedSlot = nullptr;

TEST(RKMPolyLittleTimer, RacingOnOneSlotMakesOneTimer)
{
  rkmtest::Watchdog watchdog;
  constexpr int kThreads = 8;
  const int idsBefore = RKMPolyLittleTimer::s_id;
  RKMPolyLittleTimer *got[kThreads] = {};
  rkmtest::RunConcurrently(kThreads, [&](int t) { got[t] = RKMGetPolyLittleTimer(g_racedSlot); });
  ASSERT_NE(got[0], nullptr);
  EXPECT_TRUE(std::all_of(got, got + kThreads, [&](RKMPolyLittleTimer *t) { return t == got[0]; }) &&
              g_racedSlot == got[0] && RKMPolyLittleTimer::s_id == idsBefore + 1);
}

struct Job
{
  std::atomic<int> calls{0};
  RKMEvent *gate = nullptr;
  std::atomic<unsigned long> self{0};
};

int CountCall(void *argument)
{
  Job *job = static_cast<Job *>(argument);
  job->self = static_cast<unsigned long>(pthread_self());
  if (job->gate)
    job->gate->Wait(10000);
  return 100 + job->calls.fetch_add(1) + 1;
}

// A run calls the function count times (at least once) on one thread; a second Run is refused meanwhile.
TEST(RKMPolyThreads, RunsTheFunctionCountTimesJoinsOnceAndReportsItsStatus)
{
  rkmtest::Watchdog watchdog;
  RKMPolyThreads thread;
  EXPECT_TRUE(thread.Join() == S_FALSE && thread.Run() == E_FAIL);
  EXPECT_TRUE(thread.GetStatus() == RKMThreads::NotStarted && !thread.IsRunning());
  std::unique_ptr<RKMEvent> gate(CreateRKMEvent(1));
  Job job;
  ASSERT_TRUE(job.gate = gate.get());
  thread.SetFunction(&CountCall);
  thread.SetArgument(&job);
  ASSERT_EQ(thread.Run(3), S_OK);
  EXPECT_TRUE(thread.IsRunning() && thread.GetStatus() == RKMThreads::Running);
  EXPECT_TRUE(thread.Run() == E_FAIL && thread.Kill() == E_NOTIMPL) << "a second Run while the first thread is alive";
  // The gate is a manual-reset event: unset, a wait times out; set, it stays set until reset.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(gate->Wait(30), S_FALSE);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(25));
  gate->Set();
  EXPECT_TRUE(thread.Join() == S_OK && thread.Join() == S_FALSE);
  EXPECT_TRUE(!thread.IsRunning() && thread.GetStatus() == RKMThreads::Finished);
  EXPECT_TRUE(job.calls.load() == 3 && thread.GetThreadReturnCode() == 103 && thread.GetThreadId() == job.self.load());
  ASSERT_EQ(thread.Run(0), S_OK);
  EXPECT_TRUE(thread.Join() == S_OK && thread.GetThreadReturnCode() == 104);
  EXPECT_TRUE(gate->Wait(0) == S_OK && gate->Wait() == S_OK);
  gate->Reset();
  EXPECT_EQ(gate->Wait(0), S_FALSE);
}

TEST(RKMEvent, AutoResetLetsOneWaiterThroughPerSet)
{
  rkmtest::Watchdog watchdog;
  std::unique_ptr<RKMEvent> event(CreateRKMEvent(0));
  ASSERT_TRUE(event);
  std::atomic<int> through{0}, timedOut{0};
  auto waiter = [&] { (event->Wait(5000) == S_OK ? through : timedOut) += 1; };
  std::thread a(waiter), b(waiter);
  event->Set();
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       through.load() == 0 && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(through.load(), 1) << "one Set of an auto-reset event released " << through.load() << " waiters";
  event->Set();
  a.join();
  b.join();
  EXPECT_TRUE(through.load() == 2 && timedOut.load() == 0);
  EXPECT_EQ(event->Wait(20), S_FALSE) << "the event reset itself";
}

// Without the setting no provider is looked for, whatever the type.
TEST(RKMPolyDebugStackTrace, WithoutTheSettingTracesAreNoOps)
{
  if (RKMGetEnv("RKMPolyDebugStackTrace"))
    GTEST_SKIP() << "the trace setting is in this process's environment";
  RKMPolyDebugStackTrace scope("scope", 11);
  RKMPolyDebugObjectTrace object;
  object.Construct("object", 11);
  EXPECT_FALSE(scope.IsTracing() || object.IsTracing());
  EXPECT_TRUE(RKMPolyDebugStackTrace::s_Create == nullptr && RKMPolyDebugObjectTrace::s_Create == nullptr);
}
} // namespace
