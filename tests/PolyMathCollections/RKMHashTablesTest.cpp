#include "RKMCompareDoublePoints.h"
#include "RKMCompareFloatPoints.h"
#include "RKMHTableOfIntInt.h"
#include "RKMHTableOfIntToInt.h"
#include "RKMHTableOfIntToPtr.h"
#include "RKMHTableOfPtrToInt.h"
#include "RKMHTableOfPtrToPtr.h"
#include "RKMHTable_D.h"
#include "RKMHTable_KK_D.h"
#include "RKMHTable_K_D.h"
#include "RKMHashTable.h"
#include "RKMMapOf3DoublesToInt.h"
#include "RKMMapOf3FloatsToInt.h"
#include "RKMMapOfFloatsToInt.h"
#include "RKMMapOfFloatsToPtr.h"
#include "RKMMapOfIntIntToFloat.h"
#include "RKMMapOfIntIntToInt.h"
#include "RKMMapOfIntIntToPtr.h"
#include "RKMMapOfIntToFloat.h"
#include "RKMMapOfIntToInt.h"
#include "RKMMapOfIntToPtr.h"
#include "RKMMapOfNFloatsToInt.h"
#include "RKMMapOfPtrPtrToInt.h"
#include "RKMMapOfPtrPtrToPtr.h"
#include "RKMMapOfPtrToInt.h"
#include "RKMMapOfPtrToPtr.h"
#include "RKMSetOf3Floats.h"
#include "RKMSetOfFloatPoints.h"
#include "RKMSetOfInt.h"
#include "RKMSetOfPtr.h"

#include "HTableModel.h"

#include <climits>
#include <limits>
#include <map>
#include <utility>

using htmodel::ExpectedCapacity;
using htmodel::Keys;
using htmodel::ToW;
using htmodel::Walked;

namespace
{
// Key words look like 64-bit addresses, so the folding of the high bits into the default hash takes part.
const RKMWord kBase = static_cast<RKMWord>(0x7f5a00000000ull);
// Under the "modulo" comparisons two words are equal when they agree modulo kClasses, so an equal key can be
// another word: the table must keep and report the first one stored.
constexpr RKMWord kClasses = 5003;

RKMWord W(const void *p) { return reinterpret_cast<RKMWord>(p); }
class ModuloCompare : public RKMCompareElements
{
public:
  int Compare(const void *a, const void *b) const override { return W(a) % kClasses == W(b) % kClasses ? 0 : 1; }
  // Disagrees with the default hash (w >> 2): a set that ignored it would miss equal elements.
  unsigned int Hash(const void *e) const override { return static_cast<unsigned>(W(e) % kClasses) * 2654435761u; }
};
const ModuloCompare kModulo;

// Few distinct values, so chains run long and removals relink inside crowded buckets.
unsigned CrowdedHash(RKMWord w) { return static_cast<unsigned>(w % kClasses % 97); }
unsigned CrowdedHash2(RKMWord a, RKMWord b) { return static_cast<unsigned>((a % kClasses + b) % 97); }
int ModuloCompare4(RKMWord a1, RKMWord a2, RKMWord b1, RKMWord b2)
{
  return a1 % kClasses == b1 % kClasses && a2 == b2 ? 0 : 1;
}
int UnorderedPair(RKMWord a1, RKMWord a2, RKMWord b1, RKMWord b2)
{
  return (a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1) ? 0 : 1;
}

template <class T, int N = 1, class V = RKMWord> struct Generic : htmodel::Dense<T, RKMWord, V, N>
{
  bool modulo = false;
  Keys Fresh(unsigned r) const { return N == 2 ? Keys{kBase + r / 4, r % 4} : Keys{kBase + r, 0}; }
  Keys Variant(Keys k) const { return modulo ? Keys{k.k1 + kClasses, k.k2} : k; }
  std::uint64_t Canon(Keys k) const { return ((modulo ? k.k1 % kClasses : k.k1) << 2) | k.k2; }
};
using Set = Generic<RKMHTable_D, 1, void>;
using Map = Generic<RKMHTable_K_D>;
using Map2 = Generic<RKMHTable_KK_D, 2>;

// Large enough for the tables to pass through 31, 67, 137, ... up to 4481 buckets.
template <class A> void RunOn(decltype(A::t) table, bool modulo, unsigned seed, unsigned range, int requested = 0)
{
  A a{{std::move(table)}, modulo};
  EXPECT_GE(htmodel::Run(a, seed, 60000, range, requested), 4481);
}

// Typed int keys spread over the whole range with INT_MIN and INT_MAX among them, so that pair sums wrap.
template <class K> K MakeKey(unsigned r)
{
  if constexpr (std::is_pointer<K>::value)
    return reinterpret_cast<K>(kBase + 8 * RKMWord(r));
  else
    return r == 0 ? INT_MIN : r == 1 ? INT_MAX : static_cast<int>(r * 2654435761u);
}
template <class K> std::uint64_t Compact(RKMWord w) // injective on the keys above, to make the number of a pair
{
  return static_cast<std::uint32_t>(std::is_pointer<K>::value ? (w - kBase) / 8 : w);
}
template <class T, class K, class V, int N = 1> struct Typed : htmodel::Dense<T, K, V, N>
{
  Keys Fresh(unsigned r) const
  {
    return N == 1 ? Keys{ToW(MakeKey<K>(r)), 0} : Keys{ToW(MakeKey<K>(r / 4)), ToW(MakeKey<K>(r % 4))};
  }
  Keys Variant(Keys k) const { return k; }
  std::uint64_t Canon(Keys k) const { return N == 1 ? k.k1 : Compact<K>(k.k1) << 32 | Compact<K>(k.k2); }
};
template <class A> class RKMTypedTables : public ::testing::Test
{
};
using Adapters =
    ::testing::Types<Typed<RKMSetOfInt, int, void>, Typed<RKMSetOfPtr, void *, void>, Typed<RKMMapOfIntToInt, int, int>,
                     Typed<RKMHTableOfIntToInt, int, int>, Typed<RKMMapOfIntToPtr, int, void *>,
                     Typed<RKMHTableOfIntToPtr, int, void *>, Typed<RKMMapOfPtrToInt, void *, int>,
                     Typed<RKMHTableOfPtrToInt, void *, int>, Typed<RKMMapOfPtrToPtr, void *, void *>,
                     Typed<RKMHTableOfPtrToPtr, void *, void *>, Typed<RKMMapOfIntIntToInt, int, int, 2>,
                     Typed<RKMMapOfIntIntToPtr, int, void *, 2>, Typed<RKMMapOfPtrPtrToInt, void *, int, 2>,
                     Typed<RKMMapOfPtrPtrToPtr, void *, void *, 2>>;
TYPED_TEST_SUITE(RKMTypedTables, Adapters);

constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();

// Caller-owned triples: slot i holds value v = i % kValues, as (v % 17 - 8, v / 17 % 19 - 9, v / 323). The
// second copy (i >= kValues) holds the same value at another address, with -0 wherever the first holds +0.
constexpr unsigned kValues = 3000;
template <class T> const T *Slot(RKMWord i)
{
  static const std::vector<T> pool = []
  {
    std::vector<T> p(3 * 2 * kValues);
    for (unsigned s = 0; s < 2 * kValues; ++s)
    {
      const int v = static_cast<int>(s % kValues);
      const T c[3] = {T(v % 17 - 8), T(v / 17 % 19 - 9), T(v / 323)};
      for (int j = 0; j < 3; ++j)
        p[3 * s + j] = s >= kValues && c[j] == 0 ? -T(0) : c[j];
    }
    return p;
  }();
  return pool.data() + 3 * i;
}
template <class T> bool IsSlot(const T *p) { return p >= Slot<T>(0) && p < Slot<T>(2 * kValues); }
template <class T> unsigned ValueOf(const T *xyz)
{
  return static_cast<unsigned>(xyz[0] + 8) +
         17 * (static_cast<unsigned>(xyz[1] + 9) + 19 * static_cast<unsigned>(xyz[2]));
}

// 40 small ints, then the extremes: r < 47.
int PairValue(RKMWord r)
{
  static const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
  return r < 40 ? static_cast<int>(r) - 20 : extremes[r - 40];
}
std::uint64_t PairCanon(int a, int b) { return std::uint64_t(std::uint32_t(a)) << 32 | std::uint32_t(b); }

// Elements are the triples of Slot<float>, compared by value, so an equal element can sit at another
// address. The table doubles its buckets plus one when an insertion finds it as full as its bucket count;
// its walk goes bucket by bucket, rank by rank, as Retrieve gives them.
unsigned Value(const void *p) { return ValueOf(static_cast<const float *>(p)); }
unsigned PointeeHash(const void *p) { return Value(p) % 7; }
int PointeeCompare(const void *a, const void *b) { return Value(a) == Value(b) ? 0 : 1; }
struct PointerSet : htmodel::Plain
{
  static constexpr bool kHasData = false, kOrdered = false;
  static constexpr int kWalkEvery = 50;
  RKMHashTable t{PointeeHash, PointeeCompare};
  static void *P(Keys k) { return reinterpret_cast<void *>(k.k1); }
  Keys Fresh(unsigned r) const { return {ToW(Slot<float>(r)), 0}; }
  Keys Variant(Keys k) const
  {
    return Fresh((static_cast<unsigned>(static_cast<const float *>(P(k)) - Slot<float>(0)) / 3 + kValues) %
                 (2 * kValues));
  }
  std::uint64_t Canon(Keys k) const { return Value(P(k)); }
  HRESULT Insert(Keys k, RKMWord)
  {
    const int n = t.Size(), b = t.GetBucketCount();
    const HRESULT hr = t.Insert(P(k));
    EXPECT_EQ(t.GetBucketCount(), hr == S_OK && n >= b ? 2 * b + 1 : b);
    return hr;
  }
  HRESULT Remove(Keys k, RKMWord &removed) { return (removed = ToW(t.Remove(P(k)))) ? S_OK : S_FALSE; }
  bool Lookup(Keys k, Keys &, RKMWord &data) const { return (data = ToW(t.Locate(P(k)))) != 0; }
  std::vector<Walked> Walk() const
  {
    std::vector<Walked> walked, retrieved;
    RKMHashCodeIter it(t);
    while (void *p = it++)
      walked.push_back({{ToW(p), 0}, ToW(p)});
    for (int b = 0; b < t.GetBucketCount(); ++b)
      for (int r = 0; void *p = t.Retrieve(b, r); ++r)
        retrieved.push_back({{ToW(p), 0}, ToW(p)});
    EXPECT_TRUE(walked.size() == retrieved.size() &&
                std::equal(walked.begin(), walked.end(), retrieved.begin(),
                           [](const Walked &x, const Walked &y) { return x.data == y.data; }));
    return walked;
  }
};

// Pairs of PairValue; unordered tables take a pair and its reverse as one key, kept as first given.
struct IntPairs : htmodel::Plain
{
  static constexpr bool kHasData = false, kExactKeys = false, kOrdered = false;
  static constexpr int kWalkEvery = 20;
  RKMHTableOfIntInt t;
  static int A(Keys k) { return static_cast<int>(k.k1); }
  static int B(Keys k) { return static_cast<int>(k.k2); }
  Keys Fresh(unsigned r) const { return {ToW(PairValue(r / 47)), ToW(PairValue(r % 47))}; }
  Keys Variant(Keys k) const { return t.IsOrdered() ? k : Keys{k.k2, k.k1}; }
  std::uint64_t Canon(Keys k) const
  {
    return t.IsOrdered() ? PairCanon(A(k), B(k)) : PairCanon(std::min(A(k), B(k)), std::max(A(k), B(k)));
  }
  HRESULT Insert(Keys k, RKMWord) { return t.Insert(A(k), B(k)) ? S_OK : S_FALSE; }
  HRESULT Remove(Keys k, RKMWord &) { return t.Remove(A(k), B(k)) ? S_OK : S_FALSE; }
  bool Lookup(Keys k, Keys &, RKMWord &data) const { return data = Canon(k), t.Locate(A(k), B(k)); }
  // The indices, which the iterator must give in their order, from the beginning again too.
  std::vector<Walked> Walk() const
  {
    RKMRawCollint firsts, seconds;
    t.GetIndices(firsts, seconds);
    EXPECT_EQ(firsts.Size(), seconds.Size());
    std::vector<Walked> w;
    RKMHTableOfIntIntIterator it(t);
    int x = 0, y = 0;
    for (int i = 1; i <= firsts.Size(); ++i)
    {
      const Keys k{ToW(firsts[i]), ToW(seconds[i])};
      w.push_back({k, Canon(k)});
      EXPECT_TRUE((i == 1 ? it.GetCurrent(x, y) : it.GetNext(x, y)) && x == firsts[i] && y == seconds[i]) << i;
    }
    EXPECT_FALSE(firsts.Size() ? it.GetNext(x, y) : it.GetCurrent(x, y));
    it.Beginning();
    EXPECT_EQ(it.GetCurrent(x, y), firsts.Size() > 0);
    EXPECT_TRUE(!firsts.Size() ||
                (x == firsts[1] && y == seconds[1] && t.First(x, y) && x == firsts[1] && y == seconds[1]));
    return w;
  }
};

// Keys (i, j), i a PairValue and j in 12 columns; walked column by column, each in the order of i.
struct Columns : htmodel::Plain
{
  static constexpr bool kOrdered = false;
  RKMMapOfIntIntToFloat t;
  static int I(Keys k) { return static_cast<int>(k.k1); }
  static int J(Keys k) { return static_cast<int>(k.k2) - 6; }
  Keys Fresh(unsigned r) const { return {ToW(PairValue(r / 12)), r % 12}; }
  std::uint64_t Canon(Keys k) const { return PairCanon(J(k), I(k)); }
  HRESULT Insert(Keys k, RKMWord d) { return t.Insert(I(k), J(k), static_cast<float>(d)); }
  HRESULT InsertOrUpdate(Keys k, RKMWord d) { return t.InsertOrUpdate(I(k), J(k), static_cast<float>(d)); }
  HRESULT Remove(Keys k, RKMWord &) { return t.Remove(I(k), J(k)); }
  bool Lookup(Keys k, Keys &, RKMWord &data) const
  {
    float v = -1; // left alone when absent
    return t.Locate(I(k), J(k), v) ? (data = static_cast<RKMWord>(v), true) : v != -1;
  }
  std::vector<Walked> Walk() const
  {
    std::vector<Walked> w;
    for (int j = -6; j < 6; ++j)
      if (const RKMMapOfIntToFloat *column = t.GetColumn(j))
      {
        EXPECT_FALSE(RKMMapOfIntToFloat::Iterator(*column).End()) << "a column exists only while it holds pairs";
        for (RKMMapOfIntToFloat::Iterator it(*column); !it.End(); ++it)
        {
          EXPECT_TRUE(w.empty() || J(w.back().keys) < j || I(w.back().keys) < it.GetKey()) << "in key order";
          w.push_back({{ToW(it.GetKey()), RKMWord(j + 6)}, static_cast<RKMWord>(it.GetData())});
        }
      }
    return w;
  }
};

// Keys are slots; equal values at the two slots of a value are the same key. Maps that keep the caller's
// triple must report the address first inserted; pool maps report their own copy.
template <class M, class T, class V, bool kPool> struct Interning : htmodel::Plain
{
  static constexpr bool kExactKeys = !kPool;
  M t;
  static V Val(RKMWord w) { return htmodel::FromW<V>(w); }
  Keys Fresh(unsigned r) const { return {r, 0}; }
  Keys Variant(Keys k) const { return {(k.k1 + kValues) % (2 * kValues), 0}; }
  std::uint64_t Canon(Keys k) const { return k.k1 % kValues; }
  HRESULT Insert(Keys k, RKMWord d) { return t.Insert(Slot<T>(k.k1), Val(d)); }
  HRESULT InsertOrUpdate(Keys k, RKMWord d) { return t.InsertOrUpdate(Slot<T>(k.k1), Val(d)); }
  HRESULT Remove(Keys k, RKMWord &) { return t.Remove(Slot<T>(k.k1)); }
  bool Lookup(Keys k, Keys &, RKMWord &data) const
  {
    V v{};
    return t.Locate(Slot<T>(k.k1), v) && (data = htmodel::ToW(v), true);
  }
  std::vector<Walked> Walk() const
  {
    std::vector<Walked> w;
    for (typename M::Iterator it(t); !it.End(); ++it)
    {
      const T *p = it.GetTriple();
      EXPECT_NE(IsSlot(p), kPool) << "whose triple is stored";
      w.push_back({{kPool ? ValueOf(p) : static_cast<RKMWord>(p - Slot<T>(0)) / 3, 0}, htmodel::ToW(it.GetData())});
    }
    return w;
  }
};

template <class A> class RKMInterningMaps : public ::testing::Test
{
};
using InterningAdapters = ::testing::Types<
    Interning<RKMMapOf3DoublesToInt, double, int, false>, Interning<RKMMapOf3FloatsToInt, float, int, false>,
    Interning<RKMMapOfFloatsToInt, float, int, true>, Interning<RKMMapOfFloatsToPtr, float, void *, true>>;
TYPED_TEST_SUITE(RKMInterningMaps, InterningAdapters);

// Keys of three floats, each of six values with -0 and NaN among them: digit d of r in base 6 picks
// kCoords[d]. Digit 5 is -0, the same key as digit 0.
const float kCoords[] = {0.0f, 1.0f, 2.5f, -7.0f, kNaNF, -0.0f};
RKMWord MapDigits(RKMWord r, bool swapZeros)
{
  RKMWord out = 0;
  for (RKMWord m = 1; m < 216; m *= 6, r /= 6)
    out += m * (r % 6 == 5 ? 0 : r % 6 == 0 && swapZeros ? 5 : r % 6);
  return out;
}
struct NFloats : htmodel::Plain
{
  static constexpr bool kWalk = false;
  RKMMapOfNFloatsToInt t{3};
  struct Key
  {
    float f[3];
  };
  static Key At(Keys k) { return {{kCoords[k.k1 % 6], kCoords[k.k1 / 6 % 6], kCoords[k.k1 / 36]}}; }
  Keys Fresh(unsigned r) const { return {r, 0}; }
  Keys Variant(Keys k) const { return {MapDigits(k.k1, true), 0}; }
  std::uint64_t Canon(Keys k) const { return MapDigits(k.k1, false); }
  HRESULT Insert(Keys k, RKMWord d) { return t.Insert(At(k).f, int(d)); }
  HRESULT InsertOrUpdate(Keys k, RKMWord d) { return t.InsertOrUpdate(At(k).f, int(d)); }
  HRESULT Remove(Keys k, RKMWord &) { return t.Remove(At(k).f); }
  bool Lookup(Keys k, Keys &, RKMWord &data) const
  {
    int v = 0;
    return t.Locate(At(k).f, v) && (data = RKMWord(v), true);
  }
  std::vector<Walked> Walk() const { return {}; }
};
} // namespace

// Plain; with a crowded hash; through the comparison object's own hash and its equal keys of other words;
// both together; from a requested size. Then failed: both requests lie beyond the largest capacity, the
// second reaches it exactly.
TEST(RKMHTableGeneric, SetsFollowModelThroughGrowthAndDraining)
{
  RunOn<Set>(RKMHTable_D(), false, 11, 6000);
  RunOn<Set>(RKMHTable_D(0, nullptr, CrowdedHash), false, 12, 6000);
  RunOn<Set>(RKMHTable_D(0, &kModulo), true, 13, 10000);
  RunOn<Set>(RKMHTable_D(100), false, 14, 6000, 100);
}

TEST(RKMHTableGeneric, MapsFollowModelThroughGrowthAndDrainingAndFailCleanly)
{
  RunOn<Map>(RKMHTable_K_D(), false, 21, 6000);
  RunOn<Map>(RKMHTable_K_D(0, &kModulo, CrowdedHash), true, 22, 10000);
  RunOn<Map>(RKMHTable_K_D(0, nullptr, CrowdedHash), false, 23, 6000);
  RunOn<Map2>(RKMHTable_KK_D(), false, 31, 6000);
  RunOn<Map2>(RKMHTable_KK_D(40, CrowdedHash2, ModuloCompare4), true, 32, 40000, 40);
  for (int request : {INT_MAX, 1 << 30})
  {
    Set d{{RKMHTable_D(request)}};
    Map k{{RKMHTable_K_D(request)}};
    Map2 kk{{RKMHTable_KK_D(request)}};
    htmodel::CheckFailed(d), htmodel::CheckFailed(k), htmodel::CheckFailed(kk);
    EXPECT_EQ(RKMHTable_D(request).FindOne(5), nullptr);
  }
}

// Up to 31 entries the table lives in the object; the 32nd moves it to the heap. Emptying keeps the
// buckets; nothing of the old entries must remain reachable.
TEST(RKMHTableGeneric, CapacityFollowsRequestEmptyingKeepsItAndHandlesUpdate)
{
  for (int request : {INT_MIN, -7, 0, 1, 31, 32, 37, 38, 100, 1000, 4096})
    EXPECT_TRUE(RKMHTable_D(request).Capacity() == ExpectedCapacity(request) &&
                RKMHTable_K_D(request).Capacity() == ExpectedCapacity(request) &&
                RKMHTable_KK_D(request).Capacity() == ExpectedCapacity(request))
        << request;
  RKMHTable_K_D t;
  for (RKMWord i = 0; i < 31; ++i)
    ASSERT_EQ(t.Insert(kBase + i, i), S_OK);
  EXPECT_EQ(t.SizeOf(), sizeof(RKMHTable_K_D));
  ASSERT_EQ(t.Insert(kBase + 31, 31), S_OK);
  EXPECT_GT(t.SizeOf(), sizeof(RKMHTable_K_D));
  t.RemoveAll();
  EXPECT_TRUE(t.Size() == 0 && t.Capacity() == 67 && t.Find(kBase + 4) == nullptr && RKMHTable_K_D::Iterator(t).End());
  EXPECT_TRUE(t.Insert(kBase + 8, 1) == S_OK && RKMHTable_K_D::Iterator(t).GetKey() == kBase + 8);
  // Data updated through handles; FindOne wants an element whose own hash is the given one, not merely one in
  // the same bucket.
  RKMWord *h = nullptr, data = 0;
  ASSERT_EQ(t.Insert(8, 1, h), S_OK);
  RKMHTable_K_D::Update(h, 9);
  EXPECT_TRUE(t.Locate(8, data) && data == 9);
  RKMHTable_KK_D kk;
  ASSERT_EQ(kk.Insert(1, 2, 3, h), S_OK);
  RKMHTable_KK_D::Update(h, 4);
  EXPECT_EQ(kk.InsertOrUpdate(1, 2, 4), S_FALSE);
  RKMHTable_D d(0, nullptr, CrowdedHash);
  ASSERT_TRUE(d.Insert(3) == S_OK && d.Insert(3 + 97) == S_OK && d.FindOne(3) != nullptr);
  EXPECT_TRUE(CrowdedHash(RKMHTable_D::GetData(d.FindOne(3))) == 3u && d.FindOne(3 + 31) == nullptr);
}

TYPED_TEST(RKMTypedTables, FollowModelThroughGrowthAndDrainingAndFailCleanly)
{
  TypeParam a;
  EXPECT_GE(htmodel::Run(a, 101, 30000, 4000), 1117);
  TypeParam failed{{decltype(a.t)(TypeParam::kKeys == 2 ? 1 << 30 : INT_MAX)}};
  htmodel::CheckFailed(failed);
}

// Absent keys leave outputs alone; keys differing only above bit 32 are different keys; caller comparisons
// decide equality, and the default pair hash is symmetric, so an unordered comparison works with it. The pair
// hash is the sum modulo 2^32, without overflow; pairs summing alike come up in the run above.
TEST(RKMTypedTablesEdges, AbsentKeysLeaveOutputsAloneCallerComparisonsCountAndPairSumsWrap)
{
  EXPECT_TRUE(RKMMapOfIntIntToInt::HashKey(INT_MAX, INT_MAX) == 0xFFFFFFFEu &&
              RKMMapOfIntIntToInt::HashKey(INT_MIN, INT_MIN) == 0u);
  EXPECT_TRUE(RKMMapOfIntIntToPtr::HashKey(INT_MAX, 1) == 0x80000000u &&
              RKMMapOfIntIntToInt::Compare(INT_MAX, INT_MIN, INT_MAX, INT_MIN) == 0 &&
              RKMMapOfIntIntToInt::Compare(INT_MAX, INT_MIN, INT_MIN, INT_MAX) != 0);
  RKMMapOfPtrToPtr p;
  int x = 0, y = 0, a = 7, b = 7, c = 8, d = 0;
  void *low = reinterpret_cast<void *>(static_cast<RKMWord>(0x100000000ull)),
       *high = reinterpret_cast<void *>(static_cast<RKMWord>(0x200000000ull));
  void *v = &p;
  EXPECT_TRUE(p.Insert(low, &x) == S_OK && p.Insert(high, &y) == S_OK);
  EXPECT_TRUE(!p.Locate(&x, v) && p.Remove(&x, v) == S_FALSE && v == &p);
  EXPECT_TRUE(p.Remove(low, v) == S_OK && v == &x && p.Locate(high, v) && v == &y);
  void *e = reinterpret_cast<void *>(kBase), *same = reinterpret_cast<void *>(kBase + kClasses);
  RKMSetOfPtr s(0, &kModulo);
  EXPECT_TRUE(s.Insert(e) == S_OK && s.Insert(same) == S_FALSE);
  EXPECT_EQ(s.Find(same), e) << "the first equal element stays stored";
  EXPECT_TRUE(s.Insert(&c) == S_OK && s.Remove(same) == S_OK && s.Find(e) == nullptr);
  RKMMapOfPtrPtrToInt m(0, UnorderedPair);
  EXPECT_TRUE(m.Insert(&a, &b, 1) == S_OK && m.Insert(&b, &a, 1) == S_FALSE && m.Insert(&b, &a, 2) == E_FAIL);
  EXPECT_TRUE(m.InsertOrUpdate(&b, &a, 3) == S_OK && m.Locate(&a, &b, d) && d == 3 && m.Remove(&b, &a) == S_OK);
}

TEST(RKMHashTable, FollowsModelGrowsAndWalksEveryElementOnce)
{
  EXPECT_TRUE(RKMHashTable(nullptr, nullptr, -5).GetBucketCount() == 16 &&
              RKMHashTable(nullptr, nullptr, 100).GetBucketCount() == 100);
  int x = 0;
  RKMHashTable byAddress(nullptr, nullptr);
  EXPECT_TRUE(byAddress.Insert(nullptr) == E_INVALIDARG && byAddress.Insert(&x) == S_OK && byAddress.Locate(&x) == &x);
  EXPECT_TRUE(!byAddress.Retrieve(-1, 0) && !byAddress.Retrieve(0, -1) && !byAddress.Retrieve(16, 0));

  PointerSet a;
  htmodel::Run(a, 401, 12000, 2 * kValues);
  a.t.RemoveAll();
  EXPECT_TRUE(a.t.Size() == 0 && a.Walk().empty());
}

// (The runs copy and assign the table and go on with the result: contents are checked there.)
TEST(RKMHTableOfIntInt, FollowsModelIteratesConsistentlyAndCopiesDeeply)
{
  RKMHTableOfIntInt unordered(0, 0);
  EXPECT_TRUE(unordered.Insert(5, 3) && !unordered.Insert(3, 5) && unordered.Locate(3, 5));
  RKMRawCollint firsts, seconds;
  unordered.GetIndices(firsts, seconds);
  EXPECT_TRUE(firsts.Size() == 1 && firsts[1] == 5 && seconds[1] == 3) << "the pair is kept as first given";
  EXPECT_TRUE(unordered.Remove(3, 5) && !unordered.Remove(5, 3));
  int a = 1, b = 2;
  EXPECT_TRUE(!unordered.First(a, b) && a == 1);
  for (unsigned char ordered : {1, 0})
  {
    IntPairs a;
    a.t = RKMHTableOfIntInt(0, ordered);
    htmodel::Run(a, 500u + ordered, 8000, 47 * 47);
    htmodel::CheckCopies(a.t, RKMHTableOfIntInt(0, !ordered),
                         [&](const RKMHTableOfIntInt &c)
                         { EXPECT_TRUE(c.IsOrdered() == ordered && c.Size() == a.t.Size()); });
  }
}

TEST(RKMMapOfIntIntToFloat, FollowsModelWithColumnsCreatedAndFreedAndColumnsUpdate)
{
  Columns a;
  htmodel::Run(a, 601, 10000, 47 * 12);
  RKMMapOfIntToFloat column; // its other operations are those of the columns
  float v = 0;
  EXPECT_TRUE(column.Update(6, 1.0f) == S_FALSE && column.Insert(6, 0.0f) == S_OK && column.Update(6, 7.0f) == S_OK);
  EXPECT_TRUE(column.Locate(6, v) && v == 7.0f && column.Size() == 1);
  RKMMapOfIntIntToFloat assigned;
  assigned.Insert(1, 100, 1.0f);
  htmodel::CheckCopies(a.t, assigned,
                       [&](const RKMMapOfIntIntToFloat &c)
                       {
                         ASSERT_TRUE(c.IsValid() && c.Size() == a.t.Size() && !c.GetColumn(100));
                         for (int j = -6; j < 6; ++j)
                           EXPECT_TRUE(!a.t.GetColumn(j) || c.GetColumn(j) != a.t.GetColumn(j))
                               << "columns are copied, not shared";
                       });
}

TEST(RKMComparePoints, LexicographicOrderNullElementsNaNAndSignedZeros)
{
  const double a[3] = {1, 2, 3}, b[3] = {1, 2, 4}, c[3] = {2, 0, 0}, d[3] = {1, 9, 9};
  const RKMCompareDoublePoints &cd = RKMCompareDoublePoints::Shared();
  const RKMCompareFloatPoints &cf = RKMCompareFloatPoints::Shared();
  EXPECT_TRUE(cd.Compare(a, b) == -1 && cd.Compare(b, a) == 1 && cd.Compare(a, a) == 0 && cd.Compare(nullptr, a) == 0 &&
              cd.Compare(a, nullptr) == 0);
  EXPECT_EQ(RKMCompareDoublePoints::CompareLexicographic(c, d), 1) << "x decides before y and z";
  const float fa[3] = {1, 2, 3}, fb[3] = {1, 2, 4}, nan[3] = {kNaNF, 0, 0}, x[3] = {24, 0, 0};
  EXPECT_TRUE(cf.Compare(fa, fb) == -1 && cf.Compare(nullptr, fb) == 0);
  EXPECT_NE(cf.Compare(nan, x), 0) << "NaN is not equal to a number";
  // Else (NaN, 0, 0), in the bucket of (24, 0, 0) among 31, would take its place in a set.
  RKMSetOf3Floats s;
  ASSERT_EQ(RKMCompareFloatPoints::HashThreeFloats(nan) % 31, RKMCompareFloatPoints::HashThreeFloats(x) % 31);
  EXPECT_TRUE(s.Insert(nan) == S_OK && s.Insert(x) == S_OK);

  // Every mix of signed zeros is one point, and must hash as one.
  const double zd[3] = {0, 0, 0};
  const float zf[3] = {0, 0, 0};
  for (int signs = 1; signs < 8; ++signs)
  {
    const double sd[3] = {signs & 1 ? -0.0 : 0.0, signs & 2 ? -0.0 : 0.0, signs & 4 ? -0.0 : 0.0};
    const float sf[3] = {float(sd[0]), float(sd[1]), float(sd[2])};
    EXPECT_TRUE(cd.Compare(sd, zd) == 0 && cf.Compare(sf, zf) == 0) << signs;
    EXPECT_EQ(cd.Hash(sd), RKMCompareDoublePoints::HashThreeDoubles(zd)) << signs;
    EXPECT_EQ(RKMCompareFloatPoints::HashThreeFloats(sf), RKMCompareFloatPoints::HashThreeFloats(zf)) << signs;
    EXPECT_EQ(RKMHashFloatPoint::Hash(sf), RKMCompareFloatPoints::HashThreeFloats(zf)) << signs;
  }
  // Doubles hash as their float roundings, so values beyond the float range hash as the infinities.
  const double big[3] = {1e300, -1e300, 0.1};
  const float rounded[3] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.1f};
  EXPECT_EQ(RKMCompareDoublePoints::HashThreeDoubles(big), RKMCompareFloatPoints::HashThreeFloats(rounded));
}

TEST(RKMSetOfFloatPoints, OwnCopiesStayPutUntilRemovedFreedSlotsComeFirstAndCopiesAreDeep)
{
  RKMSetOfFloatPoints s;
  float buffer[3] = {1, 2, 3};
  const float *stored = nullptr, *again = nullptr;
  ASSERT_EQ(s.Insert(buffer, &stored), S_OK);
  ASSERT_TRUE(stored && stored != buffer);
  buffer[0] = 9;
  EXPECT_EQ(stored[0], 1.0f) << "the set keeps its own copy";
  EXPECT_TRUE(s.Insert(1, 2, 3, &again) == S_FALSE && again == stored);
  EXPECT_TRUE(s.Insert(0.0f, -0.0f, 0.0f) == S_OK && s.Insert(-0.0f, 0.0f, -0.0f) == S_FALSE);
  EXPECT_TRUE(s.Insert(nullptr, &again) == E_INVALIDARG && again == nullptr);
  s.RemoveAll();

  // Thousands of triples cross several pool blocks and table growths without moving.
  std::map<const float *, unsigned> live;
  for (unsigned v = 0; v < kValues; ++v)
  {
    ASSERT_EQ(s.Insert(Slot<float>(v), &stored), S_OK);
    ASSERT_TRUE(live.emplace(stored, v).second) << "two triples share an address";
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round)
  {
    const auto victim = std::next(live.begin(), static_cast<long>(rng() % live.size()));
    const auto [freed, v] = *victim;
    ASSERT_EQ(s.Remove(Slot<float>(v + kValues)), S_OK);
    live.erase(victim);
    ASSERT_TRUE(round % 2 || (s.Insert(Slot<float>(v), &stored) == S_OK && live.emplace(stored, v).second));
    EXPECT_TRUE(round % 2 || stored == freed) << "the slot just freed is reused first";
  }
  ASSERT_EQ(s.Size(), static_cast<int>(live.size()));
  for (const auto &e : live)
    ASSERT_TRUE(ValueOf(e.first) == e.second && s.Find(Slot<float>(e.second)) == e.first) << e.second;

  std::vector<unsigned> order;
  for (RKMSetOfFloatPoints::Iterator it(s); !it.End(); ++it)
    order.push_back(ValueOf(*it));
  RKMSetOfFloatPoints assigned;
  assigned.Insert(100, 100, 100);
  htmodel::CheckCopies(s, assigned,
                       [&](const RKMSetOfFloatPoints &c)
                       {
                         ASSERT_TRUE(c.IsValid());
                         std::vector<unsigned> walked;
                         for (RKMSetOfFloatPoints::Iterator it(c); !it.End(); ++it)
                           walked.push_back(live.emplace(it.GetFloats(), 0).second ? ValueOf(*it) : kValues);
                         EXPECT_EQ(walked, order) << "a copy keeps the entry order, in triples of its own";
                       });
  RKMSetOfFloatPoints failed(INT_MAX);
  EXPECT_TRUE(!failed.IsValid() && failed.Insert(1, 2, 3, &again) == E_OUTOFMEMORY && again == nullptr);
}

// Through growth and draining and copies, with -0 and +0 one key; pool maps copy their triples, so no
// address is seen twice among a map and its copies; null is refused.
TYPED_TEST(RKMInterningMaps, FollowModelAndRefuseNull)
{
  TypeParam a;
  htmodel::Run(a, 201, 30000, 2 * kValues);
  using M = decltype(a.t);
  std::map<const void *, int> seen;
  for (typename M::Iterator it(a.t); !it.End(); ++it)
    seen[it.GetTriple()];
  htmodel::CheckCopies(a.t, M(),
                       [&](const M &c)
                       {
                         for (typename M::Iterator it(c); !it.End(); ++it)
                           EXPECT_EQ(seen.emplace(it.GetTriple(), 0).second, !TypeParam::kExactKeys);
                       });
  auto v = TypeParam::Val(0);
  EXPECT_TRUE(a.t.Insert(nullptr, v) == E_INVALIDARG && a.t.InsertOrUpdate(nullptr, v) == E_INVALIDARG);
  EXPECT_TRUE(!a.t.Locate(nullptr, v) && a.t.Remove(nullptr) == S_FALSE);
}

TEST(RKMMapOfNFloatsToInt, KeysAreComparedOnAllFloatsFollowModelAndCopyDeeply)
{
  EXPECT_TRUE(RKMMapOfNFloatsToInt(0).GetN() == 1 && RKMMapOfNFloatsToInt(-3).GetN() == 1);
  // Beyond 16 floats the lookup builds its probe on the heap; the last float must still count.
  RKMMapOfNFloatsToInt m(20);
  std::vector<float> key(20, 0.0f);
  ASSERT_EQ(m.Insert(key.data(), 1), S_OK);
  key.back() = 1;
  ASSERT_EQ(m.Insert(key.data(), 2), S_OK);
  key.back() = 0;
  key.front() = -0.0f;
  EXPECT_EQ(m.Insert(key.data(), 3), E_FAIL) << "-0 and +0 are one key";
  EXPECT_EQ(m.Insert(key.data(), 1), S_FALSE);
  key.front() = kNaNF;
  ASSERT_EQ(m.Insert(key.data(), 4), S_OK);
  int v = 0;
  EXPECT_TRUE(m.Locate(key.data(), v) && v == 4) << "a NaN key is found again";
  key.front() = std::nanf("7");
  EXPECT_FALSE(m.Locate(key.data(), v)) << "another NaN pattern is another key";
  EXPECT_EQ(m.Insert(nullptr, 1), E_INVALIDARG);
  EXPECT_FALSE(m.Locate(nullptr, v));
  EXPECT_EQ(m.Remove(nullptr), S_FALSE);
  // Through growth and draining, with -0 and NaN in the keys; copies and assignment, across key lengths too.
  NFloats a;
  htmodel::Run(a, 301, 20000, 216);
  RKMMapOfNFloatsToInt wider(7);
  wider.Insert(std::vector<float>(7, 1.0f).data(), 9);
  int w = v = -1;
  htmodel::CheckCopies(
      a.t, wider,
      [&](const RKMMapOfNFloatsToInt &c)
      {
        EXPECT_TRUE(c.GetN() == 3 && c.Size() == a.t.Size());
        for (RKMWord r = 0; r < 216; ++r)
          EXPECT_TRUE(c.Locate(NFloats::At({r, 0}).f, v) == a.t.Locate(NFloats::At({r, 0}).f, w) && v == w) << r;
      });
  a.t.RemoveAll();
  EXPECT_EQ(a.t.Size(), 0);
}
