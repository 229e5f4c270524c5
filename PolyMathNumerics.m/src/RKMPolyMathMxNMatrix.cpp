/*
 * Every coefficient reads as 0.0; setting coefficients and the product change nothing.
 */
#include "RKMPolyMathMxNMatrix.h"

double RKMPolyMathMxNMatrix::GetCoef(long, long) const
{
  return 0.0;
}

void RKMPolyMathMxNMatrix::SetCoef(long, long, double)
{
}

void RKMPolyMathMxNMatrix::Product(const double *, double *) const
{
}
