#pragma once

#include "RKMExport.h"

#include <cstdint>

class RKMMathPoint;
class RKMMathVector;

/// The pieces of a PN triangle a caller knows, each marked set by a bit: ten cubic control points
/// (bits 0x1 … 0x200), six quadratic control normals (0x400 … 0x8000) and six edge tangents
/// (0x10000 … 0x200000), numbered as RKMPolyMathPNTriangleSurface numbers them. Tangents 0 and 1 belong
/// to edge 1–2 (at corner 1 toward corner 2, at corner 2 toward corner 1), 2 and 3 to edge 2–3, 4 and 5
/// to edge 3–1 (at corner 3 toward corner 1, at corner 1 toward corner 3). Indices outside 0…9 (points)
/// or 0…5 (normals, tangents) are ignored by the setters, read as not set, and leave a getter's output
/// as it was.
class RKM_EXPORT RKMPolyMathPNTriangleData
{
public:
  /// Everything zero, nothing set.
  RKMPolyMathPNTriangleData();

  void SetControlPoint(int index, float x, float y, float z);
  void SetControlPoint(int index, const double *xyz);
  void SetControlNormal(int index, const RKMMathVector &n);
  void SetControlNormal(int index, float x, float y, float z);
  void SetControlNormal(int index, const double *xyz);
  void SetTangent(int index, const RKMMathVector &t);
  void SetTangent(int index, float x, float y, float z);
  void SetTangent(int index, const double *xyz);

  /// The getters read what is stored, set or not.
  void GetControlPoint(int index, float &x, float &y, float &z) const;
  void GetControlPoint(int index, double *xyz) const;
  void GetControlNormal(int index, RKMMathVector &n) const;
  void GetControlNormal(int index, float &x, float &y, float &z) const;
  void GetControlNormal(int index, double *xyz) const;
  void GetTangent(int index, RKMMathVector &t) const;
  void GetTangent(int index, float &x, float &y, float &z) const;
  void GetTangent(int index, double *xyz) const;

  /// 1 when set, else 0.
  unsigned char IsControlPointSet(int index) const;
  unsigned char IsControlNormalSet(int index) const;
  unsigned char IsTangentSet(int index) const;

  /// Vertex 0, 1, 2 sets control point 0, 6, 9; any other vertex does nothing.
  void SetVertexPosition(int vertex, const RKMMathPoint &p);
  /// Vertex 0, 1, 2 sets control normal 0, 3, 5; any other vertex does nothing.
  void SetVertexNormal(int vertex, const RKMMathVector &n);

  /// The bits of what is set.
  std::uint32_t GetMask() const { return m_mask; }

private:
  /// Stores xyz as entry index of table (count entries) and sets bit firstBit + index.
  void Store(double (*table)[3], int count, int firstBit, int index, double x, double y, double z);
  static bool Read(const double (*table)[3], int count, int index, double *xyz);
  unsigned char IsSet(int count, int firstBit, int index) const;

  double m_points[10][3];
  double m_normals[6][3];
  double m_tangents[6][3];
  std::uint32_t m_mask;
};
