/*
 * Tests a subdivision of the parameter range from 0 to 1 that grows by splitting intervals at
 * their midpoints. Its nodes form a list walked by index, and it round-trips through a compact
 * byte encoding. CheckDecoders runs the decoder that fills the subdivision, the one that appends
 * to a list and the one that writes to an array on the same bytes, and requires the same result
 * and values from all three. A failure must leave the subdivision fresh and the list untouched.
 * Fixed cases pin down values, indices and bytes; a random run splits, encodes, decodes, copies,
 * and feeds every truncated prefix and random noise to the decoders.
 */
#include "RKMPolyGenericSubdivision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
std::vector<double> Values(const RKMPolyGenericSubdivision &s)
{
  RKMRawColldouble out;
  EXPECT_EQ(s.GetParams(out), S_OK);
  return std::vector<double>(out.Data(), out.Data() + out.Size());
}

// Walks the node list from the first node; GetNextIndex gives 0 after the last.
std::vector<int> Indices(const RKMPolyGenericSubdivision &s)
{
  std::vector<int> out;
  for (int node = s.GetFirstNode(); node; node = s.GetNextIndex(node))
    out.push_back(s.GetIndex(node));
  return out;
}

std::vector<unsigned char> Compact(const RKMPolyGenericSubdivision &s)
{
  unsigned char *bytes = nullptr;
  unsigned int size = 0;
  EXPECT_EQ(s.GetCompactData(bytes, size), S_OK);
  // The caller owns the returned bytes and frees them with delete[].
  std::unique_ptr<unsigned char[]> owned(bytes);
  return std::vector<unsigned char>(bytes, bytes + size);
}

bool IsFresh(const RKMPolyGenericSubdivision &s)
{
  // A fresh subdivision has one interval, between nodes 1 and 2.
  return s.GetNbIntervals() == 1 && Indices(s) == std::vector<int>({1, 2});
}

/// Both direct forms against the list built from the same bytes: the same result and values.
void CheckDecoders(const std::vector<unsigned char> &bytes, RKMPolyGenericSubdivision &s)
{
  const HRESULT hr = s.SetFromCompactData(bytes.data(), static_cast<unsigned int>(bytes.size()));
  // Decoding either works or fails with E_FAIL; no other result is allowed.
  ASSERT_TRUE(hr == S_OK || hr == E_FAIL);
  RKMRawColldouble direct;
  // The -7 sentinel shows that the list decoder appends after existing content and leaves that
  // content alone when it fails.
  direct.Append(-7.0);
  ASSERT_EQ(RKMPolyGenericSubdivision::ComputeFromCompactData(bytes.data(), unsigned(bytes.size()), direct), hr);
  const std::vector<double> values = Values(s);
  if (hr != S_OK)
  {
    // A failed decode leaves s fresh.
    EXPECT_TRUE(IsFresh(s));
    EXPECT_EQ(direct.Size(), 1);
    return;
  }
  // Parameters must be strictly increasing.
  for (size_t i = 1; i < values.size(); ++i)
    ASSERT_LT(values[i - 1], values[i]);
  ASSERT_EQ(std::vector<double>(direct.Data() + 1, direct.Data() + direct.Size()), values);
  std::vector<double> array(values.size());
  ASSERT_EQ(RKMPolyGenericSubdivision::ComputeFromCompactData(bytes.data(), unsigned(bytes.size()), array.data(),
                                                              unsigned(array.size())),
            S_OK);
  EXPECT_EQ(array, values);
}
} // namespace

TEST(RKMPolyGenericSubdivision, DocumentedCases)
{
  RKMPolyGenericSubdivision s;
  // A fresh subdivision covers 0 and 1 and encodes as a single zero byte.
  EXPECT_EQ(Values(s), std::vector<double>({0.0, 1.0}));
  EXPECT_EQ(Compact(s), std::vector<unsigned char>({0x00}));
  int added = 0;
  // Splitting node 1 adds the midpoint 0.5.
  ASSERT_EQ(s.Split(1, added), S_OK);
  EXPECT_EQ(Values(s), std::vector<double>({0.0, 0.5, 1.0}));
  EXPECT_EQ(Compact(s), std::vector<unsigned char>({0x40})); // 0 1 0 0
  ASSERT_EQ(s.Split(1, added), S_OK);
  EXPECT_EQ(Values(s), std::vector<double>({0.0, 0.25, 0.5, 1.0}));
  EXPECT_EQ(Compact(s), std::vector<unsigned char>({0x60})); // 0 1 1 0 0 0

  // SplitUniform lists 1, 3, 4, 5, 2 on the split subdivision: it starts afresh.
  ASSERT_EQ(s.SplitUniform(3), S_OK);
  EXPECT_EQ(Indices(s), std::vector<int>({1, 3, 4, 5, 2}));
  EXPECT_EQ(Values(s), std::vector<double>({0.0, 0.25, 0.5, 0.75, 1.0}));
  ASSERT_EQ(s.Split(1, added), S_OK);
  // The new split of the first interval gets index 9 and parameter 0.125.
  EXPECT_EQ(s.GetIndex(added), 9);
  EXPECT_EQ(s.GetParam(added), 0.125);
  EXPECT_EQ(Compact(s)[0] >> 4, 0xE); // 1 1 1 0 …

  const unsigned char bits[] = {0x40};
  double out[4];
  EXPECT_EQ(RKMPolyGenericSubdivision::ComputeFromCompactData(bits, 1, out, 3), S_OK);
  EXPECT_EQ(std::vector<double>(out, out + 3), std::vector<double>({0.0, 0.5, 1.0}));
  // The array decoder needs exactly as many slots as there are values: 4 and 0 fail for the three
  // values here.
  EXPECT_EQ(RKMPolyGenericSubdivision::ComputeFromCompactData(bits, 1, out, 4), E_FAIL);
  EXPECT_EQ(RKMPolyGenericSubdivision::ComputeFromCompactData(bits, 1, out, 0), E_FAIL);
  EXPECT_EQ(s.SplitUniform(-1), E_FAIL);
}

TEST(RKMPolyGenericSubdivision, BadNodesAndIndexOverflow)
{
  RKMPolyGenericSubdivision s;
  int added = 5;
  for (int node : {0, 2, 3, -1})
  {
    EXPECT_EQ(s.Split(node, added), E_FAIL);
    EXPECT_EQ(added, 0);
  }
  EXPECT_EQ(s.GetNextIndex(3), 0);
  EXPECT_EQ(s.GetPrevIndex(0), 0);
  // The parameter of an unknown node reads -1.
  EXPECT_EQ(s.GetParam(3), -1.0);

  // N = 1000: the 23rd split of the first interval names index (2^22 + 1)·1000 + 1 > 2^31 − 1.
  ASSERT_EQ(s.SplitUniform(999), S_OK);
  for (int i = 0; i < 22; ++i)
    ASSERT_EQ(s.Split(1, added), S_OK) << i;
  const int nodes = s.GetNbNodes();
  // The failed split adds no node.
  EXPECT_EQ(s.Split(1, added), E_FAIL);
  EXPECT_EQ(added, 0);
  EXPECT_EQ(s.GetNbNodes(), nodes);

  // N = 1 with 40 ones: a string diving past the 32-bit indices fails, in every decoder.
  std::vector<unsigned char> hostile = {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0};
  CheckDecoders(hostile, s);
  EXPECT_TRUE(IsFresh(s));
}

TEST(RKMPolyGenericSubdivision, RandomSplitsRoundTrip)
{
  constexpr unsigned kSeed = 31415;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937 rng(kSeed);
  for (int run = 0; run < 60; ++run)
  {
    RKMPolyGenericSubdivision s;
    // Every third run starts with a uniform split into up to 39 more intervals, the others with up
    // to 4.
    ASSERT_EQ(s.SplitUniform(static_cast<int>(rng() % (run % 3 == 0 ? 40 : 5))), S_OK);
    for (int k = static_cast<int>(rng() % 120); k > 0; --k)
    {
      int node = s.GetFirstNode();
      // The walk stops while two nodes still follow it, so node always has a successor and names
      // an interval.
      for (int step = static_cast<int>(rng() % s.GetNbNodes()); step > 0 && s.GetNextIndex(s.GetNextIndex(node)); --step)
        node = s.GetNextIndex(node);
      int added = 0;
      // Split may fail, for example once an index would overflow; such steps are skipped.
      if (s.Split(node, added) != S_OK)
        continue;
      const double lo = s.GetParam(node), hi = s.GetParam(s.GetNextIndex(added)), mid = s.GetParam(added);
      // The new parameter must lie within one unit in the last place of the exact midpoint of its
      // neighbours.
      ASSERT_LE(std::fabs(mid - 0.5 * (lo + hi)), std::nextafter(mid, 2.0) - mid);
    }
    const std::vector<unsigned char> bytes = Compact(s);
    RKMPolyGenericSubdivision back;
    // Encoding and then decoding must restore the same node indices, and so must the copy
    // constructor.
    ASSERT_EQ(back.SetFromCompactData(bytes.data(), unsigned(bytes.size())), S_OK);
    ASSERT_EQ(Indices(back), Indices(s));
    RKMPolyGenericSubdivision copy(s);
    ASSERT_EQ(Indices(copy), Indices(s));
    CheckDecoders(bytes, back);
    // Every shorter prefix of a valid encoding, and random bytes, must decode the same way in all
    // three decoders or fail with the subdivision left fresh.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
      CheckDecoders(std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut), back);
    std::vector<unsigned char> noise(1 + rng() % 24);
    for (unsigned char &b : noise)
      b = static_cast<unsigned char>(rng());
    CheckDecoders(noise, back);
  }
}
