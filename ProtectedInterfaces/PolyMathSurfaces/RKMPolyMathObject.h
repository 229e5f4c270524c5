#pragma once

#include "RKMExport.h"

class RKMPolyMathCurve;
class RKMPolyMathSurface;
class RKMPolyMathQuadSurface;
class RKMPolyMathTriangleSurface;

/// Root of the parametric curves and surfaces: a type code and casts to the branches of the tree.
/// Objects are plain values; those made by Clone belong to the caller, who deletes them or calls
/// Release.
class RKM_EXPORT RKMPolyMathObject
{
public:
  /// Curves use the second byte, surfaces the third.
  enum Type
  {
    LineCurve = 0x1200,
    PolyLineCurve = 0x1300,
    CircleCurve = 0x1400,
    CubicBezierCurve = 0x1500,
    CubicBSplineCurve = 0x1600,
    CubicBSplineSurfaceIsopar = 0x1700,
    InQuadCurve = 0x1800,
    TriangleSideCurve = 0x1900,
    PlaneSurface = 0x120000,
    CylinderSurface = 0x130000,
    SphereSurface = 0x140000,
    TorusSurface = 0x150000,
    ConeSurface = 0x160000,
    CubicBSplineSurface = 0x170000,
    TriangleSurface = 0x180000,
    PNTriangleSurface = 0x190000,
    SolidOfRevolutionSurface = 0x1A0000
  };

  RKMPolyMathObject() = default;
  RKMPolyMathObject(const RKMPolyMathObject &) = default;
  RKMPolyMathObject &operator=(const RKMPolyMathObject &) = default;

  virtual Type GetType() const = 0;
  /// Each cast gives this object as that branch, or null when it is not of it.
  virtual RKMPolyMathCurve *CastAsCurve();
  virtual const RKMPolyMathCurve *CastAsCurve() const;
  virtual RKMPolyMathSurface *CastAsSurface();
  virtual const RKMPolyMathSurface *CastAsSurface() const;
  virtual RKMPolyMathQuadSurface *CastAsQuadSurface();
  virtual const RKMPolyMathQuadSurface *CastAsQuadSurface() const;
  virtual RKMPolyMathTriangleSurface *CastAsTriangleSurface();
  virtual const RKMPolyMathTriangleSurface *CastAsTriangleSurface() const;
  virtual ~RKMPolyMathObject();

  /// Deletes the object through its virtual destructor. Calling a member through a null pointer is
  /// undefined in C++, so a pointer that may be null goes through the static form, which does nothing
  /// for null.
  void Release();
  static void Release(RKMPolyMathObject *object);
};
