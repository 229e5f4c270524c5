// Every kind of the model: its type code, each cast (only its own is non-null, const and not), and
// its Accept reaching the visitor's VisitConcrete of that kind, or answering without a visit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RKMMathLine.h"
#include "RKMMathPoint.h"
#include "RKMPolyMathCircleCurve.h"
#include "RKMPolyMathConeSurface.h"
#include "RKMPolyMathCurveConstVisitor.h"
#include "RKMPolyMathCurveVisitor.h"
#include "RKMPolyMathCylinderSurface.h"
#include "RKMPolyMathInQuadCurve.h"
#include "RKMPolyMathLineCurve.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathPolyLineCurve.h"
#include "RKMPolyMathSolidOfRevolutionSurface.h"
#include "RKMPolyMathSphereSurface.h"
#include "RKMPolyMathSurfaceConstVisitor.h"
#include "RKMPolyMathSurfaceVisitor.h"
#include "RKMPolyMathTorusSurface.h"
#include "RKMPolyMathTriangleSideCurve.h"
#include "RKMPolyMathTriangleSurfaceWithSupport.h"

namespace
{
using Obj = RKMPolyMathObject;

/// Records which VisitConcrete ran, as the index of its kind in the visitor's slot order.
template <bool Const>
struct Recorder : std::conditional_t<Const, RKMPolyMathSurfaceConstVisitor, RKMPolyMathSurfaceVisitor>
{
  // Ref is const S & for the const recorder and S & otherwise, so one template overrides the
  // matching signatures of either visitor base.
  template <class S>
  using Ref = std::conditional_t<Const, const S &, S &>;
  // Holds -1 until a VisitConcrete runs. The test compares it with Kind::slot, so a kind that
  // reaches none of these overrides leaves -1.
  int seen = -1;
  HRESULT VisitConcrete(Ref<RKMPolyMathTorusSurface>) override { return Seen(0); }
  HRESULT VisitConcrete(Ref<RKMPolyMathSphereSurface>) override { return Seen(1); }
  HRESULT VisitConcrete(Ref<RKMPolyMathSolidOfRevolutionSurface>) override { return Seen(2); }
  HRESULT VisitConcrete(Ref<RKMPolyMathPlaneSurface>) override { return Seen(3); }
  HRESULT VisitConcrete(Ref<RKMPolyMathCylinderSurface>) override { return Seen(4); }
  HRESULT VisitConcrete(Ref<RKMPolyMathConeSurface>) override { return Seen(6); }
  HRESULT VisitConcrete(Ref<RKMPolyMathTriangleSurfaceWithSupport>) override { return Seen(7); }
  // Stores the kind's index and answers S_OK, which the test expects from Visit for every surface
  // kind.
  HRESULT Seen(int k)
  {
    seen = k;
    return S_OK;
  }
};

// Counts calls of its two overrides. None of the curve kinds built in the test is either of those
// types, so visits must stay zero while Visit still answers S_OK or E_FAIL.
template <bool Const>
struct CurveRecorder : std::conditional_t<Const, RKMPolyMathCurveConstVisitor, RKMPolyMathCurveVisitor>
{
  template <class S>
  using Ref = std::conditional_t<Const, const S &, S &>;
  int visits = 0;
  HRESULT VisitConcrete(Ref<RKMPolyMathCubicBSplineSurfaceIsopar>) override { return ++visits, S_OK; }
  HRESULT VisitConcrete(Ref<RKMPolyMathCubicBezierCurve>) override { return ++visits, S_OK; }
};

/// A visitor that overrides nothing: every kind falls to VisitDefault.
struct Silent : RKMPolyMathSurfaceVisitor
{
};

// One row of the table the test walks: an owned object, plus the type code, casts and visit it
// must show.
struct Kind
{
  std::string name;
  std::unique_ptr<Obj> object;
  Obj::Type type;
  /// The index of its own cast among the curve casts or the surface casts; for surfaces, also the
  /// visitor slot (-1: none).
  int cast, slot;
};

/// The casts of each branch, in their declaration order, const and not; each answers whether the
/// object came back.
std::vector<std::function<bool(Obj &)>> CurveCasts()
{
  using C = RKMPolyMathCurve;
  // Wraps a generic cast so that it runs on the same curve through a non-const and a const
  // pointer; the two results must agree, and the non-const one is returned. CastAsCurve's result
  // is dereferenced, so this list is used only when the type code says curve.
  const auto both = [](auto f) {
    return [f](Obj &o) {
      C *c = o.CastAsCurve();
      const C *k = c;
      const bool a = f(*c) != nullptr, b = f(*k) != nullptr;
      EXPECT_EQ(a, b) << "const and non-const casts differ";
      return a;
    };
  };
  // Position in this list is what Kind::cast names; for example, in-quad expects 6 (CastAsInQuad)
  // and side expects 7 (CastAsTriangleSide).
  return {both([](auto &c) { return c.CastAsLine(); }),       both([](auto &c) { return c.CastAsPolyLine(); }),
          both([](auto &c) { return c.CastAsCircle(); }),     both([](auto &c) { return c.CastAsCubicBezier(); }),
          both([](auto &c) { return c.CastAsCubicBSpline(); }), both([](auto &c) { return c.CastAsCubicBSplineIsopar(); }),
          both([](auto &c) { return c.CastAsInQuad(); }),     both([](auto &c) { return c.CastAsTriangleSide(); })};
}

// Pairs const and non-const casts in the same way as CurveCasts, but for surfaces; the object must
// be a surface.
std::vector<std::function<bool(Obj &)>> SurfaceCasts()
{
  using S = RKMPolyMathSurface;
  const auto both = [](auto f) {
    return [f](Obj &o) {
      S *s = o.CastAsSurface();
      const S *k = s;
      const bool a = f(*s) != nullptr, b = f(*k) != nullptr;
      EXPECT_EQ(a, b) << "const and non-const casts differ";
      return a;
    };
  };
  // Nine casts, indexed 0 to 8. The cone's 6 is CastAsCone, and the triangle support's -1 matches
  // no index, so every one of these must return null for it.
  return {both([](auto &s) { return s.CastAsTorus(); }),    both([](auto &s) { return s.CastAsSphere(); }),
          both([](auto &s) { return s.CastAsSolidOfRevolution(); }), both([](auto &s) { return s.CastAsPlane(); }),
          both([](auto &s) { return s.CastAsCylinder(); }), both([](auto &s) { return s.CastAsCubicBSpline(); }),
          both([](auto &s) { return s.CastAsCone(); }),     both([](auto &s) { return s.CastAsBox(); }),
          both([](auto &s) { return s.CastAsCapsule(); })};
}
}

TEST(RKMPolyMathModel, EveryKindHasItsTypeItsCastsAndItsVisit)
{
  const RKMMathPoint o(0, 0, 0), x(1, 0, 0);
  const RKMMathVector z(0, 0, 1);
  static const RKMMathPoint profile[3] = {{2, 0, 0}, {2, 0, 1}, {3, 0, 1}};
  RKMPolyMathPlaneSurface plane;
  RKMPolyMathSphereSurface sphere(o, 1.0);
  RKMPolyMathLineCurve axisLine(o, x);
  // Built on the local plane by address. The side curve and the copied support below are built
  // from it.
  RKMPolyMathTriangleSurfaceWithSupport support(&plane, 0, 0, 1, 0, 0, 1);
  std::vector<Kind> kinds;
  kinds.push_back({"line", std::make_unique<RKMPolyMathLineCurve>(o, x), Obj::LineCurve, 0, -1});
  kinds.push_back({"polyline", std::make_unique<RKMPolyMathPolyLineCurve>(profile, 3), Obj::PolyLineCurve, 1, -1});
  kinds.push_back({"circle", std::make_unique<RKMPolyMathCircleCurve>(o, z, 1.0), Obj::CircleCurve, 2, -1});
  // An in-quad curve over the local sphere; its cast index is 6 and its Visit is expected to
  // answer E_FAIL.
  kinds.push_back({"in-quad", std::make_unique<RKMPolyMathInQuadCurve>(sphere, 0, 0, 1, 1), Obj::InQuadCurve, 6, -1});
  kinds.push_back({"side", std::make_unique<RKMPolyMathTriangleSideCurve>(support, 1u), Obj::TriangleSideCurve, 7, -1});
  kinds.push_back({"torus", std::make_unique<RKMPolyMathTorusSurface>(o, z, 3.0, 1.0), Obj::TorusSurface, 0, 0});
  kinds.push_back({"sphere", std::make_unique<RKMPolyMathSphereSurface>(o, 1.0), Obj::SphereSurface, 1, 1});
  // Turns the local axisLine about the z line through o, with a turn of 1.0.
  kinds.push_back({"revolution",
                   std::make_unique<RKMPolyMathSolidOfRevolutionSurface>(RKMMathLine(o, z), &axisLine, 1.0),
                   Obj::SolidOfRevolutionSurface, 2, 2});
  kinds.push_back({"plane", std::make_unique<RKMPolyMathPlaneSurface>(), Obj::PlaneSurface, 3, 3});
  kinds.push_back({"cylinder", std::make_unique<RKMPolyMathCylinderSurface>(o, z, 1.0), Obj::CylinderSurface, 4, 4});
  kinds.push_back({"cone", std::make_unique<RKMPolyMathConeSurface>(o, z, 0.5), Obj::ConeSurface, 6, 6});
  kinds.push_back({"support", std::make_unique<RKMPolyMathTriangleSurfaceWithSupport>(support), Obj::TriangleSurface,
                   -1, 7});

  const auto curveCasts = CurveCasts();
  const auto surfaceCasts = SurfaceCasts();
  for (Kind &k : kinds)
  {
    SCOPED_TRACE(k.name);
    Obj &obj = *k.object;
    const Obj &cobj = obj;
    EXPECT_EQ(obj.GetType(), k.type);
    // Every type code below 0x10000 is taken as a curve and every other code as a surface; all the
    // cast checks below follow this split.
    const bool curve = k.type < 0x10000;
    EXPECT_EQ(obj.CastAsCurve() != nullptr, curve);
    EXPECT_EQ(cobj.CastAsCurve() != nullptr, curve);
    EXPECT_EQ(obj.CastAsSurface() != nullptr, !curve);
    EXPECT_EQ(cobj.CastAsSurface() != nullptr, !curve);
    const bool triangle = k.type == Obj::TriangleSurface;
    // Every surface kind except the triangle support must also be a quad surface, and only the
    // triangle support may be a triangle surface.
    EXPECT_EQ(obj.CastAsQuadSurface() != nullptr, !curve && !triangle);
    EXPECT_EQ(cobj.CastAsQuadSurface() != nullptr, !curve && !triangle);
    EXPECT_EQ(obj.CastAsTriangleSurface() != nullptr, triangle);
    EXPECT_EQ(cobj.CastAsTriangleSurface() != nullptr, triangle);
    const auto &casts = curve ? curveCasts : surfaceCasts;
    // At each position i the cast must be non-null exactly when i is the kind's own cast index.
    for (size_t i = 0; i < casts.size(); ++i)
      EXPECT_EQ(casts[i](obj), static_cast<int>(i) == k.cast) << "cast " << i;

    if (curve)
    {
      // Only the B-spline isoparametric and Bézier curves visit; the others answer at once.
      CurveRecorder<false> v;
      CurveRecorder<true> cv;
      // In-quad and triangle-side curves answer E_FAIL, while line, polyline and circle answer
      // S_OK; none reaches a VisitConcrete.
      const HRESULT expected = k.type == Obj::InQuadCurve || k.type == Obj::TriangleSideCurve ? E_FAIL : S_OK;
      EXPECT_EQ(v.Visit(*obj.CastAsCurve()), expected);
      EXPECT_EQ(cv.Visit(*cobj.CastAsCurve()), expected);
      EXPECT_EQ(v.visits + cv.visits, 0);
      continue;
    }
    Recorder<false> v;
    Recorder<true> cv;
    // Both recorders must reach the override for the kind's slot; the cone, for example, sets seen
    // to 6.
    EXPECT_EQ(v.Visit(*obj.CastAsSurface()), S_OK);
    EXPECT_EQ(cv.Visit(*cobj.CastAsSurface()), S_OK);
    EXPECT_EQ(v.seen, k.slot);
    EXPECT_EQ(cv.seen, k.slot);
    // With nothing overridden, Visit must fall to VisitDefault and answer E_NOTIMPL for each
    // surface kind.
    Silent silent;
    EXPECT_EQ(silent.Visit(*obj.CastAsSurface()), E_NOTIMPL);
  }
  // Release must accept null. The second call first takes the line out of its unique_ptr, so the
  // vector does not delete it again when it goes out of scope.
  RKMPolyMathObject::Release(nullptr);
  RKMPolyMathObject::Release(kinds[0].object.release());
}
