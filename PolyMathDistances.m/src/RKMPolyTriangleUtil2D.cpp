/*
 * Lifts 2D triangles to the plane z = 0 and reuses RKMPolyBarLengths for their bar lengths, height
 * and angle cosines.
 */
#include "RKMPolyTriangleUtil2D.h"

#include "RKMMathPoint2D.h"
#include "RKMPolyScaledDifferences.h"

namespace
{
RKMPolyBarLengths Bars(const RKMMathPoint2D &a, const RKMMathPoint2D &b, const RKMMathPoint2D &c)
{
  return RKMPolyBarLengths({a.x, a.y, 0.0}, {b.x, b.y, 0.0}, {c.x, c.y, 0.0});
}
} // namespace

int RKMPolyTriangleUtil2D::GetBarLengthsAndHeight(const RKMMathPoint2D &a, const RKMMathPoint2D &b,
                                                  const RKMMathPoint2D &c, double &L0, double &L1, double &L2,
                                                  double &h)
{
  const RKMPolyBarLengths bars = Bars(a, b, c);
  L0 = bars.L[0];
  L1 = bars.L[1];
  L2 = bars.L[2];
  h = bars.Height();
  // Returns the vertex opposite the longest bar (bar 0 faces c, bar 1 faces a, bar 2 faces b);
  // ties keep bar 0, then bar 1, and all-zero scaled lengths give 2.
  int opposite = 2;
  double longest = bars.l[0];
  if (bars.l[1] > longest)
  {
    opposite = 0;
    longest = bars.l[1];
  }
  if (bars.l[2] > longest)
    opposite = 1;
  return opposite;
}

void RKMPolyTriangleUtil2D::GetTriangleAngleCosines(const RKMMathPoint2D &a, const RKMMathPoint2D &b,
                                                    const RKMMathPoint2D &c, double &cosA, double &cosB, double &cosC)
{
  const RKMPolyBarLengths bars = Bars(a, b, c);
  double cosines[3];
  // If any cosine cannot be formed, all three are set to 1 and none of the computed ones is kept.
  for (int i = 0; i < 3; ++i)
    if (!bars.Cosine(i, cosines[i]))
    {
      cosA = cosB = cosC = 1.0;
      return;
    }
  cosA = cosines[0];
  cosB = cosines[1];
  cosC = cosines[2];
}
