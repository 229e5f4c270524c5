/*
 * Pins the compact field format to fixed bytes and checks the writer's copies and the reader's
 * failures. Each table row runs one write on a fresh writer, then compares the result code, the
 * bytes and Size(). A refused write leaves the stream as if nothing were written. The stream
 * always ends in padding, so its size is the bit count divided by 8, plus 1: eight ones give FF
 * 00. The reader tests cover a null buffer, a corrupt float header, a failure that persists and a
 * zero-count read.
 */
#include "RKMPolyCompactFieldReader.h"
#include "RKMPolyCompactFieldWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using Writer = RKMPolyCompactFieldWriter;
using Reader = RKMPolyCompactFieldReader;
using Bytes = std::vector<unsigned char>;
using Rng = std::mt19937;

// A recognisable pattern put in outputs to see whether a failed read touched them.
constexpr std::uint32_t kSentinel = 0xDEADBEEFu;

// Copies the bits between two types of equal size; F and B turn a float's IEEE bits into the float
// and back.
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
  // Stops at the first write that does not return S_OK.
  for (int k = 0; k < 8 && hr == S_OK; ++k)
    hr = w.WriteBit(1);
  return hr;
}
HRESULT ZeroIndexBetweenOnes(Writer &w)
{
  // Bits 1, then index 0 in a 1-bit field (n = 1), then 1: 101 padded gives 0xA0.
  return w.WriteBit(1) != S_OK || w.WriteIndex(0, 1) != S_OK ? E_FAIL : w.WriteBit(1);
}

Bytes Stream(const Writer &w)
{
  // The writer allocates the buffer; Stream copies it and frees it with delete[].
  unsigned char *buffer = nullptr;
  unsigned int size = 0;
  EXPECT_EQ(S_OK, w.GetCompactBuffer(buffer, size));
  Bytes out(buffer, buffer + size);
  delete[] buffer;
  return out;
}

const float kOnes[] = {1, 1, 1}, kSpread[] = {0, 0.25f, 1}, kInf[] = {0, INFINITY}, kWide[] = {0, 1e10f};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const unsigned int kFiveFifteen[] = {5, 15}, kFiveSixteen[] = {5, 16};

struct Row
{
  HRESULT hr;
  HRESULT (*write)(Writer &);
  Bytes bytes;
};

TEST(RKMPolyCompactField, GoldenBytes)
{
  // An index field is as wide as n needs: n = 8 takes 4 bits, so 5 gives 0x50 and 16 is refused. A
  // float equal to its reference gives six bits 111110, which is 0xF8. kSpread with step 0.1 has
  // min 0 and max 1 and spans 10 steps, so it takes 4-bit codes: 0, then 2 (from 0.25 / 0.1 =
  // 2.5), then 10. These give 0x02 0xA0 after the two header floats.
  const Row table[] = {
      {S_OK, [](Writer &w) { return w.WriteFloats(nullptr, 0); }, {0x00}},
      {S_OK, EightOnes, {0xFF, 0x00}},
      {S_OK, [](Writer &w) { return w.WriteUInt(16909060); }, {0x01, 0x02, 0x03, 0x04, 0x00}},
      {S_OK, [](Writer &w) { return w.WriteIndex(5, 8); }, {0x50}},
      {S_OK, ZeroIndexBetweenOnes, {0xA0}},
      {S_OK, [](Writer &w) { return w.WriteIndex(15, 8); }, {0xF0}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteIndex(16, 8); }, {0x00}},
      {S_OK, [](Writer &w) { return w.WriteIndices(kFiveFifteen, 2, 8); }, {0x5F, 0x00}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteIndices(kFiveSixteen, 2, 8); }, {0x00}},
      {E_INVALIDARG, [](Writer &w) { return w.WriteIndices(nullptr, 2, 8); }, {0x00}},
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
    // The row offset in the table identifies the failing row.
    EXPECT_EQ(row.hr, row.write(w)) << "row " << &row - table;
    EXPECT_EQ(row.bytes, Stream(w)) << "row " << &row - table;
    EXPECT_EQ(row.bytes.size(), w.Size()) << "row " << &row - table;
  }

  const unsigned char spread[] = {0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0x02, 0xA0};
  Reader r;
  float back[3];
  ASSERT_EQ(S_OK, r.SetFromCompactBuffer(spread, sizeof spread));
  ASSERT_EQ(S_OK, r.ReadFloats(back, 3, 0.1f));
  // A quantised read gives code times step plus min, so 0.25, stored as code 2, comes back as 0.2.
  EXPECT_EQ((std::vector<float>{0.0f, 0.2f, 1.0f}), std::vector<float>(back, back + 3));
}

TEST(RKMPolyCompactField, CopiesAndBadReads)
{
  Writer a;
  ASSERT_EQ(S_OK, a.WriteUInt(1));
  // The copy is independent: b's extra bit does not reach a.
  Writer b(a);
  ASSERT_EQ(S_OK, b.WriteBit(1));
  EXPECT_EQ((Bytes{0, 0, 0, 1, 0}), Stream(a));
  a = b;
  ASSERT_EQ(S_OK, b.WriteBit(1));
  // After a = b, a holds b's one extra bit (0x80) but not the bit b writes later.
  EXPECT_EQ((Bytes{0, 0, 0, 1, 0x80}), Stream(a));

  Reader r;
  unsigned char bit = 7;
  // A null buffer with a nonzero size is refused, and the reader then has no data: ReadBit fails
  // and zeroes the bit.
  EXPECT_EQ(E_INVALIDARG, r.SetFromCompactBuffer(nullptr, 5));
  EXPECT_EQ(E_FAIL, r.ReadBit(bit));
  EXPECT_EQ(0, bit);
  // min 0, max +inf (no writer makes that header), then plenty of code bits; then a bad step.
  const unsigned char corrupt[] = {0, 0, 0, 0, 0x7F, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, zeros[8] = {};
  float out[2] = {F(kSentinel), F(kSentinel)};
  unsigned int x = 7;
  ASSERT_EQ(S_OK, r.SetFromCompactBuffer(corrupt, sizeof corrupt));
  // A null output is refused before anything is read.
  EXPECT_EQ(E_INVALIDARG, r.ReadFloats(nullptr, 2, 1.0f));
  EXPECT_EQ(E_FAIL, r.ReadFloats(out, 2, 1.0f));
  // The failed read must leave both outputs holding the sentinel.
  EXPECT_EQ(kSentinel, B(out[0]) & B(out[1]));
  // A failure persists: the next read fails too and zeroes its output.
  EXPECT_EQ(E_FAIL, r.ReadUInt(x));
  EXPECT_EQ(0u, x);
  // Setting a buffer again resets the reader: with zero values, a negative step fails and a step
  // of 1 succeeds.
  ASSERT_EQ(S_OK, r.SetFromCompactBuffer(zeros, 8));
  EXPECT_EQ(E_FAIL, r.ReadFloats(out, 0, -1.0f));
  ASSERT_EQ(S_OK, r.SetFromCompactBuffer(zeros, 8));
  EXPECT_EQ(S_OK, r.ReadFloats(out, 0, 1.0f));
}

} // namespace
