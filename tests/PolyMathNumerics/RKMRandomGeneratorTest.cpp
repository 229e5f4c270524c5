/*
 * Tests the uniform generator's three sources, and the "none" state it takes for types 0 and 1. It
 * also tests the normal generator, which draws from a uniform generator by the polar, Box–Muller
 * or ratio-of-uniforms method. Fixed streams are checked value by value. The AdvM source must
 * match std::minstd_rand and RKMMathTools::Rand. Normal draws are compared exactly with a local
 * replay of each method on a second generator with the same seed. Their distribution is then
 * checked by mean, variance and a Kolmogorov–Smirnov bound.
 */
#include "RKMPolyAdvMRandomGenerator.h"
#include "RKMPolyLCGRandomGenerator.h"
#include "RKMPolyNormalRandomGenerator.h"
#include "RKMPolyStdRandomGenerator.h"
#include "RKMPolyUniformRandomGenerator.h"

#include "RKMMathConstants.h"
#include "RKMMathTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using Uniform = RKMPolyUniformRandomGenerator;
using Normal = RKMPolyNormalRandomGenerator;
const Uniform::Type kSources[3] = {Uniform::TypeStd, Uniform::TypeLCG, Uniform::TypeAdvM};
const Normal::Type kMethods[3] = {Normal::TypePolar, Normal::TypeBoxMuller, Normal::TypeRatioOfUniforms};

// The methods as written, on a second generator of the same seed: two discarded draws on every call,
// the second value of a pair returned on the next call.
struct ReferenceNormal
{
  // This needs the same seed and source as the generator under test, so the draws stay in step.
  Uniform u;
  Normal::Type method;
  bool cached = false;
  double second = 0.0;

  double Next(double mu, double sigma)
  {
    // The two discards come before the cache check, so even a cached call advances the uniform
    // stream by two.
    u.DoubleRand();
    u.DoubleRand();
    if (cached)
    {
      cached = false;
      return second;
    }
    double a, b, s;
    if (method == Normal::TypeRatioOfUniforms)
    {
      do
      {
        a = u.DoubleRand() * 0.6316187777460647;
        b = (2 * u.DoubleRand() - 1) * 0.5417797766135977;
      } while (!((4 * std::log(a) + 1.8378770664093456) * a * a + b * b <= 0));
      // The ratio method yields one value per call and never caches.
      return mu + sigma * b / a;
    }
    if (method == Normal::TypePolar)
      do
      {
        a = 2 * u.DoubleRand() - 1;
        b = 2 * u.DoubleRand() - 1;
        s = a * a + b * b;
      } while (s >= 1 || s == 0);
    else
    {
      do
        s = u.DoubleRand();
      while (s == 0);
      const double theta = u.DoubleRand() * RKM2PI, r = std::sqrt(-2 * std::log(s));
      a = r * std::cos(theta);
      b = r * std::sin(theta);
    }
    // The polar pair still needs scaling by sqrt(−2 ln s / s). In Box–Muller the radius is already
    // inside a and b.
    const double f = method == Normal::TypePolar ? std::sqrt(-2 * std::log(s) / s) : 1.0;
    cached = true;
    second = mu + sigma * (f * b);
    return mu + sigma * (f * a);
  }
};
} // namespace

TEST(RKMRandomGenerator, StreamsMatchTheirReferences)
{
  Uniform lcg(0, Uniform::TypeLCG);
  // Seed 0 makes the first value the increment alone, since one step is state·1664525 +
  // 1013904223.
  EXPECT_EQ(lcg.Rand(), 1013904223u);
  EXPECT_EQ(lcg.Rand(), 1196435762u);
  EXPECT_EQ(lcg.Randmax(), 4294967294u);

  Uniform std1(1, Uniform::TypeStd);
  for (unsigned int v : {41u, 18467u, 6334u, 26500u, 19169u})
    EXPECT_EQ(std1.Rand(), v);
  Uniform byDefault;
  EXPECT_EQ(byDefault.GetType(), Uniform::TypeStd);
  EXPECT_EQ(byDefault.Randmax(), 32767u);
  unsigned int top = 0;
  for (int i = 0; i < 100000; ++i)
    top = std::max(top, byDefault.Rand());
  // Over 100000 draws the maximum reaches Randmax exactly.
  EXPECT_EQ(top, 32767u);

  for (unsigned int seed : {1u, 7u, 42u, 123456789u, 2147483648u, 4294967295u})
  {
    // The seeds include values at and above 2^31, beyond the modulus of std::minstd_rand.
    std::minstd_rand reference(seed);
    Uniform advm(seed, Uniform::TypeAdvM);
    unsigned int state = seed;
    for (int i = 0; i < 1000; ++i)
    {
      const unsigned int expected = static_cast<unsigned int>(reference());
      ASSERT_EQ(advm.Rand(), expected) << "seed " << seed << ", draw " << i;
      ASSERT_EQ(RKMMathTools::Rand(state), expected);
    }
  }
  // The generator's fixed point is never reached: 0, m and 2m start from 42, at creation and on Reset.
  for (unsigned int seed : {0u, 2147483647u, 4294967294u})
  {
    std::minstd_rand reference(42);
    Uniform advm(5, Uniform::TypeAdvM);
    advm.Reset(seed, Uniform::TypeAdvM);
    Uniform created(seed, Uniform::TypeAdvM);
    // The stored seed is the one given, even though the stream starts as from 42.
    EXPECT_EQ(advm.GetSeed(), seed);
    for (int i = 0; i < 100; ++i)
    {
      const unsigned int expected = static_cast<unsigned int>(reference());
      ASSERT_EQ(advm.Rand(), expected) << "seed " << seed;
      ASSERT_EQ(created.Rand(), expected) << "seed " << seed;
    }
  }
}

TEST(RKMRandomGenerator, ResetCopyAndNoSource)
{
  Uniform g(3, Uniform::TypeLCG);
  g.Reset(9, static_cast<Uniform::Type>(0)); // types 0 and 1 keep the source
  EXPECT_EQ(g.GetType(), Uniform::TypeLCG);
  EXPECT_EQ(g.GetSeed(), 9u);
  // One LCG step from seed 9.
  EXPECT_EQ(g.Rand(), 9u * 1664525u + 1013904223u);
  // The unknown type 77 falls back to the Std source, whose seed-1 stream begins with 41.
  g.Reset(1, static_cast<Uniform::Type>(77));
  EXPECT_EQ(g.GetType(), Uniform::TypeStd);
  EXPECT_EQ(g.Rand(), 41u);
  Uniform copy(g);
  const unsigned int next = g.Rand();
  EXPECT_EQ(copy.Rand(), next);
  // Assigning a fresh generator to the copy leaves g alone, so g's third draw is still 6334.
  copy = Uniform(0, Uniform::TypeLCG);
  EXPECT_EQ(copy.Rand(), 1013904223u);
  EXPECT_EQ(g.Rand(), 6334u);

  for (int type : {0, 1})
  {
    Uniform none(5, static_cast<Uniform::Type>(type));
    EXPECT_EQ(none.Rand(), 0u);
    EXPECT_EQ(none.Randmax(), 0u);
    EXPECT_EQ(none.GetType(), 0);
    EXPECT_EQ(none.DoubleRand(), 0.0);
    for (Normal::Type m : kMethods)
      EXPECT_EQ(Normal(1.5, 2.0, none, m).Rand(), 1.5);
  }
  Uniform working(4, Uniform::TypeLCG);
  // The unknown method 3 also returns mu.
  EXPECT_EQ(Normal(1.5, 2.0, working, static_cast<Normal::Type>(3)).Rand(), 1.5);
}

TEST(RKMRandomGenerator, UniformDoubles)
{
  const unsigned int seed = 20240611;
  const int n = 1000000, bins = 100;
  for (Uniform::Type type : kSources)
  {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", type " + std::to_string(type));
    Uniform g(seed, type);
    std::vector<int> count(bins);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
      const double x = g.DoubleRand();
      // The interval is closed, so a value of exactly 1 is allowed.
      ASSERT_TRUE(x >= 0.0 && x <= 1.0) << x;
      sum += x;
      // x = 1 is clamped into the last bin.
      ++count[std::min(bins - 1, static_cast<int>(x * bins))];
    }
    // The mean of n uniforms has a standard deviation of sqrt(1/12/n), about 2.9e-4 for n = 1e6,
    // and five of those are allowed.
    EXPECT_NEAR(sum / n, 0.5, 5.0 * std::sqrt(1.0 / 12.0 / n));
    double chi2 = 0.0;
    for (int c : count)
      chi2 += (c - n / bins) * (c - n / bins) / double(n / bins);
    EXPECT_LT(chi2, 181.0); // the 10^-6 upper quantile with 99 degrees of freedom
  }
}

TEST(RKMRandomGenerator, NormalDistributionAndDraws)
{
  const unsigned int seed = 8675309;
  const int n = 100000;
  const double mu = -3.0, sigma = 0.25;
  for (Uniform::Type type : kSources)
    for (Normal::Type method : kMethods)
    {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", type " + std::to_string(type) + ", method " +
                   std::to_string(method));
      Uniform u(seed, type);
      // g draws from u itself, so u's later values show what each call consumed.
      Normal g(mu, sigma, u, method);
      ReferenceNormal ref{Uniform(seed, type), method};
      std::vector<double> z(n);
      double sum = 0.0, sum2 = 0.0;
      for (int i = 0; i < n; ++i)
      {
        const double x = g.Rand();
        ASSERT_EQ(x, ref.Next(mu, sigma)) << "draw " << i;
        // Every other value was cached: the uniform stream stood still for it but for the discards.
        ASSERT_EQ(u.Rand(), ref.u.Rand());
        z[i] = (x - mu) / sigma;
        sum += z[i];
        sum2 += z[i] * z[i];
      }
      const double mean = sum / n, var = sum2 / n - mean * mean;
      EXPECT_NEAR(mean, 0.0, 5.0 / std::sqrt(n));
      // For normal samples the variance estimate has a standard deviation near sqrt(2/n).
      EXPECT_NEAR(var, 1.0, 5.0 * std::sqrt(2.0 / n));
      std::sort(z.begin(), z.end());
      double d = 0.0;
      for (int i = 0; i < n; ++i)
      {
        const double f = 0.5 * std::erfc(-z[i] / std::sqrt(2.0));
        // The KS statistic takes the largest gap to the standard normal CDF on either side of each
        // step of the empirical CDF.
        d = std::max({d, f - double(i) / n, double(i + 1) / n - f});
      }
      // The bound is sqrt(−ln(α/2)/2)/sqrt(n) with α = 1e-6, about 0.0085 for n = 1e5.
      EXPECT_LT(d, std::sqrt(-0.5 * std::log(0.5e-6)) / std::sqrt(n));
    }
}

TEST(RKMRandomGenerator, CachingAndResetOfNormals)
{
  Uniform u(11, Uniform::TypeLCG);
  for (Normal::Type method : kMethods)
  {
    Normal g(0.0, 1.0, u, method);
    g.Reset(11);
    // A cached value takes only the two discarded draws; a fresh one takes more.
    for (int i = 0; i < 6; ++i)
    {
      Uniform before(u);
      g.Rand();
      before.DoubleRand();
      before.DoubleRand();
      // After two discards, before's next value matches u's only if the call drew nothing else.
      const bool cached = before.Rand() == Uniform(u).Rand();
      // Counting from the reset, caching happens on odd calls only, and never for the ratio
      // method.
      EXPECT_EQ(cached, method != Normal::TypeRatioOfUniforms && i % 2 == 1) << method << ", call " << i;
    }
    // Reset after an odd and an even number of draws gives the same stream.
    std::vector<double> after[2];
    for (int draws : {3, 4})
    {
      g.Reset(99);
      for (int i = 0; i < draws; ++i)
        g.Rand();
      // Reset must drop any cached second value, or the run after three draws would start with a
      // stale value.
      g.Reset(7);
      for (int i = 0; i < 10; ++i)
        after[draws - 3].push_back(g.Rand());
    }
    EXPECT_EQ(after[0], after[1]) << method;
  }
}
