#include "RKMPolySegmentIntersector2D.h"

#include "IntersectSweep.h"
#include "RKMMathPoint2D.h"
#include "RKMPolyExactArithmetic.h"
#include "RKMPolyIntersectionPointClosestPointConstructor2D.h"
#include "RKMPolyIntersectionPointDefaultConstructor2D.h"
#include "RKMPolyPointSegmentIntersector2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
using namespace oracle;
using P = RKMMathPoint2D;
using Type = RKMPolyIntersection::Type;
using Error = RKMPolyIntersection::Error;
using Closest = RKMPolyIntersectionPointClosestPointConstructor2D;
using Constructor = RKMPolyIntersectionPointConstructor2D;

std::string Describe(const P &a, const P &b, const P &c, const P &d)
{
  return Str(a) + "-" + Str(b) + " vs " + Str(c) + "-" + Str(d);
}

bool InBox(const P &a, const P &b, const P &x)
{
  return std::fmin(a.x, b.x) <= x.x && x.x <= std::fmax(a.x, b.x) && std::fmin(a.y, b.y) <= x.y &&
         x.y <= std::fmax(a.y, b.y);
}

double DistanceToLine(const P &x, const P &a, const P &b)
{
  const long double ux = b.x - a.x, uy = b.y - a.y, wx = x.x - a.x, wy = x.y - a.y;
  return static_cast<double>(std::fabs(ux * wy - uy * wx) / std::sqrt(ux * ux + uy * uy));
}

// One query against the exact answer: code, type and error, colinearity, features, the constructed
// point (exact at a shared vertex, in both boxes, near the crossing where the data allow) and the
// closest extremity (exact on the small grid; after an overlap the one strictly inside the other).
std::string CheckSegments(RKMPolySegmentIntersector2D &seg, const RKMPolyExactArithmetic &arith, Layout layout,
                          const P &a, const P &b, const P &c, const P &d, const CrossAnswer &ans)
{
  Type type = RKMPolyIntersection::TypePoint;
  Error error = RKMPolyIntersection::ErrorUndetermined;
  const int plain = seg.Intersect(a, b, c, d), got = seg.Intersect(a, b, c, d, type, error);
  if (plain != got || got != ans.result)
    return "result " + std::to_string(plain) + "/" + std::to_string(got) + ", expected " + std::to_string(ans.result);
  using I = RKMPolyIntersection;
  static const Type kType[] = {I::TypeNone, I::TypePoint, I::TypeOverlap, I::TypeUndefined};
  static const Error kError[] = {I::ErrorNone, I::ErrorNone, I::ErrorColinear, I::ErrorDegenerate};
  if (type != kType[got < 0 ? 3 : got] || error != kError[got < 0 ? 3 : got])
    return "type " + std::to_string(type) + " error " + std::to_string(error);
  if (got >= 0 && seg.AreSegmentsColinear() != ans.colinear)
    return "AreSegmentsColinear " + std::to_string(seg.AreSegmentsColinear());
  const std::string want = got == 1 ? Str(ans.f[0]) + "x" + Str(ans.f[1]) : "?0x?0";
  if (EndFeatures(seg) != want)
    return "features " + EndFeatures(seg) + ", expected " + want;

  P out(-12345, -12345);
  const HRESULT hr = seg.ConstructIntersection(a, b, c, d, out);
  const double eps = arith.GetCoordinatePrecision(), ex = ans.x.x.get_d(), ey = ans.x.y.get_d();
  const double err = std::hypot(out.x - ex, out.y - ey);
  const bool gridded = arith.GetMode() == kGridded;
  std::string why;
  if (got != 1 && (hr != E_FAIL || !(out == P(-12345, -12345))))
    why = "ConstructIntersection after result " + std::to_string(got) + " gives " + std::to_string(hr);
  else if (got == 1 && hr != S_OK)
    why = "ConstructIntersection fails";
  else if (got == 1 && (ans.f[0].type == 1 || ans.f[1].type == 1) && !(Q(out) == ans.x))
    why = "ConstructIntersection is not the shared vertex " + Str(ans.x);
  else if (got == 1 && (!InBox(a, b, out) || !InBox(c, d, out)))
    why = "ConstructIntersection outside a segment's box";
  else if (got == 1 && layout == Layout::SmallGrid && err > (gridded ? 2 * eps : 1e-12))
    why = "ConstructIntersection " + std::to_string(err) + " from " + Str(ans.x);
  // On the lattice an extremity within the snapping tolerance of the other line is taken as the crossing.
  else if (got == 1 && layout == Layout::Lattice && gridded &&
           (DistanceToLine(out, a, b) > 5 * eps || DistanceToLine(out, c, d) > 5 * eps))
    why = "ConstructIntersection is off a line";
  else if (got == 1 && layout == Layout::Lattice && !gridded && err > 1e-9 * (1 + std::fabs(ex) + std::fabs(ey)))
    why = "ConstructIntersection " + std::to_string(err) + " from " + Str(ans.x);
  if (!why.empty())
    return why + ": " + Str(out);

  int which = -1, expect = got == 1 && layout == Layout::SmallGrid ? ClosestExtremity(Q(a), Q(b), Q(c), Q(d)) : -1;
  const HRESULT ce = seg.GetClosestExtremity(a, b, c, d, which);
  if (got == 2)
  {
    const QPoint q[4] = {Q(a), Q(b), Q(c), Q(d)};
    expect = 0;
    for (int k = 3; k >= 0; --k)
      if (const int s = k < 2 ? 0 : 2, x = k ^ 2; SegmentFeature(q[s], q[s + 1], q[x]).type == 2)
        expect = x + 1;
  }
  const bool ok = got == 1   ? ce == S_OK && which >= 1 && which <= 4 && (expect < 0 || which == expect)
                  : got == 2 ? ce == S_OK && which == expect
                             : ce == E_FAIL;
  return ok ? std::string()
            : "GetClosestExtremity " + std::to_string(ce) + " " + std::to_string(which) + ", expected " +
                  std::to_string(expect);
}

// Random segment pairs in their eight forms (SegmentForm): crossings, touching ends, collinear overlaps
// and gaps, single points. Then points and segments (seed + 10): where the point lies (1 at a, 3 at b,
// 2 inside), or nothing; a single-point segment leaves type and where alone when it misses the point.
using SegmentSweep = SweepTest;
TEST_P(SegmentSweep, MatchesExactAnswer)
{
  const SweepCase sc = GetParam();
  RKMPolyExactArithmetic arith(sc.mode);
  RKMPolySegmentIntersector2D seg(arith);
  for (Sweep<2> run(sc, kScale); run.Next();)
  {
    const P pt[4] = {run.src.Next(), run.src.Next(), run.src.Next(), run.src.Next()};
    std::string why;
    for (int form = 0; form < 8 && why.empty(); ++form)
    {
      const std::array<int, 4> i = SegmentForm(form);
      const P &a = pt[i[0]], &b = pt[i[1]], &c = pt[i[2]], &d = pt[i[3]];
      why = CheckSegments(seg, arith, sc.layout, a, b, c, d, IntersectSegments(Q(a), Q(b), Q(c), Q(d)));
      if (!why.empty())
        why = Describe(a, b, c, d) + ": " + why;
    }
    run.Check(why);
  }
  const Type kUnset = static_cast<Type>(77);
  const int kUnsetWhere = 55;
  const RKMPolyPointSegmentIntersector2D ps(arith);
  for (Sweep<2> run(SweepCase{sc.mode, sc.layout, sc.k, 100000, sc.seed + 10}, kScale); run.Next();)
  {
    const P a = run.src.Next(), b = run.src.Next(), p = run.src.Next();
    const QPoint qa = Q(a), qb = Q(b), qp = Q(p);
    const bool single = qa == qb, on = single ? qp == qa : OnClosedSegment(qa, qb, qp);
    const HRESULT wantHr = on ? S_OK : S_FALSE;
    const Type wantType = on ? RKMPolyIntersection::TypePoint : single ? kUnset : RKMPolyIntersection::TypeNone;
    const Error wantError = single ? RKMPolyIntersection::ErrorDegenerate : RKMPolyIntersection::ErrorNone;
    const int wantWhere = !on ? (single ? kUnsetWhere : 0) : single || !(qp == qa || qp == qb) ? 2 : qp == qa ? 1 : 3;
    Type type = kUnset, type2 = kUnset;
    Error error = RKMPolyIntersection::ErrorUndetermined, error2 = error;
    int where = kUnsetWhere;
    const HRESULT hr = ps.Intersect(a, b, p, type, error, &where), hr2 = ps.Intersect(a, b, p, type2, error2, nullptr);
    if (hr == wantHr && type == wantType && error == wantError && where == wantWhere && hr2 == hr && type2 == type &&
        error2 == error)
      continue;
    auto code = [](auto... v) { return ((std::to_string(v) + "/") + ...); };
    run.Check(Str(a) + "-" + Str(b) + " p " + Str(p) + ": got " + code(hr, type, error, where, hr2, type2, error2) +
              " expected " + code(wantHr, wantType, wantError, wantWhere));
  }
}
RKM_SWEEPS(SegmentSweep, SweepCase{kGridded, kSmallGrid, 3, 40000, 31}, SweepCase{kAdaptive, kSmallGrid, 4, 40000, 32},
           SweepCase{kGridded, kLattice, 4, 40000, 33}, SweepCase{kAdaptive, kLattice, 3, 40000, 34},
           SweepCase{kAdaptive, kSkewed, 3, 40000, 35}, SweepCase{kAdaptive, kExtreme, 4, 40000, 36});

// A caller's constructor is used for proper crossings and its failure comes through; without an
// arithmetic every query is undetermined. The sweep covers the rest with the default constructor.
TEST(Segment2D, CallerConstructorAndNoArithmetic)
{
  for (Mode m : kModes)
  {
    RKMPolyExactArithmetic arith(m);
    // d lies 0.35 from ab's line, inside ab's box, the rest farther; with (1, 3) all are too far.
    Closest closest(0.75);
    RKMPolySegmentIntersector2D withCaller(arith, closest);
    const P a(0, 0), b(4, 4), c(3, 0), d(1.5, 2);
    P out;
    EXPECT_TRUE(withCaller.Intersect(a, b, c, d) == 1 && withCaller.ConstructIntersection(a, b, c, d, out) == S_OK &&
                out == d);
    out = P(7, 7);
    EXPECT_TRUE(withCaller.Intersect(a, b, c, P(1, 3)) == 1 &&
                FAILED(withCaller.ConstructIntersection(a, b, c, P(1, 3), out)) && out == P(7, 7));
  }
  RKMPolySegmentIntersector2D none(static_cast<const RKMPolyExactArithmetic *>(nullptr));
  Type type;
  Error error;
  P out;
  const P o(0, 0), e(2, 0);
  EXPECT_TRUE(none.Intersect(o, e, P(1, -1), P(1, 1), type, error) == -1 &&
              type == RKMPolyIntersection::TypeUndefined && error == RKMPolyIntersection::ErrorUndetermined);
  EXPECT_EQ(none.ConstructIntersection(o, e, P(1, -1), P(1, 1), out), E_FAIL);
}

// Ties go to the first extremity; a single-point segment measures the other one's ends to its point.
// Then the exact squared distances on random small-grid data decide.
TEST(ClosestPointConstructor, FindClosestExtremity)
{
  const struct
  {
    P a, b, c, d;
    int which;
    double d2;
  } cases[] = {{P(0, 1), P(4, 3), P(0, 0), P(4, 0), 3, 0.8},
               {P(-1, -1), P(1, 1), P(-1, 1), P(1, -1), 1, 2.0},
               {P(0, 3), P(2, 0), P(2, 0), P(5, 1), 2, 0.0},
               {P(0, 3), P(4, 1), P(4, 0), P(4, 0), 3, 0.8},
               {P(4, 0), P(4, 0), P(0, 3), P(4, 1), 1, 0.8}};
  for (const auto &k : cases)
  {
    double d2 = -1;
    EXPECT_EQ(Closest::FindClosestExtremity(k.a, k.b, k.c, k.d, d2), k.which) << Describe(k.a, k.b, k.c, k.d);
    EXPECT_DOUBLE_EQ(d2, k.d2) << Describe(k.a, k.b, k.c, k.d);
  }
  for (Sweep<2> run(SweepCase{kGridded, kSmallGrid, 4, 50000, 51}, kScale); run.Next();)
  {
    const P a = run.src.Next(), b = run.src.Next(), c = run.src.Next(), d = run.src.Next();
    double d2;
    const int got = a == b || c == d ? 0 : Closest::FindClosestExtremity(a, b, c, d, d2);
    const int want = a == b || c == d ? 0 : ClosestExtremity(Q(a), Q(b), Q(c), Q(d));
    run.Check(
        got == want ? "" : Describe(a, b, c, d) + " got " + std::to_string(got) + ", expected " + std::to_string(want));
  }
}

// The closest-point constructor takes the extremity nearest the other line inside the other's box within
// the tolerance, or fails leaving out alone; the default one the lines' crossing (the sweep checks it on
// grid data), or an extremity within its tolerance of the other line, clamped into both boxes.
TEST(PointConstructors, KnownCases)
{
  const RKMPolyIntersectionPointDefaultConstructor2D exact(0.0), loose(0.5);
  const Closest closest(0.6);
  const struct
  {
    const Constructor *con;
    P a, b, c, d;
    HRESULT hr;
    P out;
  } cases[] = {{&closest, P(0, 0), P(4, 4), P(1, 1.5), P(3, -1), S_OK, P(1, 1.5)},
               {&closest, P(0, 0), P(4, 1), P(0.4, -0.05), P(2, 0.9), S_OK, P(2, 0.9)},
               {&closest, P(0, 0), P(4, 4), P(1, 3), P(3, 1), E_FAIL, P(9, 9)},
               {&exact, P(0, 0), P(4, 4), P(1, 1.5), P(3, 0), S_OK, P(9.0 / 7, 9.0 / 7)},
               {&loose, P(0, 0), P(4, 4), P(1, 1.5), P(3, 0), S_OK, P(1, 1.5)},
               {&exact, P(0, 0), P(4, 0), P(3, -2), P(5, 0), S_OK, P(4, 0)}};
  for (const auto &k : cases)
  {
    P out(9, 9);
    const HRESULT hr = k.con->Compute(k.a, k.b, k.c, k.d, out);
    EXPECT_TRUE(k.hr == S_OK ? hr == S_OK : FAILED(hr)) << Describe(k.a, k.b, k.c, k.d);
    EXPECT_LE(std::hypot(out.x - k.out.x, out.y - k.out.y), 1e-12) << Describe(k.a, k.b, k.c, k.d) << Str(out);
  }
}

// Non-finite coordinates never give a NaN point reported as a success; a failure leaves out alone.
TEST(PointConstructors, NonFiniteInput)
{
  const double inf = std::numeric_limits<double>::infinity();
  for (double tol : {0.0, 0.5, inf})
  {
    const RKMPolyIntersectionPointDefaultConstructor2D def(tol);
    const Closest closest(tol);
    for (int slot = 0; slot < 8; ++slot)
      for (double s : {std::numeric_limits<double>::quiet_NaN(), inf, -inf})
      {
        double v[8] = {0, 0, 4, 4, 0, 4, 4, 0};
        v[slot] = s;
        const P a(v[0], v[1]), b(v[2], v[3]), c(v[4], v[5]), d(v[6], v[7]);
        for (const Constructor *con :
             {static_cast<const Constructor *>(&def), static_cast<const Constructor *>(&closest)})
        {
          P out(7, 7);
          const bool ok = con->Compute(a, b, c, d, out) == S_OK;
          EXPECT_TRUE(ok ? !std::isnan(out.x) && !std::isnan(out.y) : out == P(7, 7))
              << "tolerance " << tol << ": " << Describe(a, b, c, d) << " gives " << Str(out);
        }
      }
  }
}

} // namespace
