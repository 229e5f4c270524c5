/*
 * Holds optional input for building a PN triangle: up to ten control points, six control normals
 * and six tangents, each stored as three doubles, with a 32-bit mask recording which entries were
 * set. Setters go through Store, which checks the index, writes the row and sets its bit. Getters
 * go through Read, which copies a row whether or not it was set, so callers check the IsSet
 * methods first. Float inputs are widened to double and narrowed back by the float getters.
 */
#include "RKMPolyMathPNTriangleData.h"

#include "RKMMathPoint.h"
#include "RKMMathVector.h"

#include <cstring>

namespace
{
// Row counts of the three tables.
constexpr int kPoints = 10, kNormals = 6, kTangents = 6;
// Bits 0–9 hold points, 10–15 normals and 16–21 tangents, so all 22 flags fit in the 32-bit mask;
// tangent 3, for example, is bit 19.
constexpr int kPointBit = 0, kNormalBit = 10, kTangentBit = 16;
}

// All rows start at zero, with no bit set.
RKMPolyMathPNTriangleData::RKMPolyMathPNTriangleData() : m_points{}, m_normals{}, m_tangents{}, m_mask(0) {}

void RKMPolyMathPNTriangleData::Store(double (*table)[3], int count, int firstBit, int index, double x, double y,
                                      double z)
{
  // An index out of range would write past the table and, for tangents from 16 on, shift the mask by
  // 32 or more.
  if (index < 0 || index >= count)
    return;
  table[index][0] = x;
  table[index][1] = y;
  table[index][2] = z;
  // Setting a row again just rewrites it; no method here clears a bit.
  m_mask |= std::uint32_t{1} << (firstBit + index);
}

bool RKMPolyMathPNTriangleData::Read(const double (*table)[3], int count, int index, double *xyz)
{
  if (index < 0 || index >= count || !xyz)
    return false;
  // Copies unset rows too, which read as zero from construction.
  std::memcpy(xyz, table[index], sizeof table[index]);
  return true;
}

unsigned char RKMPolyMathPNTriangleData::IsSet(int count, int firstBit, int index) const
{
  // Normal 2 tests bit 10 + 2 = 12; the index check keeps the shift under 22.
  return index >= 0 && index < count && (m_mask >> (firstBit + index) & 1u) != 0;
}

void RKMPolyMathPNTriangleData::SetControlPoint(int index, float x, float y, float z)
{
  Store(m_points, kPoints, kPointBit, index, x, y, z);
}

void RKMPolyMathPNTriangleData::SetControlPoint(int index, const double *xyz)
{
  if (xyz)
    Store(m_points, kPoints, kPointBit, index, xyz[0], xyz[1], xyz[2]);
}

void RKMPolyMathPNTriangleData::SetControlNormal(int index, const RKMMathVector &n)
{
  Store(m_normals, kNormals, kNormalBit, index, n.x, n.y, n.z);
}

void RKMPolyMathPNTriangleData::SetControlNormal(int index, float x, float y, float z)
{
  Store(m_normals, kNormals, kNormalBit, index, x, y, z);
}

void RKMPolyMathPNTriangleData::SetControlNormal(int index, const double *xyz)
{
  if (xyz)
    Store(m_normals, kNormals, kNormalBit, index, xyz[0], xyz[1], xyz[2]);
}

void RKMPolyMathPNTriangleData::SetTangent(int index, const RKMMathVector &t)
{
  Store(m_tangents, kTangents, kTangentBit, index, t.x, t.y, t.z);
}

void RKMPolyMathPNTriangleData::SetTangent(int index, float x, float y, float z)
{
  Store(m_tangents, kTangents, kTangentBit, index, x, y, z);
}

void RKMPolyMathPNTriangleData::SetTangent(int index, const double *xyz)
{
  if (xyz)
    Store(m_tangents, kTangents, kTangentBit, index, xyz[0], xyz[1], xyz[2]);
}

void RKMPolyMathPNTriangleData::GetControlPoint(int index, float &x, float &y, float &z) const
{
  double v[3];
  // On a bad index the outputs keep the caller's values.
  if (Read(m_points, kPoints, index, v))
    x = static_cast<float>(v[0]), y = static_cast<float>(v[1]), z = static_cast<float>(v[2]);
}

void RKMPolyMathPNTriangleData::GetControlPoint(int index, double *xyz) const { Read(m_points, kPoints, index, xyz); }

void RKMPolyMathPNTriangleData::GetControlNormal(int index, RKMMathVector &n) const
{
  double v[3];
  if (Read(m_normals, kNormals, index, v))
    n = RKMMathVector(v[0], v[1], v[2]);
}

void RKMPolyMathPNTriangleData::GetControlNormal(int index, float &x, float &y, float &z) const
{
  double v[3];
  if (Read(m_normals, kNormals, index, v))
    x = static_cast<float>(v[0]), y = static_cast<float>(v[1]), z = static_cast<float>(v[2]);
}

void RKMPolyMathPNTriangleData::GetControlNormal(int index, double *xyz) const
{
  Read(m_normals, kNormals, index, xyz);
}

void RKMPolyMathPNTriangleData::GetTangent(int index, RKMMathVector &t) const
{
  double v[3];
  if (Read(m_tangents, kTangents, index, v))
    t = RKMMathVector(v[0], v[1], v[2]);
}

void RKMPolyMathPNTriangleData::GetTangent(int index, float &x, float &y, float &z) const
{
  double v[3];
  if (Read(m_tangents, kTangents, index, v))
    x = static_cast<float>(v[0]), y = static_cast<float>(v[1]), z = static_cast<float>(v[2]);
}

void RKMPolyMathPNTriangleData::GetTangent(int index, double *xyz) const { Read(m_tangents, kTangents, index, xyz); }

unsigned char RKMPolyMathPNTriangleData::IsControlPointSet(int index) const
{
  return IsSet(kPoints, kPointBit, index);
}

unsigned char RKMPolyMathPNTriangleData::IsControlNormalSet(int index) const
{
  return IsSet(kNormals, kNormalBit, index);
}

unsigned char RKMPolyMathPNTriangleData::IsTangentSet(int index) const
{
  return IsSet(kTangents, kTangentBit, index);
}

void RKMPolyMathPNTriangleData::SetVertexPosition(int vertex, const RKMMathPoint &p)
{
  // Vertices 0–2 go to control point indices 0, 6 and 9, which kPointNames in the surface file
  // labels b300, b030 and b003.
  static const int kCorner[3] = {0, 6, 9};
  // An out-of-range vertex is ignored.
  if (vertex >= 0 && vertex < 3)
    Store(m_points, kPoints, kPointBit, kCorner[vertex], p.x, p.y, p.z);
}

void RKMPolyMathPNTriangleData::SetVertexNormal(int vertex, const RKMMathVector &n)
{
  // Normal indices 0, 3 and 5, labelled N200, N020 and N002 in kNormalNames.
  static const int kCorner[3] = {0, 3, 5};
  if (vertex >= 0 && vertex < 3)
    Store(m_normals, kNormals, kNormalBit, kCorner[vertex], n.x, n.y, n.z);
}
