#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

class RKMMathVector;

/// Local frames: completing a direction to an orthonormal basis, and angles measured in a frame.
class RKM_EXPORT RKMPolyCoodinatesSystemUtil
{
public:
  virtual ~RKMPolyCoodinatesSystemUtil();

  /// Unit u and v such that (u, v, n/|n|) is an orthonormal right-handed frame (u × v = n/|n|), for n of
  /// any non-zero finite length. v is n × x̂ when |n.x| ≤ 0.8·|n|, n × ŷ otherwise (normalised), so
  /// that it never comes from a nearly parallel pair; u = v × n. For n = (0, 0, 1): u = x̂, v = ŷ.
  /// E_FAIL, with u and v unchanged, for a zero or non-finite n; S_OK otherwise.
  static HRESULT CompleteBasis(const RKMMathVector &n, RKMMathVector &u, RKMMathVector &v);

  /// Angle of w from u in the frame of unit vectors (u, v), for unit w: θ = arccos(u·w) in [0, π]
  /// (u·w beyond ±1 by rounding taken as ±1), negated when v·w < 0; so in (−π, π]. 0 when u·w is not
  /// a number.
  static double GetAngle(const RKMMathVector &u, const RKMMathVector &v, const RKMMathVector &w);
  /// As GetAngle, but 2π − θ when v·w < 0: in [0, 2π).
  static double GetOrientedAngle(const RKMMathVector &u, const RKMMathVector &v, const RKMMathVector &w);
};
