// Arrays in the caller's memory made into meshes, and the queries of one pair of placed meshes.

#include "RKMClashSession.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "RKMMath3x3Matrix.h"
#include "RKMMathPoint.h"

namespace rkmclash
{
namespace
{
template <class T> T Load(const char *at)
{
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

const char *At(const ArrayView &a, long row, long column)
{
  return static_cast<const char *>(a.data) + row * a.rowStride + column * a.columnStride;
}

// An index read as a signed 64-bit value; an unsigned one too large for that reads as -1, which every
// range check refuses as it should.
long long IndexAt(const ArrayView &a, long row, long column)
{
  const char *p = At(a, row, column);
  switch (a.type)
  {
  case ArrayView::Type::Int32:
    return Load<std::int32_t>(p);
  case ArrayView::Type::Int64:
    return Load<std::int64_t>(p);
  case ArrayView::Type::UInt32:
    return Load<std::uint32_t>(p);
  case ArrayView::Type::UInt64:
  {
    const std::uint64_t v = Load<std::uint64_t>(p);
    return v > static_cast<std::uint64_t>(LLONG_MAX) ? -1 : static_cast<long long>(v);
  }
  case ArrayView::Type::Float64:
    break;
  }
  return -1;
}

bool Refuse(std::string &error, const std::string &message) noexcept
{
  try
  {
    error = message;
  }
  catch (...)
  {
    error.clear();
  }
  return false;
}

std::string Row(const char *array, long row) { return std::string(array) + "[" + std::to_string(row) + "]"; }

// The triangles of both meshes, which a mesh may repeat, become one scene of two placed copies.
std::vector<PlacedMesh> PairScene(const Mesh &a, const RKMMathTransformation &placementA, const Mesh &b,
                                  const RKMMathTransformation &placementB)
{
  std::vector<PlacedMesh> scene(2);
  scene[0].mesh = a;
  scene[0].placement = placementA;
  scene[1].mesh = b;
  scene[1].placement = placementB;
  return scene;
}

// The box of a mesh's placed vertices, on the same arithmetic as the pipeline's placing.
void PlacedBox(const Mesh &mesh, const RKMMathTransformation &placement, double *lo, double *hi)
{
  for (int k = 0; k < 3; ++k)
  {
    lo[k] = HUGE_VAL;
    hi[k] = -HUGE_VAL;
  }
  for (const auto &v : mesh.vertices)
  {
    const RKMMathPoint p = placement * RKMMathPoint(v[0], v[1], v[2]);
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k)
    {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
}
} // namespace

bool MeshFromArrays(const ArrayView &vertices, const ArrayView &triangles, Mesh &out, std::string &error)
{
  if (vertices.columns != 3 || vertices.rows < 0)
    return Refuse(error, "vertices: expected n rows of 3 coordinates, got " + std::to_string(vertices.columns) +
                             " columns");
  if (triangles.columns != 3 || triangles.rows < 0)
    return Refuse(error, "triangles: expected m rows of 3 vertex indices, got " +
                             std::to_string(triangles.columns) + " columns");
  if (vertices.type != ArrayView::Type::Float64)
    return Refuse(error, "vertices: the coordinates must be 64-bit floating point");
  if (triangles.type == ArrayView::Type::Float64)
    return Refuse(error, "triangles: the vertex indices must be integers");
  if (vertices.rows == 0)
    return Refuse(error, "vertices: the mesh has no vertex");
  if (triangles.rows == 0)
    return Refuse(error, "triangles: the mesh has no triangle");
  if (vertices.rows > INT_MAX)
    return Refuse(error, "vertices: more than 2^31 - 1 vertices");
  if (triangles.rows > INT_MAX)
    return Refuse(error, "triangles: more than 2^31 - 1 triangles");
  try
  {
    Mesh mesh;
    mesh.vertices.resize(static_cast<size_t>(vertices.rows));
    for (long i = 0; i < vertices.rows; ++i)
      for (int k = 0; k < 3; ++k)
      {
        const double c = Load<double>(At(vertices, i, k));
        if (!std::isfinite(c))
          return Refuse(error, Row("vertices", i) + ": coordinate " + std::to_string(k) + " is not finite");
        mesh.vertices[static_cast<size_t>(i)][static_cast<size_t>(k)] = c;
      }
    mesh.triangles.resize(static_cast<size_t>(triangles.rows));
    for (long i = 0; i < triangles.rows; ++i)
      for (int k = 0; k < 3; ++k)
      {
        const long long index = IndexAt(triangles, i, k);
        if (index < 0 || index >= vertices.rows)
          return Refuse(error, Row("triangles", i) + ": index " +
                                   (index < 0 && triangles.type == ArrayView::Type::UInt64
                                        ? std::string("beyond 2^63")
                                        : std::to_string(index)) +
                                   " is out of range 0.." + std::to_string(vertices.rows - 1));
        mesh.triangles[static_cast<size_t>(i)][static_cast<size_t>(k)] = static_cast<int>(index);
      }
    out = std::move(mesh);
  }
  catch (const std::bad_alloc &)
  {
    return Refuse(error, "out of memory while copying the mesh");
  }
  return true;
}

bool RigidPlacement(const double (&rows)[16], RKMMathTransformation &out, std::string &error)
{
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(rows[i]))
      return Refuse(error, "placement[" + std::to_string(i / 4) + "][" + std::to_string(i % 4) + "] is not finite");
  if (rows[12] != 0.0 || rows[13] != 0.0 || rows[14] != 0.0 || rows[15] != 1.0)
    return Refuse(error, "placement: the last row must be 0 0 0 1");
  const RKMMath3x3Matrix m(rows[0], rows[1], rows[2], rows[4], rows[5], rows[6], rows[8], rows[9], rows[10]);
  // IsSimilitude holds to a relative 1e-9; the scale it finds must be 1 to the same measure.
  double scale = 0.0;
  if (!m.IsSimilitude(scale) || !(std::fabs(scale - 1.0) <= 1e-9))
    return Refuse(error, scale < 0.0 ? "placement: the 3x3 part is a mirror, not a rotation"
                                     : "placement: the 3x3 part is not a rotation (rigid motions only)");
  out = RKMMathTransformation(m, RKMMathVector(rows[3], rows[7], rows[11]));
  return true;
}

void PlacementRows(const RKMMathTransformation &placement, double (&rows)[16])
{
  const RKMMath3x3Matrix &m = placement.GetMatrix();
  const RKMMathVector &t = placement.GetTranslation();
  const double translation[3] = {t.x, t.y, t.z};
  for (int i = 0; i < 3; ++i)
  {
    for (int j = 0; j < 3; ++j)
      rows[4 * i + j] = m(i, j);
    rows[4 * i + 3] = translation[i];
  }
  rows[12] = rows[13] = rows[14] = 0.0;
  rows[15] = 1.0;
}

bool ClashPair(const Mesh &a, const RKMMathTransformation &placementA, const Mesh &b,
               const RKMMathTransformation &placementB, const ClashOptions &options, ClashReport &report,
               std::string &error)
{
  try
  {
    const std::vector<PlacedMesh> scene = PairScene(a, placementA, b, placementB);
    return FindClashes(scene, options, report, error);
  }
  catch (const std::bad_alloc &)
  {
    return Refuse(error, "out of memory while placing the meshes");
  }
}

bool MinimumDistance(const Mesh &a, const RKMMathTransformation &placementA, const Mesh &b,
                     const RKMMathTransformation &placementB, bool gridded, int threads, MeshMinimum &out,
                     std::string &error)
{
  double loA[3], hiA[3], loB[3], hiB[3];
  PlacedBox(a, placementA, loA, hiA);
  PlacedBox(b, placementB, loB, hiB);
  double square = 0.0;
  for (int k = 0; k < 3; ++k)
  {
    const double g = std::max({0.0, loB[k] - hiA[k], loA[k] - hiB[k]});
    square += g * g;
  }
  // The boxes' gap is a lower bound of the distance; rounded up well beyond its own rounding so that
  // the pair of meshes is measured. A coordinate that is not finite is left for FindClashes to refuse.
  const double gap = std::sqrt(square) * (1.0 + 1e-9) + DBL_MIN;
  ClashOptions options;
  options.gridded = gridded;
  options.threads = threads;
  options.proximity = true;
  options.clearance = std::isfinite(gap) ? gap : (std::isnan(gap) ? 0.0 : DBL_MAX);
  options.maxPairs = 0;
  ClashReport report;
  if (!ClashPair(a, placementA, b, placementB, options, report, error))
    return false;
  if (report.proximity.empty())
    return Refuse(error, "the meshes' pair was not measured");
  out = report.proximity.front().minimum;
  return true;
}
} // namespace rkmclash
