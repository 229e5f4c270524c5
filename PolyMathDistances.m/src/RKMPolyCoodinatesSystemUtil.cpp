#include "RKMPolyCoodinatesSystemUtil.h"

#include <cmath>

#include "RKMMathConstants.h"
#include "RKMMathVector.h"

RKMPolyCoodinatesSystemUtil::~RKMPolyCoodinatesSystemUtil() = default;

HRESULT RKMPolyCoodinatesSystemUtil::CompleteBasis(const RKMMathVector &n, RKMMathVector &u, RKMMathVector &v)
{
  // Working on the unit normal keeps the cross products away from overflow and underflow whatever
  // |n| is; Normalize refuses zero and non-finite vectors.
  RKMMathVector unit = n;
  if (FAILED(unit.Normalize()))
    return E_FAIL;
  // |v| ≥ 0.6 with either axis, so neither Normalize below can fail.
  RKMMathVector vv = std::fabs(unit.x) <= 0.8 ? unit ^ RKMMathVector(1, 0, 0) : unit ^ RKMMathVector(0, 1, 0);
  vv.Normalize();
  RKMMathVector uu = vv ^ unit;
  uu.Normalize();
  u = uu;
  v = vv;
  return S_OK;
}

namespace
{
double AngleFromU(const RKMMathVector &u, const RKMMathVector &w)
{
  const double c = u * w;
  if (std::isnan(c))
    return 0.0;
  return c > 1.0 ? 0.0 : (c < -1.0 ? RKMPI : std::acos(c));
}
} // namespace

double RKMPolyCoodinatesSystemUtil::GetAngle(const RKMMathVector &u, const RKMMathVector &v, const RKMMathVector &w)
{
  const double theta = AngleFromU(u, w);
  return v * w < 0.0 ? -theta : theta;
}

double RKMPolyCoodinatesSystemUtil::GetOrientedAngle(const RKMMathVector &u, const RKMMathVector &v,
                                                     const RKMMathVector &w)
{
  const double theta = AngleFromU(u, w);
  return v * w < 0.0 ? 2.0 * RKMPI - theta : theta;
}
