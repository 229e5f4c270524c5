/*
 * Fills the eight corners of an axis-aligned or oriented box, placed by an optional
 * transformation, together with error, a bound on how far rounding moved them, and size, their
 * largest 1-norm, which later side tests turn into slack. Each Set returns false before writing
 * anything when the box has no limits or is undefined, and it calls Measure only after all corners
 * are in place.
 */
#include "RKMPolyBVPlacedCorners.h"

#include "RKMPolyAABB.h"
#include "RKMPolyOBB.h"

#include "RKMMathOBBBase.h"
#include "RKMMathTransformation.h"

#include <cfloat>
#include <cmath>

namespace
{
double Norm1(const RKMMathPoint &p) { return std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z); }

void Measure(RKMPolyBVPlacedCorners &c)
{
  // Reset first, because the loop only raises size with fmax.
  c.size = 0.0;
  for (const RKMMathPoint &p : c.corner)
    c.size = std::fmax(c.size, Norm1(p));
}
}

bool RKMPolyBVPlacedCorners::Set(const RKMPolyAABB &box, const RKMMathTransformation *T)
{
  double x[2], y[2], z[2];
  if (FAILED(box.GetBoxf().GetLimits(x[0], x[1], y[0], y[1], z[0], z[1])))
    return false;
  double source = 0.0;
  for (int k = 0; k < 8; ++k)
  {
    // Bits 0, 1 and 2 of k pick the low or high x, y and z; for example, k = 5 (binary 101) gives
    // (x[1], y[0], z[1]).
    const RKMMathPoint p(x[k & 1], y[(k >> 1) & 1], z[(k >> 2) & 1]);
    corner[k] = T ? *T * p : p;
    source = std::fmax(source, Norm1(p));
  }
  // With no transformation the corners are the limits themselves, so no rounding is added.
  error = 0.0;
  if (T)
  {
    // Each placed coordinate is a sum of three products and a translation: a few units of the sum of
    // their magnitudes.
    const RKMMath3x3Matrix &M = T->GetMatrix();
    double largest = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        largest = std::fmax(largest, std::fabs(M(i, j)));
    const RKMMathVector &t = T->GetTranslation();
    error = 8 * DBL_EPSILON * (largest * source + std::fabs(t.x) + std::fabs(t.y) + std::fabs(t.z));
  }
  Measure(*this);
  return true;
}

bool RKMPolyBVPlacedCorners::Set(const RKMPolyOBB &box, const RKMMathTransformation *T)
{
  // The product operator encloses the image of the box, rounding included.
  const RKMMathOBBBase placed = T ? *T * box.GetBase() : box.GetBase();
  if (!placed.IsDefined())
    return false;
  placed.GetCorners(corner);
  const RKMMathVector &h = placed.Diagonal();
  const RKMMathPoint &c = placed.Center();
  // The error scales with the centre's 1-norm and the summed components of Diagonal().
  error = 8 * DBL_EPSILON * (Norm1(c) + h.x + h.y + h.z);
  Measure(*this);
  return true;
}
