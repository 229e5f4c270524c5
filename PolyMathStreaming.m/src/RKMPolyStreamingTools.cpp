/*
 * Packs unsigned integers into bit arrays and back, reinterprets floats as 32-bit codes, and
 * quantizes points, UV pairs and direction vectors into integer codes that the matching UnQuantify
 * methods decode. Points and UVs become counts of whole steps from an origin on a uniform grid.
 * Vectors become two 16-bit angle codes, which one overload packs into a single word. The encoders
 * write their outputs even when they report E_INVALIDARG, so a caller must check the result before
 * storing the codes.
 */
#include "RKMPolyStreamingTools.h"

#include <cmath>
#include <cstring>

#include "RKMMathConstants.h"
#include "RKMMathPoint.h"
#include "RKMMathPoint2D.h"
#include "RKMMathVector.h"

namespace
{
// The first quotient that no longer fits a 32-bit code.
constexpr double TwoTo32 = 4294967296.0;
// Maps [0, 2π] onto [0, 65535], so one angle code is 2π/65535 radians wide.
constexpr double AngleScale = 65535.0 / RKM2PI;

// Zero, negative, infinite and NaN steps are refused.
bool IsValidStep(double step) { return std::isfinite(step) && step > 0.0; }

// The code of one coordinate. The quotient is checked in double before any conversion: converting a NaN
// or a value outside [0, 2^32) to an unsigned integer is undefined. A coordinate below the origin would
// decode above itself, so it is refused even when it truncates to code 0.
bool QuantifyCoordinate(double value, double origin, double step, unsigned int &q)
{
  // Conversion truncates toward zero, so decoding gives the grid point at or below the value:
  // value 2.25, origin 1.0 and step 0.5 give 2.5 steps, code 2, decoded 2.0.
  const double steps = (value - origin) / step;
  if (std::isnan(steps) || steps < 0.0)
  {
    q = 0;
    return false;
  }
  // Too far above the origin: the largest code is written and the coordinate is refused.
  if (steps >= TwoTo32)
  {
    q = 0xFFFFFFFFu;
    return false;
  }
  q = static_cast<unsigned int>(steps);
  return true;
}

// Truncates: π gives 32767.5, code 32767.
unsigned int AngleCode(double angle) { return static_cast<unsigned int>(angle * AngleScale); }

// Code 65535 decodes to exactly 2π, code 0 to 0.
double CodeAngle(unsigned int code) { return static_cast<double>(code) * RKM2PI / 65535.0; }
}

// Writes the low count bits of x, most significant first, one per byte: x = 6 with count 4 gives
// 0, 1, 1, 0. The bound of 32 keeps every shift below 32, and count 0 accepts a null array.
HRESULT RKMPolyStreamingTools::UInt2Bits(unsigned int x, unsigned int count, unsigned char *bits)
{
  if (count > 32 || (count > 0 && !bits))
    return E_INVALIDARG;
  for (unsigned int i = 0; i < count; ++i)
    bits[i] = static_cast<unsigned char>((x >> (count - 1 - i)) & 1u);
  return S_OK;
}

HRESULT RKMPolyStreamingTools::Bits2UInt(unsigned int count, const unsigned char *bits, unsigned int &x)
{
  // x is reset before the checks, so it reads 0 on failure; only the lowest bit of each byte
  // counts.
  x = 0;
  if (count > 32 || (count > 0 && !bits))
    return E_INVALIDARG;
  for (unsigned int i = 0; i < count; ++i)
    x = (x << 1) | (bits[i] & 1u);
  return S_OK;
}

HRESULT RKMPolyStreamingTools::QuantifyFloat(float f, unsigned int &q)
{
  static_assert(sizeof(float) == sizeof(unsigned int), "a float's bits must fit an unsigned int exactly");
  // memcpy copies the bit pattern, so a round trip through UnQuantifyFloat returns the same bits,
  // NaN payloads included.
  std::memcpy(&q, &f, sizeof q);
  return S_OK;
}

HRESULT RKMPolyStreamingTools::UnQuantifyFloat(unsigned int q, float &f)
{
  std::memcpy(&f, &q, sizeof f);
  return S_OK;
}

HRESULT RKMPolyStreamingTools::QuantifyPoint(const RKMMathPoint &p, const RKMMathPoint &origin, double step,
                                             unsigned int &qx, unsigned int &qy, unsigned int &qz)
{
  // Every coordinate is coded even after one fails, and the step is checked last, so all three
  // codes are written on every call.
  bool ok = QuantifyCoordinate(p.x, origin.x, step, qx);
  ok = QuantifyCoordinate(p.y, origin.y, step, qy) && ok;
  ok = QuantifyCoordinate(p.z, origin.z, step, qz) && ok;
  return ok && IsValidStep(step) ? S_OK : E_INVALIDARG;
}

HRESULT RKMPolyStreamingTools::UnQuantifyPoint(unsigned int qx, unsigned int qy, unsigned int qz,
                                               const RKMMathPoint &origin, double step, RKMMathPoint &p)
{
  // No range checks: any code decodes, and a step of zero maps every code onto the origin.
  p.x = origin.x + static_cast<double>(qx) * step;
  p.y = origin.y + static_cast<double>(qy) * step;
  p.z = origin.z + static_cast<double>(qz) * step;
  return S_OK;
}

HRESULT RKMPolyStreamingTools::QuantifyUVCoord(const RKMMathPoint2D &uv, const RKMMathPoint2D &origin, double step,
                                               unsigned int &qu, unsigned int &qv)
{
  bool ok = QuantifyCoordinate(uv.x, origin.x, step, qu);
  ok = QuantifyCoordinate(uv.y, origin.y, step, qv) && ok;
  return ok && IsValidStep(step) ? S_OK : E_INVALIDARG;
}

HRESULT RKMPolyStreamingTools::UnQuantifyUVCoord(unsigned int qu, unsigned int qv, const RKMMathPoint2D &origin,
                                                 double step, RKMMathPoint2D &uv)
{
  uv.x = origin.x + static_cast<double>(qu) * step;
  uv.y = origin.y + static_cast<double>(qv) * step;
  return S_OK;
}

HRESULT RKMPolyStreamingTools::GetSphericalAngles(const RKMMathVector &v, double &theta, double &phi)
{
  // hypot rather than the square root of x² + y²: no overflow for large components.
  theta = std::atan2(std::hypot(v.x, v.y), v.z);
  phi = std::atan2(v.y, v.x);
  // theta, measured from +z, lies in [0, π] because hypot is not negative; the checks move phi
  // from atan2's range into [0, 2π].
  if (theta < 0.0)
    theta += RKM2PI;
  if (theta > RKM2PI)
    theta -= RKM2PI;
  if (phi < 0.0)
    phi += RKM2PI;
  if (phi > RKM2PI)
    phi -= RKM2PI;
  return S_OK;
}

HRESULT RKMPolyStreamingTools::GetVector(double theta, double phi, RKMMathVector &v)
{
  // Unit vector for polar angle theta from +z and azimuth phi in the xy plane.
  const double s = std::sin(theta);
  v.x = std::cos(phi) * s;
  v.y = std::sin(phi) * s;
  v.z = std::cos(theta);
  return S_OK;
}

HRESULT RKMPolyStreamingTools::QuantifyVector(const RKMMathVector &v, unsigned int &thetaCode, unsigned int &phiCode)
{
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
  {
    // Both codes are zeroed so callers never read leftovers.
    thetaCode = phiCode = 0;
    return E_INVALIDARG;
  }
  // Both angles lie in [0, 2π], so the scaled values stay below 65536 and convert safely.
  double theta, phi;
  GetSphericalAngles(v, theta, phi);
  // theta ≤ π, so theta codes stay at or below 32767 while phi codes use the full 16 bits.
  thetaCode = AngleCode(theta);
  phiCode = AngleCode(phi);
  return S_OK;
}

HRESULT RKMPolyStreamingTools::QuantifyVector(const RKMMathVector &v, unsigned int &q)
{
  unsigned int thetaCode, phiCode;
  const HRESULT hr = QuantifyVector(v, thetaCode, phiCode);
  // phi takes the high 16 bits and theta the low 16; on failure both are 0, so q is 0.
  q = (phiCode << 16) + thetaCode;
  return hr;
}

HRESULT RKMPolyStreamingTools::UnQuantifyVector(unsigned int thetaCode, unsigned int phiCode, RKMMathVector &v)
{
  return GetVector(CodeAngle(thetaCode), CodeAngle(phiCode), v);
}

HRESULT RKMPolyStreamingTools::UnQuantifyVector(unsigned int q, RKMMathVector &v)
{
  // Splits q back the way the packing overload built it.
  return UnQuantifyVector(q & 0xFFFFu, q >> 16, v);
}
