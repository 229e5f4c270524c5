#include "RKMPolyCompactFieldReader.h"
#include "RKMPolyCompactFieldWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using Writer = RKMPolyCompactFieldWriter;
using Reader = RKMPolyCompactFieldReader;
using Bytes = std::vector<unsigned char>;
using Rng = std::mt19937;

constexpr std::uint32_t kSentinel = 0xDEADBEEFu;

template <class To, class From> To Cast(From x)
{
  static_assert(sizeof(To) == sizeof(From), "bit copy");
  To to;
  std::memcpy(&to, &x, sizeof to);
  return to;
}
float F(std::uint32_t b) { return Cast<float>(b); }
std::uint32_t B(float f) { return Cast<std::uint32_t>(f); }

HRESULT EightOnes(Writer &w)
{
  HRESULT hr = S_OK;
  for (int k = 0; k < 8 && hr == S_OK; ++k)
    hr = w.WriteBit(1);
  return hr;
}
HRESULT ZeroIndexBetweenOnes(Writer &w)
{
  return w.WriteBit(1) != S_OK || w.WriteIndex(0, 1) != S_OK ? E_FAIL : w.WriteBit(1);
}

Bytes Stream(const Writer &w)
{
  unsigned char *buffer = nullptr;
  unsigned int size = 0;
  EXPECT_EQ(S_OK, w.GetCompactBuffer(buffer, size));
  Bytes out(buffer, buffer + size);
  delete[] buffer;
  return out;
}

const float kOnes[] = {1, 1, 1}, kSpread[] = {0, 0.25f, 1}, kInf[] = {0, INFINITY}, kWide[] = {0, 1e10f};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Row
{
  HRESULT hr;
  HRESULT (*write)(Writer &);
  Bytes bytes;
};

TEST(RKMPolyCompactField, GoldenBytes)
{
  const Row table[] = {
      {S_OK, [](Writer &w) { return w.WriteFloats(nullptr, 0); }, {0x00}},
      {S_OK, EightOnes, {0xFF, 0x00}},
      {S_OK, [](Writer &w) { return w.WriteUInt(16909060); }, {0x01, 0x02, 0x03, 0x04, 0x00}},
      {S_OK, [](Writer &w) { return w.WriteIndex(5, 8); }, {0x50}},
      {S_OK, ZeroIndexBetweenOnes, {0xA0}},
      {S_OK, [](Writer &w) { return w.WriteIndex(15, 8); }, {0xF0}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteIndex(16, 8); }, {0x00}},
      {S_OK, [](Writer &w) { return w.WriteIndex(1, 0); }, {0x80}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteIndex(2, 0); }, {0x00}},
      {S_OK, [](Writer &w) { return w.WriteIndex(0xFFFFFFFFu, 0x80000000u); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
      {S_OK, [](Writer &w) { return w.WriteFloat(3.7f, 3.7f); }, {0xF8}},
      {S_OK, [](Writer &w) { return w.WriteFloat(F(0x3F800001u), 1.0f); }, {0xFC}},
      {S_OK, [](Writer &w) { return w.WriteFloat(1.0f, 2.0f); }, {0x07, 0xF0, 0x00, 0x00, 0x00}},
      {S_OK, [](Writer &w) { return w.WriteFloats(kOnes, 3, 0.1f); }, {0x3F, 0x80, 0, 0, 0x3F, 0x80, 0, 0, 0x00}},
      {S_OK, [](Writer &w) { return w.WriteFloats(kSpread, 3, 0.1f); }, {0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0x02, 0xA0}},
      {S_OK, [](Writer &w) { return w.WriteFloats(nullptr, 0, 0.1f); }, {0, 0, 0, 0, 0, 0, 0, 0, 0x00}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteFloats(kOnes, 3, 0.0f); }, {0x00}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteFloats(kOnes, 3, -1.0f); }, {0x00}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteFloats(kOnes, 3, kNaN); }, {0x00}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteFloats(kOnes, 3, INFINITY); }, {0x00}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteFloats(kInf, 2, 1.0f); }, {0x00}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteFloats(kWide, 2, 1.0f); }, {0x00}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteFloats(nullptr, 2, 1.0f); }, {0x00}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteFloats(nullptr, 1); }, {0x00}},
  };
  for (const auto &row : table)
  {
    Writer w;
    EXPECT_EQ(row.hr, row.write(w)) << "row " << &row - table;
    EXPECT_EQ(row.bytes, Stream(w)) << "row " << &row - table;
    EXPECT_EQ(row.bytes.size(), w.Size()) << "row " << &row - table;
  }

  const unsigned char spread[] = {0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0x02, 0xA0};
  Reader r;
  float back[3];
  ASSERT_EQ(S_OK, r.SetFromCompactBuffer(spread, sizeof spread));
  ASSERT_EQ(S_OK, r.ReadFloats(back, 3, 0.1f));
  EXPECT_EQ((std::vector<float>{0.0f, 0.2f, 1.0f}), std::vector<float>(back, back + 3));
}

TEST(RKMPolyCompactField, CopiesAndBadReads)
{
  Writer a;
  ASSERT_EQ(S_OK, a.WriteUInt(1));
  Writer b(a);
  ASSERT_EQ(S_OK, b.WriteBit(1));
  EXPECT_EQ((Bytes{0, 0, 0, 1, 0}), Stream(a));
  a = b;
  ASSERT_EQ(S_OK, b.WriteBit(1));
  EXPECT_EQ((Bytes{0, 0, 0, 1, 0x80}), Stream(a));

  Reader r;
  unsigned char bit = 7;
  EXPECT_EQ(E_INVALIDARG, r.SetFromCompactBuffer(nullptr, 5));
  EXPECT_EQ(E_FAIL, r.ReadBit(bit));
  EXPECT_EQ(0, bit);
  // min 0, max +inf (no writer makes that header), then plenty of code bits; then a bad step.
  const unsigned char corrupt[] = {0, 0, 0, 0, 0x7F, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, zeros[8] = {};
  float out[2] = {F(kSentinel), F(kSentinel)};
  unsigned int x = 7;
  ASSERT_EQ(S_OK, r.SetFromCompactBuffer(corrupt, sizeof corrupt));
  EXPECT_EQ(E_INVALIDARG, r.ReadFloats(nullptr, 2, 1.0f));
  EXPECT_EQ(E_FAIL, r.ReadFloats(out, 2, 1.0f));
  EXPECT_EQ(kSentinel, B(out[0]) & B(out[1]));
  EXPECT_EQ(E_FAIL, r.ReadUInt(x));
  EXPECT_EQ(0u, x);
  ASSERT_EQ(S_OK, r.SetFromCompactBuffer(zeros, 8));
  EXPECT_EQ(E_FAIL, r.ReadFloats(out, 0, -1.0f));
  ASSERT_EQ(S_OK, r.SetFromCompactBuffer(zeros, 8));
  EXPECT_EQ(S_OK, r.ReadFloats(out, 0, 1.0f));
}

constexpr int kBit = 0, kUInt = 1, kIndex = 2, kFloat = 3, kFloats = 4, kDelta = 5, kQuant = 6, kKinds = 7;

struct Op
{
  int kind = kBit;
  std::uint32_t u = 0, n = 0;
  float ref = 0, step = 0;
  std::vector<float> v;
  bool valid = true;
};

unsigned Width(std::uint32_t n)
{
  unsigned w = 1;
  while (w < 32 && (std::uint64_t{1} << w) <= n)
    ++w;
  return w;
}

// Any bit pattern, weighted towards ±inf, NaN payloads, subnormals and ±0.
float AnyFloat(Rng &rng)
{
  const std::uint32_t sign = rng() & 0x80000000u, r = rng() % 6;
  return r > 1 ? F(rng()) : F(sign | (r ? 0 : 0x7F800000u) | (rng() % 2 ? rng() & 0x7FFFFFu : 0u));
}

Op RandomOp(Rng &rng)
{
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Op op;
  op.kind = static_cast<int>(rng() % kKinds);
  op.u = op.kind == kBit ? rng() & 1u : rng();
  if (op.kind == kIndex)
  {
    const unsigned width = 1 + rng() % 32, pick = rng() % 8;
    op.n = pick == 7 ? 0u : (1u << (width - 1)) | (rng() & ((1u << (width - 1)) - 1));
    const std::uint64_t top = std::uint64_t{1} << Width(op.n);
    op.u = pick == 0 ? static_cast<std::uint32_t>(top - 1 - rng() % (top - op.n)) : rng() % std::max(op.n, 1u);
    if (pick == 1 && top <= 0xFFFFFFFFu)
      op.u = static_cast<std::uint32_t>(top + rng() % (0x100000000u - top)), op.valid = false;
  }
  op.n = op.kind == kFloat || op.kind == kDelta ? 1 : op.kind == kFloats || op.kind == kQuant ? rng() % 6 : op.n;
  const float scale = std::ldexp(1.0f, static_cast<int>(rng() % 40) - 20);
  const float base = (unit(rng) - 0.5f) * std::ldexp(scale, static_cast<int>(rng() % 12));
  while (op.kind != kIndex && op.v.size() < op.n)
    op.v.push_back(op.kind == kQuant ? base + unit(rng) * scale : AnyFloat(rng));
  op.ref = rng() % 3 == 0 || op.v.empty() ? AnyFloat(rng) : F(B(op.v[0]) ^ (rng() >> (rng() % 32)));
  op.step = rng() % 8 == 0 ? 2 * scale : scale / static_cast<float>(1 + rng() % 1000000);
  if (op.kind == kQuant && rng() % 10 == 0)
    op.step = rng() % 2 ? -op.step : std::numeric_limits<float>::quiet_NaN(), op.valid = false;
  return op;
}

HRESULT Write(const Op &op, Writer &w)
{
  return op.kind == kBit      ? w.WriteBit(static_cast<unsigned char>(op.u))
         : op.kind == kUInt   ? w.WriteUInt(op.u)
         : op.kind == kIndex  ? w.WriteIndex(op.u, op.n)
         : op.kind == kFloat  ? w.WriteFloat(op.v[0])
         : op.kind == kFloats ? w.WriteFloats(op.v.data(), op.n)
         : op.kind == kDelta  ? w.WriteFloat(op.v[0], op.ref)
                              : w.WriteFloats(op.v.data(), op.n, op.step);
}

// The encodings one bit at a time, as the format describes them.
void Oracle(const Op &op, std::vector<bool> &bits)
{
  auto put = [&bits](std::uint64_t x, unsigned count)
  {
    while (count-- > 0)
      bits.push_back((x >> count) & 1u);
  };
  const std::uint32_t x = op.v.empty() ? 0 : B(op.v[0]) ^ B(op.ref);
  const std::uint32_t d = ((x >> 23) & 0xFFu) << 24 | (x >> 31) << 23 | (x & 0x7FFFFFu);
  unsigned p = 0;
  while (p < 32 && !((d >> (31 - p)) & 1u))
    ++p;
  const float lo = op.v.empty() ? 0.0f : *std::min_element(op.v.begin(), op.v.end());
  const float hi = op.v.empty() ? 0.0f : *std::max_element(op.v.begin(), op.v.end());
  if (op.kind <= kIndex)
    return put(op.u, op.kind == kBit ? 1 : op.kind == kUInt ? 32 : Width(op.n));
  if (op.kind == kDelta)
    return p >= 31 ? put(31u << 1 | (d & 1u), 6) : (put(p, 5), put(d, 31 - p));
  if (op.kind == kQuant)
  {
    put(B(lo), 32);
    put(B(hi), 32);
  }
  for (float f : op.v)
    op.kind == kQuant
        ? put(static_cast<std::uint32_t>((f - lo) / op.step), Width(static_cast<std::uint32_t>((hi - lo) / op.step)))
        : put(B(f), 32);
}

// The outputs' bits; arrays start as sentinels and scalars as non-zero, to see what a failure writes.
HRESULT Read(const Op &op, Reader &r, std::vector<std::uint32_t> &got)
{
  unsigned char b = 7;
  unsigned int x = 7;
  float f = 7;
  const bool array = op.kind == kFloats || op.kind == kQuant;
  std::vector<float> a(array ? op.n : 0, F(kSentinel));
  const HRESULT hr = op.kind == kBit      ? r.ReadBit(b)
                     : op.kind == kUInt   ? r.ReadUInt(x)
                     : op.kind == kIndex  ? r.ReadIndex(op.n, x)
                     : op.kind == kFloat  ? r.ReadFloat(f)
                     : op.kind == kFloats ? r.ReadFloats(a.data(), op.n)
                     : op.kind == kDelta  ? r.ReadFloat(op.ref, f)
                                          : r.ReadFloats(a.data(), op.n, op.step);
  x = op.kind == kBit ? b : op.kind == kFloat || op.kind == kDelta ? B(f) : x;
  got.clear();
  for (float v : a)
    got.push_back(B(v));
  if (!array)
    got.push_back(x);
  return hr;
}

TEST(RKMPolyCompactField, RandomRoundTripAndCuts)
{
  const std::uint32_t seed = 0x81C0DE;
  Rng rng(seed);
  for (int stream = 0; stream < 300; ++stream)
  {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", stream " + std::to_string(stream));
    Writer w;
    std::vector<Op> ops;
    std::vector<std::uint64_t> ends;
    std::vector<bool> bits;
    for (int count = 1 + rng() % 40; count > 0; --count)
    {
      Op op = RandomOp(rng);
      ASSERT_EQ(op.valid ? S_OK : E_INVALIDARG, Write(op, w)) << "op " << ops.size();
      if (!op.valid)
        continue;
      Oracle(op, bits);
      ops.push_back(op);
      ends.push_back(bits.size());
    }
    Bytes expected(bits.size() / 8 + 1, 0);
    for (std::size_t k = 0; k < bits.size(); ++k)
      expected[k / 8] |= static_cast<unsigned char>(bits[k] << (7 - k % 8));
    ASSERT_EQ(expected, Stream(w));
    ASSERT_EQ(expected.size(), w.Size());

    Reader r;
    ASSERT_EQ(S_OK, r.SetFromCompactBuffer(expected.data(), w.Size()));
    std::vector<std::vector<std::uint32_t>> full(ops.size());
    for (std::size_t k = 0; k < ops.size(); ++k)
    {
      const Op &op = ops[k];
      ASSERT_EQ(S_OK, Read(op, r, full[k])) << "op " << k;
      std::vector<std::uint32_t> want(1, op.u);
      if (!op.v.empty() || op.kind == kFloats || op.kind == kQuant)
        want.clear();
      for (float f : op.v)
        want.push_back(B(f));
      EXPECT_TRUE(op.kind == kQuant || want == full[k]) << "op " << k;
      const float lo = op.n && op.kind == kQuant ? *std::min_element(op.v.begin(), op.v.end()) : 0.0f;
      for (std::size_t j = 0; op.kind == kQuant && j < op.n; ++j)
      {
        const float v = op.v[j], d = F(full[k][j]),
                    tol = 4 * FLT_EPSILON * (std::fabs(v) + 2 * std::fabs(lo) + op.step);
        EXPECT_TRUE(d <= v + tol && d >= v - op.step - tol) << "op " << k << ": " << v << " read as " << d;
      }
    }

    for (int cut = 0; cut < 6; ++cut)
    {
      const unsigned size = rng() % w.Size();
      std::unique_ptr<unsigned char[]> part(new unsigned char[size]);
      std::memcpy(part.get(), expected.data(), size);
      ASSERT_EQ(S_OK, r.SetFromCompactBuffer(part.get(), size));
      bool failed = false;
      for (std::size_t k = 0; k < ops.size(); ++k)
      {
        std::vector<std::uint32_t> got;
        const HRESULT hr = Read(ops[k], r, got);
        failed = failed || ends[k] > 8 * std::uint64_t{size};
        ASSERT_EQ(failed ? E_FAIL : S_OK, hr) << "op " << k << " of a stream cut to " << size << " bytes";
        const bool array = ops[k].kind == kFloats || ops[k].kind == kQuant;
        EXPECT_EQ(failed ? std::vector<std::uint32_t>(array ? ops[k].n : 1, array ? kSentinel : 0) : full[k], got)
            << "op " << k;
      }
    }
  }
}
} // namespace
