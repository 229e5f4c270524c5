#include "RKMPolyNormalRandomGenerator.h"

#include <cmath>
#include <typeinfo>

#include "RKMMathConstants.h"
#include "RKMPolyLCGRandomGenerator.h"
#include "RKMPolyUniformRandomGenerator.h"

RKMPolyNormalRandomGenerator::RKMPolyNormalRandomGenerator(double mu, double sigma,
                                                           RKMPolyUniformRandomGenerator &uniform, Type method)
    : m_mu(mu), m_sigma(sigma), m_method(method), m_uniform(&uniform)
{
}

void RKMPolyNormalRandomGenerator::Reset(unsigned int seed)
{
  m_uniform->Reset(seed, m_uniform->GetType());
  m_hasCached = false;
}

bool RKMPolyNormalRandomGenerator::Stuck(int round) const
{
  // A generator without a source gives 0.0 forever, which every method rejects on the first round: it
  // is looked for there rather than on every call.
  return round > kMaxRounds || (round == 2 && m_uniform->Randmax() == 0);
}

// Same stream as through the facade; Rand only ever skips two doubles.
struct RKMPolyNormalRandomGenerator::LCGDraws
{
  RKMPolyLCGRandomGenerator &g;
  double DoubleRand() { return g.NextDouble(); }
  void SkipDoubles(unsigned int) { g.SkipTwoDoubles(); }
};

double RKMPolyNormalRandomGenerator::Rand()
{
  // The source may change between calls (the caller owns the facade and may Reset it to another type),
  // so its type is checked on every call. The type_info objects are compared by address: equal ones
  // mean the final class exactly, and a false mismatch only takes the generic path.
  RKMPolyUniformRandomGenerator &source = m_uniform->Source();
  if (&typeid(source) == &typeid(RKMPolyLCGRandomGenerator))
  {
    LCGDraws u{static_cast<RKMPolyLCGRandomGenerator &>(source)};
    return Draw(u);
  }
  return Draw(*m_uniform);
}

template <class Draws>
double RKMPolyNormalRandomGenerator::Draw(Draws &u)
{
  u.SkipDoubles(2);
  if (m_hasCached)
  {
    m_hasCached = false;
    return m_cached;
  }
  double z0, z1;
  switch (m_method)
  {
  case TypePolar:
  {
    int round = 0;
    double u1, u2, s;
    // s = 0 is rejected too: its logarithm is −∞ and the factor would be ∞·0.
    do
    {
      if (++round > 1 && Stuck(round))
        return m_mu;
      u1 = 2.0 * u.DoubleRand() - 1.0;
      u2 = 2.0 * u.DoubleRand() - 1.0;
      s = u1 * u1 + u2 * u2;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    z0 = f * u1;
    z1 = f * u2;
    break;
  }
  case TypeBoxMuller:
  {
    int round = 0;
    double u1;
    do
    {
      if (++round > 1 && Stuck(round))
        return m_mu;
      u1 = u.DoubleRand();
    } while (u1 == 0.0);
    // The square root is taken after the sine and cosine (one call), so that its latency overlaps them
    // instead of holding back the spill before the call.
    const double r2 = -2.0 * std::log(u1);
    const double theta = u.DoubleRand() * RKM2PI;
    const double c = std::cos(theta), s = std::sin(theta);
    const double r = std::sqrt(r2);
    z0 = r * c;
    z1 = r * s;
    break;
  }
  case TypeRatioOfUniforms:
  {
    int round = 0;
    double a, b;
    // u = 0 makes the test NaN, which is never accepted.
    do
    {
      if (++round > 1 && Stuck(round))
        return m_mu;
      a = u.DoubleRand() * 0.6316187777460647;
      b = (2.0 * u.DoubleRand() - 1.0) * 0.5417797766135977;
    } while (!((4.0 * std::log(a) + 1.8378770664093456) * a * a + b * b <= 0.0));
    return m_mu + m_sigma * (b / a);
  }
  default:
    return m_mu;
  }
  m_hasCached = true;
  m_cached = m_mu + m_sigma * z1;
  return m_mu + m_sigma * z0;
}
