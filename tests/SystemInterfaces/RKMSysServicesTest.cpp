#include "RKMSysServices.h"
#include "RKMMutex.h"
#include "RKMRawColl.h"
#include "RKMSysAllocator.h"

#include "ConcurrencyChecks.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
// Out-of-memory must come back as null, as from the plain allocator, not as a sanitizer error.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace
{
using rkmtest::Block;

void Lock(RKMMutex &m) { (m.*RKMMutex::LockF)(); }
void Unlock(RKMMutex &m) { (m.*RKMMutex::UnlockF)(); }

template <class L, class T> bool Holds(const L &list, const std::vector<T> &expected)
{
  bool same = list.Size() == static_cast<int>(expected.size()) && (list.Data() == nullptr) == expected.empty();
  for (int i = 1; same && i <= list.Size(); ++i)
    same = list[i] == expected[static_cast<size_t>(i - 1)] && list.Data()[i - 1] == list[i];
  return same;
}
} // namespace

// Aborting, not exiting, is what leaves a core and stops atexit handlers from running on a broken state.
TEST(RKMSysServicesDeathTest, FatalErrorsAbortWithAMessage)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RKMFatalError("Geo", "a.cpp", "Run", "broken", "x=3", 17), testing::KilledBySignal(SIGABRT),
              "fatal error 17 in Geo.*broken x=3");
  EXPECT_EXIT(RKMFatalError(nullptr, nullptr, nullptr, nullptr, nullptr, -1), testing::KilledBySignal(SIGABRT),
              "fatal error -1");
  EXPECT_EXIT(RKMQNVnull(), testing::KilledBySignal(SIGABRT), "required pointer is null");
}

// Anything but exactly one int gives the default rather than a truncated or wrapped value.
TEST(RKMSysServices, EnvironmentSettings)
{
  const char *name = "RKM_SYS_TEST_SETTING";
  ASSERT_EQ(setenv(name, "hello", 1), 0);
  EXPECT_STREQ(RKMGetEnv(name), "hello");
  EXPECT_EQ(RKMGetEnv(nullptr), nullptr);
  for (int v : {42, -7, 0, INT_MAX, INT_MIN})
  {
    ASSERT_EQ(setenv(name, std::to_string(v).c_str(), 1), 0);
    EXPECT_EQ(RKMMathDebug::_integerGetEnv(name, 3), v);
  }
  for (const char *bad : {"2147483648", "-2147483649", "99999999999999999999", "12abc", "7 ", "", "1.5", "0x10"})
  {
    ASSERT_EQ(setenv(name, bad, 1), 0);
    EXPECT_EQ(RKMMathDebug::_integerGetEnv(name, 3), 3) << '"' << bad << '"';
  }
  unsetenv(name);
  EXPECT_TRUE(RKMGetEnv(name) == nullptr && RKMMathDebug::_integerGetEnv(name, 5) == 5 &&
              RKMMathDebug::_integerGetEnv(name) == 0 && RKMMathDebug::_integerGetEnv(nullptr, 8) == 8);
}

TEST(RKMSysServices, RawBlocksAndDynamicFunctions)
{
  Block b{static_cast<unsigned char *>(RKMQNVemBook(1000, 3)), 1000, 0xAB};
  ASSERT_NE(b.p, nullptr);
  b.Fill();
  RKMQNVemClear(b.p);
  void *z = RKMQNVemBook(0);
  EXPECT_TRUE(z && !RKMQNVemBook(SIZE_MAX)) << "a zero-size request still gives a block, an impossible one none";
  RKMQNVemClear(z);
  RKMQNVemClear(nullptr);

  // The library finds its own RKMGetEnv, by its mangled name, through the path it was loaded from.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&RKMGetEnv), &info), 0);
  auto *getEnv =
      reinterpret_cast<const char *(*)(const char *)>(RKMQNVDynamicFunction(info.dli_fname, "_Z9RKMGetEnvPKc"));
  auto *len = reinterpret_cast<size_t (*)(const char *)>(RKMQNVDynamicFunction("libc.so.6", "strlen"));
  ASSERT_TRUE(getEnv && len);
  setenv("RKM_SYS_TEST_DYN", "found", 1);
  EXPECT_STREQ(getEnv("RKM_SYS_TEST_DYN"), "found");
  EXPECT_EQ(len("abcd"), 4u);
  // "BrokenLocale" must be tried as libBrokenLocale.so; dlopen of "" would search the whole process.
  EXPECT_NE(RKMQNVDynamicFunction("BrokenLocale", "__ctype_get_mb_cur_max"), nullptr);
  for (const auto &[library, symbol] : {std::pair<const char *, const char *>{"libc.so.6", "rkm_no_such_symbol"},
                                        {"rkm_no_such_library", "strlen"},
                                        {nullptr, "strlen"},
                                        {"", "strlen"},
                                        {"libc.so.6", ""}})
    EXPECT_EQ(RKMQNVDynamicFunction(library, symbol), nullptr) << (library ? library : "null") << " " << symbol;
}

// Recursive for its owner, exclusive against the others, also when each thread locks twice.
TEST(RKMMutex, RecursiveAndExclusiveAcrossThreads)
{
  RKMMutex m(1, 2, 3);
  ASSERT_EQ(m.Lock(), S_OK);
  Lock(m);
  Unlock(m); // one unlock of two must keep the mutex held
  rkmtest::ExpectOthersWaitForRelease([&] { Lock(m); }, [&] { Unlock(m); }, [&] { EXPECT_EQ(m.Unlock(), S_OK); });
  rkmtest::ExpectMutualExclusion(
      "nested", [&](const auto &critical) { Lock(m), Lock(m), critical(), Unlock(m), Unlock(m); }, 4, 20000);
}

// Blocks of every size class, from pools and not, returned to any pool; sizes that wrap give null.
TEST(RKMSysAllocator, PoolsBlocksAndHugeSizes)
{
  // Pools live for the whole process; static keeps them reachable for the leak checker.
  static RKMSysPool *pool = RKMSysCreatePool(0, 0, "geometry"), *fixed = RKMSysCreatePool(0, 200, "fixed"),
                    *unnamed = RKMSysCreatePool(0, 0, nullptr), *huge = RKMSysCreatePool(0, SIZE_MAX, "huge");
  ASSERT_TRUE(pool && fixed && unnamed);
  EXPECT_STREQ(RKMSysGetPoolName(pool), "geometry");
  EXPECT_STREQ(RKMSysGetPoolName(unnamed), "");
  EXPECT_EQ(RKMSysGetPoolName(nullptr), nullptr);
  std::vector<Block> live;
  unsigned char stamp = 1;
  for (size_t size : {0, 1, 15, 16, 17, 31, 33, 100, 511, 512, 513, 4096, 100000})
    for (RKMSysPool *from : {pool, static_cast<RKMSysPool *>(nullptr), pool})
      live.push_back({static_cast<unsigned char *>(RKMSpecializedNew(size, from)), size, stamp++});
  for (int i = 0; i < 8; ++i) // a pool's block size is served however little is asked
    live.push_back({static_cast<unsigned char *>(RKMSpecializedNew(1, fixed)), 200, stamp++});
  for (const Block &b : live)
  {
    ASSERT_NE(b.p, nullptr) << b.size;
    b.Fill();
  }
  ExpectAlignedDisjointIntact(live);
  for (size_t i = 0; i < live.size(); ++i)
    RKMSpecializedDelete(live[i].p, i % 2 ? nullptr : fixed); // the pool named on return does not matter
  RKMSpecializedDelete(nullptr, pool);
  for (size_t size : {SIZE_MAX - 15, SIZE_MAX - 16, SIZE_MAX / 2, size_t(1) << 62, SIZE_MAX})
    EXPECT_EQ(RKMSpecializedNew(size, size == SIZE_MAX ? nullptr : pool), nullptr) << size;
  EXPECT_EQ(RKMSpecializedNew(1, huge), nullptr);
}

TEST(RKMSysAllocator, ConcurrentUseFromSeveralThreads)
{
  // A thread that ends hands back its cached blocks, however few, and another thread takes them up.
  std::vector<void *> kept;
  std::thread([&] { std::generate_n(std::back_inserter(kept), 156, [] { return RKMSpecializedNew(400, nullptr); }); })
      .join();
  kept.push_back(RKMSpecializedNew(400, nullptr));
  EXPECT_EQ(std::count(kept.begin(), kept.end(), nullptr), 0);
  std::for_each(kept.begin(), kept.end(), [](void *p) { RKMSpecializedDelete(p); });
  const unsigned seed = 8080;
  static RKMSysPool *pool = RKMSysCreatePool(0, 0, "threads");
  std::mutex lock;
  std::vector<Block> survivors;
  int corrupt = 0;
  rkmtest::RunConcurrently(4,
                           [&](int t)
                           {
                             std::mt19937 rng(seed + static_cast<unsigned>(t));
                             std::vector<Block> mine;
                             int bad = 0;
                             for (int i = 0; i < 4000; ++i)
                               if (mine.empty() || rng() % 3)
                               {
                                 const size_t size = rng() % 1100;
                                 Block b{
                                     static_cast<unsigned char *>(RKMSpecializedNew(size, rng() % 2 ? pool : nullptr)),
                                     size, static_cast<unsigned char>(rng())};
                                 bad += !b.p;
                                 if (b.p)
                                   b.Fill(), mine.push_back(b);
                               }
                               else
                               {
                                 const size_t k = rng() % mine.size();
                                 bad += !mine[k].Intact();
                                 RKMSpecializedDelete(mine[k].p, pool);
                                 mine[k] = mine.back();
                                 mine.pop_back();
                               }
                             std::lock_guard<std::mutex> guard(lock);
                             survivors.insert(survivors.end(), mine.begin(), mine.end());
                             corrupt += bad;
                           });
  EXPECT_EQ(corrupt, 0) << "seed " << seed << ": blocks lost or overwritten by another thread";
  EXPECT_GT(survivors.size(), 1000u);
  ExpectAlignedDisjointIntact(survivors);
  for (const Block &b : survivors) // returned by a thread other than the one that took them
    RKMSpecializedDelete(b.p);
}

// Out of range, reads give zero and writes, inserts, removals and swaps change nothing.
TEST(RKMRawColl, BadPositionsLocateRemoveValueAndRemoveAll)
{
  RKMRawColldouble l;
  l.Append(1.5);
  l.Append(2.5);
  for (int pos : {INT_MIN, -1, 0, 3, 4, INT_MAX})
  {
    l[pos] = 99.0;
    EXPECT_TRUE(l[pos] == 0.0 && static_cast<const RKMRawColldouble &>(l)[pos] == 0.0) << "discarded write at " << pos;
    // (Size() + 1 = 3 is a valid place to insert.)
    EXPECT_TRUE(l.InsertAt(pos == 3 ? 4 : pos, 7.0) == 0 && l.RemovePosition(pos) == -1) << pos;
    l.Swap(1, pos);
    l.Swap(pos, 2);
  }
  EXPECT_TRUE(Holds(l, std::vector<double>{1.5, 2.5})); // (valid edits: the random model below)
  RKMRawCollPV pv;
  int x = 0;
  EXPECT_TRUE(pv.Append(&x) == 1 && pv[1] == &x && pv[0] == nullptr && pv[2] == nullptr);
  RKMRawCollint c(-5); // a negative capacity hint is ignored
  EXPECT_EQ(c.Data(), nullptr);
  for (int v : {1, 2, 1, 2, 1})
    c.Append(v);
  EXPECT_TRUE(c.Locate(1, 2) == 3 && c.Locate(1, 6) == 0 && c.Locate(2, -10) == 2) << "the search starts where told";
  EXPECT_TRUE(c.RemoveValue(1) == 1 && c.RemoveValue(7) == 0 && Holds(c, std::vector<int>{2, 1, 2, 1}))
      << "only the first occurrence goes";
  c.RemoveAll(RKMCollecKeepAllocatedMemory);
  EXPECT_TRUE(Holds(c, std::vector<int>{}) && c.Append(5) == 1);
  c.RemoveAll();
  EXPECT_EQ(c, RKMRawCollint(100));
}

TEST(RKMRawColl, MatchesStdVectorUnderRandomEdits)
{
  std::mt19937 rng(1234);
  RKMRawCollint l;
  std::vector<int> ref;
  for (int n = 0; n < 3000; ++n)
  {
    SCOPED_TRACE("seed 1234, step " + std::to_string(n));
    const int size = static_cast<int>(ref.size()), v = static_cast<int>(rng() % 10) - 5;
    const int pos = std::uniform_int_distribution<int>(-1, size + 2)(rng);
    const bool valid = pos >= 1 && pos <= size;
    const auto at = [&] { return ref.begin() + (pos - 1); }; // only called for a valid position
    switch (rng() % 5)
    {
    case 0:
      ASSERT_EQ(l.InsertAt(pos, v), pos >= 1 && pos <= size + 1 ? size + 1 : 0);
      if (pos >= 1 && pos <= size + 1)
        ref.insert(at(), v);
      break;
    case 1:
      ASSERT_EQ(l.RemovePosition(pos), valid ? size - 1 : -1);
      if (valid)
        ref.erase(at());
      break;
    case 2:
      l[pos] = v;
      if (valid)
        *at() = v;
      break;
    case 3:
      l.Swap(pos, size);
      if (valid)
        std::swap(*at(), ref.back());
      break;
    default:
      ASSERT_EQ(l.Append(v), size + 1);
      ref.push_back(v);
    }
    ASSERT_TRUE(Holds(l, ref));
    const auto found = std::find(ref.begin(), ref.end(), v);
    ASSERT_EQ(l.Locate(v), found == ref.end() ? 0 : 1 + static_cast<int>(found - ref.begin()));
  }
}
