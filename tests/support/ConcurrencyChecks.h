#pragma once

// Checks shared by the threaded tests of the platform layer and the runtime: exclusion, waiting, blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace rkmtest
{
// Long runs make lost updates likely; ThreadSanitizer reports a race the first time, so it runs fewer.
#if defined(__SANITIZE_THREAD__)
constexpr int kRoundsDivisor = 5;
#else
constexpr int kRoundsDivisor = 1;
#endif
constexpr int Rounds(int plain) { return plain / kRoundsDivisor; }

// A deadlock in the code under test must fail the run, not stall it: after 30 s SIGALRM ends the process.
struct Watchdog
{
  Watchdog() { alarm(30); }
  ~Watchdog() { alarm(0); }
};

// Runs body(index) on n threads released together, so that they really contend.
inline void RunConcurrently(int n, const std::function<void(int)> &body)
{
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i)
    threads.emplace_back(
        [&, i]
        {
          for (ready.fetch_add(1); ready.load() < n;)
            std::this_thread::yield();
          body(i);
        });
  for (std::thread &t : threads)
    t.join();
}

// A plain counter's read-modify-write is exact only under mutual exclusion; "inside" sees two holders at once.
template <class Enter>
void ExpectMutualExclusion(const char *what, const Enter &enterAndRun, int threads = 6, int rounds = Rounds(100000))
{
  long counter = 0;
  std::atomic<int> inside{0}, overlaps{0};
  RunConcurrently(threads,
                  [&](int)
                  {
                    for (int r = 0; r < rounds; ++r)
                      enterAndRun(
                          [&]
                          {
                            overlaps += inside.fetch_add(1) != 0;
                            const long v = counter;
                            counter = v + 1;
                            inside.fetch_sub(1);
                          });
                  });
  EXPECT_TRUE(overlaps.load() == 0 && counter == long(threads) * rounds) << what;
}

// Another thread's lock() must wait while this one holds the lock, and get through after release().
template <class Lock, class Unlock, class Release>
void ExpectOthersWaitForRelease(const Lock &lock, const Unlock &unlock, const Release &release)
{
  std::atomic<bool> got{false};
  std::thread other([&] { lock(), got = true, unlock(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got.load()) << "a second thread entered a lock that is held";
  release();
  other.join();
  EXPECT_TRUE(got.load());
}

// A block handed out by an allocator, filled with its stamp by its owner.
struct Block
{
  unsigned char *p;
  size_t size;
  unsigned char stamp;
  void Fill() const { std::memset(p, stamp, size); }
  bool Intact() const
  {
    return std::all_of(p, p + size, [&](unsigned char c) { return c == stamp; });
  }
};

// Live blocks must be aligned for any fundamental type, disjoint, and hold what was written.
inline void ExpectAlignedDisjointIntact(std::vector<Block> blocks)
{
  std::sort(blocks.begin(), blocks.end(), [](const Block &a, const Block &b) { return a.p < b.p; });
  for (size_t i = 0; i < blocks.size(); ++i)
  {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i].p) % alignof(std::max_align_t), 0u) << blocks[i].size;
    EXPECT_TRUE(i + 1 == blocks.size() || blocks[i].p + std::max<size_t>(blocks[i].size, 1) <= blocks[i + 1].p)
        << "overlap";
    EXPECT_TRUE(blocks[i].Intact()) << "block of " << blocks[i].size << " bytes overwritten";
  }
}
} // namespace rkmtest
