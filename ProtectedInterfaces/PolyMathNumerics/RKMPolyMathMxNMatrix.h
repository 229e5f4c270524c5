#pragma once

#include "RKMExport.h"

/// Placeholder for a dense M×N matrix: it keeps its row and column counts only.
class RKM_EXPORT RKMPolyMathMxNMatrix
{
public:
  RKMPolyMathMxNMatrix(long rows, long columns) : m_rows(rows), m_columns(columns) {}

  long GetRowCount() const { return m_rows; }
  long GetColumnCount() const { return m_columns; }
  /// Always 0.
  double GetCoef(long i, long j) const;
  /// Does nothing.
  void SetCoef(long i, long j, double value);
  /// Does nothing: y is left as it is.
  void Product(const double *x, double *y) const;

private:
  long m_rows;
  long m_columns;
};
