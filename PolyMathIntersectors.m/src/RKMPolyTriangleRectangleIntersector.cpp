/*
 * Decides whether a triangle meets a planar convex quadrilateral, using exact orientation
 * predicates. Intersect places the triangle's vertices against the quadrilateral's plane and the
 * corners against the triangle's plane. It fills the caller's sign arrays only where they hold
 * kUnknown, so signs found once are kept for later calls. It rejects when all the signs agree,
 * reports coplanar cases by their own codes, and otherwise hands the signs to IntersectionTest,
 * which picks start vertices and settles the case with two more orientation tests.
 */
#include "RKMPolyTriangleRectangleIntersector.h"

#include "RKMPolyCanonicalStart.h"
#include "RKMPolyExactArithmetic.h"

#include "RKMMathPoint.h"
#include "RKMSysServices.h"

#include <utility>

namespace
{
// Marks a sign not yet computed; computed signs are −1, 0 or 1.
constexpr int kUnknown = 2;

// The rectangle's start corner for each pattern of corner signs (s0 s1 s2 s3, "2" a fourth corner left
// uncomputed); -1 for the patterns no planar convex quadrilateral gives.
struct StartCorners
{
  signed char corner[3][3][3][4];

  StartCorners() : corner{}
  {
    for (auto &a : corner)
      for (auto &b : a)
        for (auto &c : b)
          for (signed char &d : c)
            d = -1;
    static const char *const kPatterns[] = {
        "---0:3", "---+:3", "--0-:2", "--00:2", "--0+:3", "--+-:2", "--+0:2", "--++:2", "-0--:1", "-0-2:1",
        "-00-:1", "-0+-:2", "-0+0:2", "-0++:0", "-+--:1", "-+-2:1", "-+0-:1", "-+02:1", "-++-:1", "-++0:0",
        "-+++:0", "0---:0", "0--0:3", "0--+:3", "0-0+:3", "0-02:3", "0-++:1", "0-+2:1", "00--:0", "00++:2",
        "0+--:1", "0+-2:1", "0+0-:1", "0+02:1", "0++-:3", "0++0:1", "0+++:0", "+---:0", "+--0:0", "+--+:3",
        "+-0+:1", "+-02:1", "+-++:1", "+-+2:1", "+0--:0", "+0-0:0", "+0-+:2", "+00+:3", "+0++:1", "+0+2:1",
        "++--:0", "++-0:2", "++-+:2", "++0-:3", "++00:0", "++0+:2", "+++-:3", "+++0:3"};
    // Maps '-', '0' and '+' to 0, 1 and 2, and '2' to 3, matching the sign + 1 index that Of uses.
    auto sign = [](char c) { return c == '-' ? 0 : c == '0' ? 1 : c == '+' ? 2 : 3; };
    for (const char *p : kPatterns)
      corner[sign(p[0])][sign(p[1])][sign(p[2])][sign(p[3])] = static_cast<signed char>(p[5] - '0');
  }

  // rp[0] to rp[2] must already be computed, which InitRPositions ensures; only rp[3] may still be
  // kUnknown.
  int Of(const int *rp) const { return corner[rp[0] + 1][rp[1] + 1][rp[2] + 1][rp[3] == kUnknown ? 3 : rp[3] + 1]; }
};
}

void RKMPolyTriangleRectangleIntersector::InitTPositions(const RKMMathPoint *T, const RKMMathPoint *R, int *tp) const
{
  // Only entries still kUnknown are computed, so signs passed in by the caller are reused.
  for (int i = 0; i < 3; ++i)
    if (tp[i] == kUnknown)
      tp[i] = m_arithmetic->Orientation3D(R[0], R[1], R[2], T[i]);
}

void RKMPolyTriangleRectangleIntersector::InitRPositions(const RKMMathPoint *T, const RKMMathPoint *R, int *rp,
                                                         bool all) const
{
  for (int j = 0; j < 3; ++j)
    if (rp[j] == kUnknown)
      rp[j] = m_arithmetic->Orientation3D(T[0], T[1], T[2], R[j]);
  // Corners 0–2 alternating across the plane already fix the start corner: corner 3 is not needed.
  const bool alternating = rp[0] != rp[1] && rp[1] != rp[2] && (rp[1] != 0 || rp[0] == rp[2]);
  // For example, (1, −1, 1) and (1, 0, 1) leave corner 3 alone, while (1, 0, −1) computes it.
  if (rp[3] == kUnknown && (all || !alternating))
    rp[3] = m_arithmetic->Orientation3D(T[0], T[1], T[2], R[3]);
}

int RKMPolyTriangleRectangleIntersector::Intersect(const RKMMathPoint *T, const RKMMathPoint *R, int *triangleSigns,
                                                   int *rectangleSigns) const
{
  if (!T || !R || !m_arithmetic)
    return ResultUndetermined;
  int localT[3] = {kUnknown, kUnknown, kUnknown}, localR[4] = {kUnknown, kUnknown, kUnknown, kUnknown};
  // A null array falls back to a local one, so nothing is cached for the caller.
  int *tp = triangleSigns ? triangleSigns : localT;
  int *rp = rectangleSigns ? rectangleSigns : localR;

  InitTPositions(T, R, tp);
  const int tsum = tp[0] + tp[1] + tp[2];
  if (tsum == 3 || tsum == -3)
    return ResultDisjoint;
  if (tp[0] == 0 && tp[1] == 0 && tp[2] == 0)
  {
    // The next test reads rp[3], so all four corners are computed here.
    InitRPositions(T, R, rp, true);
    return rp[0] == 0 && rp[1] == 0 && rp[2] == 0 && rp[3] != 0 ? ResultCornersInPlane : ResultCoplanar;
  }
  InitRPositions(T, R, rp, false);
  // An uncomputed rp[3] adds nothing, so ±4 arises only when all four corners were computed and
  // lie on one side.
  int rsum = 0;
  for (int j = 0; j < 4; ++j)
    if (rp[j] != kUnknown)
      rsum += rp[j];
  if (rsum == 4 || rsum == -4)
    return ResultDisjoint;
  // Here rp[3] was computed, since (0, 0, 0) is not alternating, so a sum of 0 puts every corner
  // in the plane of the triangle, which does not lie in it.
  if (rp[0] == 0 && rp[1] == 0 && rp[2] == 0 && rsum == 0)
    return ResultRectangleInPlane;
  return IntersectionTest(T, R, tp, rp);
}

int RKMPolyTriangleRectangleIntersector::IntersectionTest(const RKMMathPoint *T, const RKMMathPoint *R, const int *tp,
                                                          const int *rp) const
{
  static const StartCorners kStart;
  const int k = RKMPolyCanonicalStartVertex(tp[0], tp[1], tp[2]);
  // q and r follow k cyclically.
  int q = (k + 1) % 3, r = (k + 2) % 3;
  const int m = kStart.Of(rp);
  // The table lacks only patterns that no planar convex quadrilateral gives, so -1 leads to the
  // fatal error.
  if (m == -1)
    RKMFatalError("PolyMathIntersectors",
                  R"(RezazizuviVaveverodiz\PolyMathIntersectors.m\src\RKMPolyTriangleRectangleIntersector)",
                  "RKMPolyTriangleRectangleIntersector::IntersectionTest", "AssertionFailed:k != -1",
                  "(the quadrilateral is not planar and convex)", 146);
  const int m1 = (m + 1) % 4, m2 = (m + 2) % 4, m3 = (m + 3) % 4;
  // q and r are swapped when corner m is below the triangle's plane, or on it with corner m1
  // above.
  if (rp[m] < 0 || (rp[m] == 0 && rp[m1] > 0))
    std::swap(q, r);
  int e, f, g, h;
  // The rectangle corners e, f, g and h are chosen from the sign of vertex k and from whether
  // corners m and m1 share a side.
  if (tp[k] >= 0 && !(tp[k] == 0 && tp[q] > 0))
    e = m3, f = m2, g = m, h = m1;
  else if (rp[m] == rp[m1])
    e = m2, f = m3, g = m1, h = m;
  else
    e = m1, f = m2, g = m, h = m3;
  if (rp[g] != rp[h])
    f = h, h = g;
  // The shapes are disjoint when either of the two orientations, one for each triangle edge from
  // k, is positive; otherwise they meet.
  if (m_arithmetic->Orientation3D(T[k], T[q], R[h], R[f]) > 0)
    return ResultDisjoint;
  if (m_arithmetic->Orientation3D(T[k], T[r], R[e], R[g]) > 0)
    return ResultDisjoint;
  return ResultMeet;
}
