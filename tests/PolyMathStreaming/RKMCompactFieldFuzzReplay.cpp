// The fuzz target replayed under GoogleTest (and so under the sanitizers of the test builds): the
// committed corpus, then fixed-seed mutations of it (bit flips, cuts, insertions). The target aborts
// on any broken expectation.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

TEST(RKMCompactFieldFuzz, CorpusAndMutationsReplayClean)
{
  std::vector<std::vector<uint8_t>> corpus;
  for (const auto &entry : std::filesystem::directory_iterator(RKM_FUZZ_CORPUS))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(corpus.empty());
  for (const auto &input : corpus)
    LLVMFuzzerTestOneInput(input.data(), input.size());

  constexpr std::uint64_t kSeed = 81010;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937_64 rng(kSeed);
  for (int i = 0; i < 100000; ++i)
  {
    std::vector<uint8_t> input = corpus[rng() % corpus.size()];
    for (int m = 1 + static_cast<int>(rng() % 4); m > 0; --m)
    {
      const size_t at = input.empty() ? 0 : rng() % input.size();
      switch (rng() % 3)
      {
      case 0:
        if (!input.empty())
          input[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        input.resize(at);
        break;
      default:
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng()));
        break;
      }
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
}

// Scripted subdivisions: random scripts in the subdivision mode (first byte 2), so that the decoders
// are exercised whatever the corpus holds.
TEST(RKMCompactFieldFuzz, SubdivisionScriptsReplayClean)
{
  constexpr std::uint64_t kSeed = 10101;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937_64 rng(kSeed);
  for (int i = 0; i < 3000; ++i)
  {
    std::vector<uint8_t> input(1 + rng() % 160);
    for (uint8_t &b : input)
      b = static_cast<uint8_t>(rng());
    input[0] = static_cast<uint8_t>(4 * (rng() % 64) + 2);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
}
