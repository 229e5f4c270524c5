#include "RKMPolyMathBasicIO.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "RKMMathPoint.h"
#include "RKMPolyMathTriangleSurface.h"

namespace
{
// A float promoted to double has at most 39 integral digits: with the sign, the point and twelve
// decimals, a number takes under 64 characters, a line under 256.
constexpr std::size_t LineCapacity = 256;

// std::to_chars ignores the locale and, in fixed notation, gives the digits "%.12f" gives in the C
// locale (both are correctly rounded), where printf would follow a caller's decimal comma.
char *AppendNumber(char *out, char *end, double value)
{
  *out++ = ' ';
  return std::to_chars(out, end, value, std::chars_format::fixed, 12).ptr;
}

// An index is written plus 1, in 64 bits so that the largest one does not wrap to 0.
char *AppendIndex(char *out, char *end, unsigned int index)
{
  *out++ = ' ';
  return std::to_chars(out, end, static_cast<std::uint64_t>(index) + 1).ptr;
}

bool WriteLine(std::FILE *file, char *line, char *out)
{
  *out++ = '\n';
  const std::size_t size = static_cast<std::size_t>(out - line);
  return std::fwrite(line, 1, size, file) == size;
}
}

HRESULT RKMPolyMathBasicIO::WriteInOBJFile(const RKMUnicodeString &path, int vertexCount, const float *coordinates,
                                           int triangleCount, const unsigned int *indices)
{
  if (!coordinates || !indices)
    return E_FAIL;
  if (vertexCount < 0 || triangleCount < 0)
    return E_INVALIDARG;
  std::FILE *file = std::fopen(path.ConvertToChar(), "w");
  if (!file)
    return E_FAIL;

  static const char group[] = "g default\n";
  char line[LineCapacity];
  char *const end = line + LineCapacity - 1;
  bool ok = std::fputs(group, file) >= 0;
  for (int v = 0; ok && v < vertexCount; ++v)
  {
    char *out = line;
    *out++ = 'v';
    for (int k = 0; k < 3; ++k)
      out = AppendNumber(out, end, coordinates[3 * static_cast<std::size_t>(v) + k]);
    ok = WriteLine(file, line, out);
  }
  ok = ok && std::fputs(group, file) >= 0;
  for (int t = 0; ok && t < triangleCount; ++t)
  {
    char *out = line;
    *out++ = 'f';
    for (int k = 0; k < 3; ++k)
      out = AppendIndex(out, end, indices[3 * static_cast<std::size_t>(t) + k]);
    ok = WriteLine(file, line, out);
  }
  ok = std::fclose(file) == 0 && ok;
  return ok ? S_OK : E_FAIL;
}

HRESULT RKMPolyMathBasicIO::WriteInOBJFile(const RKMUnicodeString &path, const RKMPolyMathTriangleSurface &surface,
                                           int n)
{
  if (n < 0)
    return E_INVALIDARG;
  // m ≤ 2^31, so both counts fit 64 bits before being checked against the int the first form takes.
  const std::int64_t m = static_cast<std::int64_t>(n) + 1;
  const std::int64_t vertexCount = (m + 1) * (m + 2) / 2;
  const std::int64_t triangleCount = m * m;
  if (vertexCount > INT_MAX || triangleCount > INT_MAX)
    return E_INVALIDARG;

  std::unique_ptr<float[]> coordinates(new (std::nothrow) float[3 * static_cast<std::size_t>(vertexCount)]);
  std::unique_ptr<unsigned int[]> indices(new (std::nothrow) unsigned int[3 * static_cast<std::size_t>(triangleCount)]);
  if (!coordinates || !indices)
    return E_OUTOFMEMORY;

  const double md = static_cast<double>(m);
  float *xyz = coordinates.get();
  for (std::int64_t j = 0; j <= m; ++j)
    for (std::int64_t i = 0; i <= m - j; ++i)
    {
      RKMMathPoint point;
      surface.Evaluate(static_cast<double>(i) / md, static_cast<double>(j) / md, static_cast<double>(m - i - j) / md,
                       point);
      *xyz++ = static_cast<float>(point.x);
      *xyz++ = static_cast<float>(point.y);
      *xyz++ = static_cast<float>(point.z);
    }

  // Row j holds the m − j + 1 vertices i = 0 … m − j. Between rows j and j + 1 lie m − j triangles
  // pointing up, (i, j) (i + 1, j) (i, j + 1), and m − j − 1 pointing down, (i + 1, j) (i + 1, j + 1)
  // (i, j + 1): 2(m − j) − 1 per row, m² in all. Both kinds turn as (a, b) = (0, 0), (1, 0), (0, 1),
  // that is as corners 1, 2, 3.
  unsigned int *corner = indices.get();
  std::int64_t row = 0;
  for (std::int64_t j = 0; j < m; ++j)
  {
    const std::int64_t next = row + (m - j + 1);
    for (std::int64_t i = 0; i < m - j; ++i)
    {
      *corner++ = static_cast<unsigned int>(row + i);
      *corner++ = static_cast<unsigned int>(row + i + 1);
      *corner++ = static_cast<unsigned int>(next + i);
      if (i + 1 < m - j)
      {
        *corner++ = static_cast<unsigned int>(row + i + 1);
        *corner++ = static_cast<unsigned int>(next + i + 1);
        *corner++ = static_cast<unsigned int>(next + i);
      }
    }
    row = next;
  }
  return WriteInOBJFile(path, static_cast<int>(vertexCount), coordinates.get(), static_cast<int>(triangleCount),
                        indices.get());
}
