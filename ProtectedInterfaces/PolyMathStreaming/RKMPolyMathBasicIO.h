#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"
#include "RKMUnicodeString.h"

class RKMPolyMathTriangleSurface;

/// Debug output of triangle meshes as text files of the OBJ kind. Numbers are written the same in
/// every process locale: a decimal point, never a comma.
class RKM_EXPORT RKMPolyMathBasicIO
{
public:
  RKMPolyMathBasicIO() = delete;

  /// Replaces the file at path (UTF-8) with "g default", a line "v x y z" per vertex (coordinates[3k ..
  /// 3k + 2], twelve decimals), "g default" again and a line "f i j k" per triangle (indices[3t .. 3t + 2]
  /// plus 1). Indices are not checked against the vertex count. E_FAIL when coordinates or indices is
  /// null, or the file cannot be opened or written; E_INVALIDARG for a negative count.
  static HRESULT WriteInOBJFile(const RKMUnicodeString &path, int vertexCount, const float *coordinates,
                                int triangleCount, const unsigned int *indices);
  /// Samples the surface on the regular grid of m = n + 1 intervals per side: for j = 0 … m and i = 0 …
  /// m − j, the point at weights (i/m, j/m, (m − i − j)/m), (m + 1)(m + 2)/2 vertices in that order,
  /// joined by the m² triangles of the grid, each turning as the surface's corners 1, 2, 3; then writes
  /// them as the first form does. E_INVALIDARG for n < 0 or when a count exceeds the int range;
  /// E_OUTOFMEMORY when the mesh cannot be allocated.
  static HRESULT WriteInOBJFile(const RKMUnicodeString &path, const RKMPolyMathTriangleSurface &surface, int n);
};
