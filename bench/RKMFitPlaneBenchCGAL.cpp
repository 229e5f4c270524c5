/*
 * Converts the packed doubles to CGAL kernel points once in the constructor, so that FitAll only
 * runs linear_least_squares_fitting_3 over each set's offsets range and sums normal and centroid
 * coordinates to keep the work observable.
 */
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/linear_least_squares_fitting_3.h>

#include <cmath>
#include <vector>

#include "RKMFitPlaneBenchPeers.h"

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

struct CgalPlaneFits::Data
{
  std::vector<K::Point_3> points;
  std::vector<int> offsets;
};

CgalPlaneFits::CgalPlaneFits(const double *xyz, const int *offsets, int sets) : m_data(new Data)
{
  // Keeps sets + 1 offsets: set i ends where set i + 1 begins, and offsets[sets] is the total
  // point count.
  m_data->offsets.assign(offsets, offsets + sets + 1);
  m_data->points.reserve(static_cast<size_t>(offsets[sets]));
  for (int i = 0; i < offsets[sets]; ++i)
    m_data->points.emplace_back(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
}

CgalPlaneFits::~CgalPlaneFits() = default;

double CgalPlaneFits::FitAll(double *normals) const
{
  double sum = 0.0;
  // The trailing offset makes the count one less than the size; three offsets mean two sets.
  const int sets = static_cast<int>(m_data->offsets.size()) - 1;
  for (int i = 0; i < sets; ++i)
  {
    K::Plane_3 plane;
    K::Point_3 centroid;
    CGAL::linear_least_squares_fitting_3(m_data->points.begin() + m_data->offsets[i],
                                         m_data->points.begin() + m_data->offsets[i + 1], plane, centroid,
                                         CGAL::Dimension_tag<0>());
    const K::Vector_3 n = plane.orthogonal_vector();
    sum += n.x() + n.y() + n.z() + centroid.x() + centroid.y() + centroid.z();
    if (normals)
    {
      // orthogonal_vector need not be unit length, so it is normalised before being compared with
      // the other unit normals.
      const double length = std::sqrt(n.squared_length());
      normals[3 * i] = n.x() / length;
      normals[3 * i + 1] = n.y() / length;
      normals[3 * i + 2] = n.z() / length;
    }
  }
  return sum;
}
