#pragma once

#include <memory>

// CGAL's copy of the point sets (Exact_predicates_inexact_constructions_kernel), built once from packed
// doubles so that the timed loop runs linear_least_squares_fitting_3 alone. The loop lives in CGAL's
// own object file, where the fitting is inlined into it, as in a CGAL program.
class CgalPlaneFits
{
public:
  /// xyz: 3 doubles a point; set i is points offsets[i] to offsets[i + 1] − 1.
  CgalPlaneFits(const double *xyz, const int *offsets, int sets);
  ~CgalPlaneFits();

  /// Fits every set; normals (3 doubles a set, the plane's orthogonal vector normalised) when not null.
  /// Returns the sum of the normals' and centroids' coordinates, for the timed loop to keep.
  double FitAll(double *normals) const;

private:
  struct Data;
  std::unique_ptr<Data> m_data;
};
