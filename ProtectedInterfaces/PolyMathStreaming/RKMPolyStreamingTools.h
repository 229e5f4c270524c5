#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathPoint;
class RKMMathPoint2D;
class RKMMathVector;

/// Bit conversion, float bit access, and quantisation of points, (u, v) coordinates and unit vectors
/// for the compact field streams.
class RKM_EXPORT RKMPolyStreamingTools
{
public:
  RKMPolyStreamingTools() = delete;

  /// The low count bits of x into bits[0 .. count − 1], most significant first, one per byte (0 or 1).
  /// E_INVALIDARG, nothing written, when count > 32 or bits is null with count > 0.
  static HRESULT UInt2Bits(unsigned int x, unsigned int count, unsigned char *bits);
  /// The inverse of UInt2Bits: x from count bytes, most significant first, each read by its lowest
  /// bit. E_INVALIDARG and x = 0 when count > 32 or bits is null with count > 0.
  static HRESULT Bits2UInt(unsigned int count, const unsigned char *bits, unsigned int &x);

  /// The float's 32 bits as an unsigned integer, and back; every pattern (NaN payloads, −0) kept.
  static HRESULT QuantifyFloat(float f, unsigned int &q);
  static HRESULT UnQuantifyFloat(unsigned int q, float &f);

  /// Each code is (p − origin) / step truncated toward zero. E_INVALIDARG when step is not finite and
  /// positive, or when a coordinate is NaN, below the origin or 2^32 steps or more above it; the codes
  /// are then clamped to [0, 2^32 − 1], NaN giving 0. Codes in range are kept either way.
  static HRESULT QuantifyPoint(const RKMMathPoint &p, const RKMMathPoint &origin, double step, unsigned int &qx,
                               unsigned int &qy, unsigned int &qz);
  /// origin + q·step for each coordinate: within one step below the point quantised.
  static HRESULT UnQuantifyPoint(unsigned int qx, unsigned int qy, unsigned int qz, const RKMMathPoint &origin,
                                 double step, RKMMathPoint &p);
  /// QuantifyPoint for (u, v) coordinates, with the same failures.
  static HRESULT QuantifyUVCoord(const RKMMathPoint2D &uv, const RKMMathPoint2D &origin, double step,
                                 unsigned int &qu, unsigned int &qv);
  static HRESULT UnQuantifyUVCoord(unsigned int qu, unsigned int qv, const RKMMathPoint2D &origin, double step,
                                   RKMMathPoint2D &uv);

  /// theta = atan2(√(x² + y²), z) in [0, π], phi = atan2(y, x) brought into [0, 2π].
  static HRESULT GetSphericalAngles(const RKMMathVector &v, double &theta, double &phi);
  /// (cos phi · sin theta, sin phi · sin theta, cos theta).
  static HRESULT GetVector(double theta, double phi, RKMMathVector &v);

  /// The direction of v (its length is not kept) as two angle codes on 16 bits, each angle scaled by
  /// 65535 / 2π and truncated toward zero: thetaCode ≤ 32767, phiCode ≤ 65535. A decoded angle lies
  /// within 2π / 65535 below the angle coded. E_INVALIDARG, both codes 0, for a non-finite v.
  static HRESULT QuantifyVector(const RKMMathVector &v, unsigned int &thetaCode, unsigned int &phiCode);
  /// Both codes in one: (phiCode << 16) + thetaCode; 0 and E_INVALIDARG for a non-finite v.
  static HRESULT QuantifyVector(const RKMMathVector &v, unsigned int &q);
  /// The unit vector at the angles code·2π / 65535.
  static HRESULT UnQuantifyVector(unsigned int thetaCode, unsigned int phiCode, RKMMathVector &v);
  /// theta from the low 16 bits of q, phi from the high 16 bits.
  static HRESULT UnQuantifyVector(unsigned int q, RKMMathVector &v);
};
