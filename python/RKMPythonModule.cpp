// The Python module rkm: meshes from NumPy arrays, the exact clash and the proximity queries of two
// placed meshes through the clash pipeline, the mesh readers, and the exact orientation and in-circle
// signs over arrays of points. Input is checked here or by the pipeline before any work; every failure
// becomes a Python exception, and the long calls run without the interpreter lock.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RKMClash.h"
#include "RKMClashSession.h"
#include "RKMMathPoint2D.h"
#include "RKMMeshReader.h"
#include "RKMPolyExactArithmetic.h"

namespace py = pybind11;
using namespace rkmclash;

namespace
{
[[noreturn]] void Raise(const std::string &error)
{
  // An empty message, or one that begins with "out of memory", becomes std::bad_alloc, which
  // pybind11 raises as MemoryError. Any other message becomes ValueError. rfind(…, 0) tests only
  // the prefix: "out of memory reading x" matches, but "ran out of memory" does not.
  if (error.empty() || error.rfind("out of memory", 0) == 0)
    throw std::bad_alloc();
  throw py::value_error(error);
}

// Prints the shape the way Python prints a tuple: (5, 3) for a 2-D array, (4,) with the trailing
// comma for a 1-D array, and () for a 0-d array, because that array skips the loop and ends with
// ")".
std::string ShapeText(const py::array &a)
{
  std::string s = "(";
  for (py::ssize_t i = 0; i < a.ndim(); ++i)
    s += (i ? ", " : "") + std::to_string(a.shape(i));
  return s + (a.ndim() == 1 ? ",)" : ")");
}

py::array AsArray(const py::handle &object, const char *name)
{
  // ensure turns lists and other array-likes into an array. When it cannot, it returns a null
  // handle and leaves a Python error set. That error is cleared so only the ValueError that names
  // the argument reaches the caller.
  py::array a = py::array::ensure(object);
  if (!a)
  {
    PyErr_Clear();
    throw py::value_error(std::string(name) + ": expected an array");
  }
  return a;
}

// NumPy's dtype.isnative tells whether the data is in the machine's byte order. The views below
// read raw memory, so a byte-swapped array would be read as the wrong numbers.
bool Native(const py::array &a) { return a.dtype().attr("isnative").cast<bool>(); }

// A view of a two-dimensional array of float64 or of a native integer type; others are refused by
// MeshFromArrays, with the name of the array.
ArrayView ViewOf(const py::array &a, const char *name)
{
  // Only the rank is checked here. The column count travels in the view to MeshFromArrays.
  if (a.ndim() != 2)
    throw py::value_error(std::string(name) + ": expected an array of shape (n, 3), got shape " + ShapeText(a));
  ArrayView v;
  // The view keeps a raw pointer into the array's buffer, so the caller must keep the py::array
  // alive while the view is read. MakeMesh holds both arrays across the copy.
  v.data = a.data();
  v.rows = static_cast<long>(a.shape(0));
  v.columns = static_cast<long>(a.shape(1));
  // NumPy strides are in bytes and may be large or negative. Sliced, transposed or Fortran-ordered
  // arrays are therefore described in place, with no copy.
  v.rowStride = static_cast<long>(a.strides(0));
  v.columnStride = static_cast<long>(a.strides(1));
  const char kind = a.dtype().kind();
  const py::ssize_t size = a.dtype().itemsize();
  if (!Native(a))
    throw py::value_error(std::string(name) + ": the array's byte order is not the machine's");
  // Which dtype is allowed depends on the name: "vertices" must be float64, and any other name is
  // read as indices of 4 or 8 bytes, signed or unsigned. For example, an int16 triangle array
  // raises "triangles: the indices must be 32- or 64-bit integers, got int16".
  const bool coordinates = std::string(name) == "vertices";
  if (coordinates && kind == 'f' && size == 8)
    v.type = ArrayView::Type::Float64;
  else if (!coordinates && (kind == 'i' || kind == 'u') && (size == 4 || size == 8))
    v.type = kind == 'i' ? (size == 4 ? ArrayView::Type::Int32 : ArrayView::Type::Int64)
                         : (size == 4 ? ArrayView::Type::UInt32 : ArrayView::Type::UInt64);
  else
    throw py::value_error(std::string(coordinates ? "vertices: the coordinates must be float64"
                                                  : "triangles: the indices must be 32- or 64-bit integers") +
                          ", got " + py::str(a.dtype()).cast<std::string>());
  return v;
}

// A read-only NumPy view of `count` rows of `Columns` elements at `data`, kept alive by `owner`.
template <class T, size_t Columns> py::array ReadOnlyRows(const T *data, size_t count, py::handle owner)
{
  // Each row is sizeof(T) * Columns bytes apart, so 24 bytes for three doubles. Passing owner
  // makes NumPy keep a reference to it as the array's base.
  py::array_t<T> a({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(Columns)},
                   {static_cast<py::ssize_t>(sizeof(T) * Columns), static_cast<py::ssize_t>(sizeof(T))}, data, owner);
  // Clearing the flag stops Python code from writing into the kept mesh, whose hierarchy was built
  // on exactly these values.
  a.attr("flags").attr("writeable") = false;
  return std::move(a);
}

// An array that owns `values`, moved into a capsule: no copy of what the pipeline made.
template <class Row> py::array Owning(std::vector<Row> &&values)
{
  using T = typename Row::value_type;
  // The vector is moved to the heap and handed to the capsule, whose destructor deletes it when
  // the last array that refers to the capsule is released. The vector is never resized after this,
  // so the element pointer stays valid.
  auto *held = new std::vector<Row>(std::move(values));
  py::capsule owner(held, [](void *p) { delete static_cast<std::vector<Row> *>(p); });
  // tuple_size gives the columns of a row: std::array<double, 6> gives 6 columns and a 48-byte row
  // stride.
  const size_t columns = std::tuple_size<Row>::value;
  // An empty vector passes no data pointer. The array still has the shape (0, columns), so later
  // reshapes such as (-1, 2, 3) give (0, 2, 3).
  return py::array_t<T>({static_cast<py::ssize_t>(held->size()), static_cast<py::ssize_t>(columns)},
                        {static_cast<py::ssize_t>(sizeof(T) * columns), static_cast<py::ssize_t>(sizeof(T))},
                        held->empty() ? nullptr : held->front().data(), owner);
}

RKMMathTransformation PlacementOf(const py::object &object, const char *name)
{
  // None stands for the identity placement, as the docstrings promise.
  if (object.is_none())
    return RKMMathTransformation();
  // forcecast with c_style converts ints, lists, float32 and any memory layout into a contiguous
  // float64 array. Because of that, data()[i] reads the 16 values in row order: rows[4*r + c],
  // with the translation in rows[3], rows[7] and rows[11].
  auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(object);
  if (!a)
  {
    PyErr_Clear();
    throw py::value_error(std::string(name) + ": expected a 4x4 matrix of numbers");
  }
  if (a.ndim() != 2 || a.shape(0) != 4 || a.shape(1) != 4)
    throw py::value_error(std::string(name) + ": expected a 4x4 matrix, got shape " + ShapeText(a));
  double rows[16];
  for (int i = 0; i < 16; ++i)
    rows[i] = a.data()[i];
  RKMMathTransformation out;
  std::string error;
  // The pipeline's message begins with "placement". For the argument placement_b, a message
  // "placement: …" reaches Python as "placement_b: …".
  if (!RigidPlacement(rows, out, error))
    // The message names the matrix "placement"; the argument's own name replaces it.
    throw py::value_error(std::string(name) + error.substr(std::string("placement").size()));
  return out;
}

bool Gridded(const std::string &mode)
{
  // The match is exact and case-sensitive, so "Adaptive" or "grid" raise ValueError.
  if (mode == "adaptive")
    return false;
  if (mode == "gridded")
    return true;
  throw py::value_error("mode: 'adaptive' or 'gridded', got '" + mode + "'");
}

int Threads(int threads)
{
  // 0 passes through unchanged. Its meaning of "the machine's cores" is left to the pipeline.
  if (threads < 0 || threads > 1024)
    throw py::value_error("threads: from 0 (the machine's cores) to 1024, got " + std::to_string(threads));
  return threads;
}

// The arithmetic of the exact signs: read-only once made, so all calls and their threads share it.
const RKMPolyExactArithmetic &Adaptive()
{
  // A function-local static is built once, on the first call, and C++ makes that initialisation
  // safe across threads. An arithmetic that reports itself invalid raises MemoryError here, on
  // every call, because the static is never rebuilt.
  static const RKMPolyExactArithmetic arithmetic(RKMPolyExactArithmetic::Adaptive);
  if (!arithmetic.IsValid())
    throw std::bad_alloc();
  return arithmetic;
}

// Points of `Dim` coordinates for a vectorised sign: one point of shape (Dim,) or n of shape (n, Dim),
// float64; a single point stands for every row.
template <int Dim> struct PointRows
{
  PointRows(const py::handle &object, const char *name) : name(name)
  {
    array = AsArray(object, name);
    // For Dim 2, shapes (2,) and (7, 2) pass, while (3,) and (7, 3) fail. A (0, 2) array also
    // passes and gives zero rows.
    if (!(array.ndim() == 1 && array.shape(0) == Dim) && !(array.ndim() == 2 && array.shape(1) == Dim))
      throw py::value_error(std::string(name) + ": expected shape (" + std::to_string(Dim) + ",) or (n, " +
                            std::to_string(Dim) + "), got " + ShapeText(array));
    // No conversion is done here. A Python list of ints becomes an int64 array and is refused,
    // while [0., 0.] becomes float64 and passes.
    if (array.dtype().kind() != 'f' || array.dtype().itemsize() != 8 || !Native(array))
      throw py::value_error(std::string(name) + ": the coordinates must be float64, got " +
                            py::str(array.dtype()).cast<std::string>() +
                            " (numpy.asarray(x, dtype=float) converts, exactly for integers up to 2**53)");
    single = array.ndim() == 1;
    rows = single ? 1 : array.shape(0);
    base = static_cast<const char *>(array.data());
    // A row stride of 0 makes Get read the same point for every row, which is how a single point
    // stands for all n rows.
    rowStride = single ? 0 : array.strides(0);
    // The stride of the last axis lets column slices such as a[:, ::2] be read in place.
    columnStride = array.strides(array.ndim() - 1);
  }
  // False when a coordinate of the row is not finite.
  bool Get(py::ssize_t row, double *out) const
  {
    // This is byte arithmetic on the strides, so negative strides from reversed arrays work too.
    const char *p = base + (single ? 0 : row * rowStride);
    bool finite = true;
    for (int k = 0; k < Dim; ++k)
    {
      // memcpy reads each double from a byte address, so strides that are not multiples of 8 still
      // read correctly.
      std::memcpy(&out[k], p + k * columnStride, sizeof(double));
      // All Dim coordinates are still copied. finite only records whether any of them was NaN or
      // infinite.
      finite = finite && std::isfinite(out[k]);
    }
    return finite;
  }
  // Holding the array keeps the buffer that base points into alive for as long as this object
  // lives.
  py::array array;
  // This points to the caller's string literal and is used only in error messages.
  const char *name;
  bool single = false;
  py::ssize_t rows = 0, rowStride = 0, columnStride = 0;
  const char *base = nullptr;
};

// The signs of `sign` over the rows of the four (or three) point sets, as int8, or an int when every
// argument is a single point. A coordinate that is not finite raises ValueError naming its row.
template <int Dim, int Count, class Sign> py::object Signs(std::array<PointRows<Dim>, Count> &points, const Sign &sign)
{
  // n starts at 1, so when every argument is a single point the output has exactly one row,
  // signs[0].
  py::ssize_t n = 1;
  bool allSingle = true;
  for (const auto &p : points)
    if (!p.single)
    {
      // The first array argument sets n, and each later one must match it. With a (5, 2), b single
      // and c (4, 2), the error reads "…different numbers of rows: 5 and 4 (c)".
      if (!allSingle && p.rows != n)
        throw py::value_error(std::string("the point arrays have different numbers of rows: ") +
                              std::to_string(n) + " and " + std::to_string(p.rows) + " (" + p.name + ")");
      n = p.rows;
      allSingle = false;
    }
  // This is taken while the lock is still held because it may throw, and an exception must not
  // leave the released-lock block.
  const RKMPolyExactArithmetic &ar = Adaptive();
  // The output is made while the lock is held. Only its raw buffer is written after the release,
  // and the array is not yet visible to Python.
  py::array_t<std::int8_t> out(n);
  std::int8_t *signs = out.mutable_data();
  py::ssize_t badRow = -1;
  int badArgument = 0;
  {
    // No Python object is touched inside this block; only the raw buffers recorded by PointRows
    // are read. The PointRows array in the caller keeps those buffers alive.
    py::gil_scoped_release release;
    double c[Count][Dim];
    // The loop stops after the first row that has a bad coordinate, so later rows are never
    // computed.
    for (py::ssize_t i = 0; i < n && badRow < 0; ++i)
    {
      // The inner loop does not stop at a bad argument, so when several arguments are bad in one
      // row, the last of them is the one named.
      for (int k = 0; k < Count; ++k)
        if (!points[k].Get(i, c[k]))
        {
          badRow = i;
          badArgument = k;
        }
      if (badRow < 0)
        signs[i] = static_cast<std::int8_t>(sign(ar, c));
    }
  }
  // The error is raised only after the lock is retaken, because Python exceptions need it.
  if (badRow >= 0)
    throw py::value_error(std::string(points[badArgument].name) +
                          (points[badArgument].single ? "" : "[" + std::to_string(badRow) + "]") +
                          ": a coordinate is not finite");
  // orient2d([0., 0.], [1., 0.], [0., 1.]) returns the plain int 1 rather than a one-element
  // array.
  if (allSingle)
    return py::int_(static_cast<int>(signs[0]));
  return std::move(out);
}

// The mesh is copied from the arrays and its hierarchy built here, once: the queries only place it.
std::shared_ptr<KeptMesh> MakeMesh(const py::handle &vertices, const py::handle &triangles)
{
  // AsArray may make new arrays from lists, so v and t hold them to keep the buffers behind the
  // views valid through the copy.
  const py::array v = AsArray(vertices, "vertices"), t = AsArray(triangles, "triangles");
  const ArrayView vv = ViewOf(v, "vertices"), tv = ViewOf(t, "triangles");
  // A shared_ptr matches the holder type declared for Mesh in py::class_.
  auto mesh = std::make_shared<KeptMesh>();
  std::string error;
  bool made;
  {
    py::gil_scoped_release release;
    Mesh copy;
    // MeshFromArrays checks the views and copies them into copy. The && ensures the hierarchy is
    // built by Make only after a good copy. Either call fills error on failure.
    made = MeshFromArrays(vv, tv, copy, error) && mesh->Make(std::move(copy), error);
  }
  if (!made)
    Raise(error);
  return mesh;
}

// The placements, mode and threads of a query, checked; then `run(pa, pb, gridded, threads, error)`
// without the interpreter lock.
template <class Run>
void RunPair(const py::object &placementA, const py::object &placementB, const std::string &mode, int threads,
             const Run &run)
{
  // All argument checks run before the lock is released, in this order, so the first bad one in
  // this order is reported and no work starts.
  const RKMMathTransformation pa = PlacementOf(placementA, "placement_a");
  const RKMMathTransformation pb = PlacementOf(placementB, "placement_b");
  const bool gridded = Gridded(mode);
  const int n = Threads(threads);
  std::string error;
  bool found;
  {
    py::gil_scoped_release release;
    // The lambdas capture their report by reference. It is filled here without the lock and read
    // only after the lock is retaken.
    found = run(pa, pb, gridded, n, error);
  }
  if (!found)
    Raise(error);
}

py::tuple Clash(const KeptMesh &a, const KeptMesh &b, const py::object &placementA, const py::object &placementB,
                const std::string &mode, int threads, bool curves)
{
  ObjectPairReport p;
  RunPair(placementA, placementB, mode, threads,
          [&](const RKMMathTransformation &pa, const RKMMathTransformation &pb, bool gridded, int n,
              std::string &error) { return KeptClash(a, pa, b, pb, gridded, n, p, error); });
  // Each result column becomes fixed-width std::array rows so Owning can hand it to NumPy without
  // another copy.
  std::vector<std::array<std::int64_t, 2>> pairs;
  // The kinds are rows of one element so they fit Owning. They are flattened to (k,) below.
  std::vector<std::array<std::uint8_t, 1>> kinds;
  std::vector<std::array<double, 6>> segments;
  pairs.reserve(p.pairs.size());
  kinds.reserve(p.pairs.size());
  for (const TrianglePair &t : p.pairs)
  {
    pairs.push_back({t.triangle[0], t.triangle[1]});
    kinds.push_back({static_cast<std::uint8_t>(t.kind)});
  }
  // Segments are collected only when asked for. Otherwise p.curves is left unread.
  if (curves)
    for (const CurveSegment &s : p.curves)
      segments.push_back({s.from[0], s.from[1], s.from[2], s.to[0], s.to[1], s.to[2]});
  // reshape(-1) turns the (k, 1) kinds into (k,). A segment row [x0, y0, z0, x1, y1, z1] reshaped
  // to (2, 3) becomes [[x0, y0, z0], [x1, y1, z1]], the from point then the to point.
  py::array k = Owning(std::move(kinds)).attr("reshape")(-1);
  py::tuple out = curves ? py::make_tuple(Owning(std::move(pairs)), k,
                                          Owning(std::move(segments)).attr("reshape")(-1, 2, 3))
                         : py::make_tuple(Owning(std::move(pairs)), k);
  return out;
}

py::tuple Proximity(const KeptMesh &a, const KeptMesh &b, double distance, const py::object &placementA,
                    const py::object &placementB, const std::string &mode, int threads, long maxPairs)
{
  // Comparisons with NaN are false, so !(distance >= 0.0) rejects NaN as well as negatives, and
  // isfinite rejects infinity. -0.0 is accepted, since -0.0 >= 0.0 holds.
  if (!(distance >= 0.0) || !std::isfinite(distance))
    throw py::value_error("distance: a finite number, not negative");
  // max_pairs 0 is allowed: no pairs come back, but count still reports them all.
  if (maxPairs < 0)
    throw py::value_error("max_pairs: not negative");
  ProximityPairReport p;
  RunPair(placementA, placementB, mode, threads,
          [&](const RKMMathTransformation &pa, const RKMMathTransformation &pb, bool gridded, int n,
              std::string &error) { return KeptWithin(a, pa, b, pb, distance, maxPairs, gridded, n, p, error); });
  std::vector<std::array<std::int64_t, 2>> pairs;
  std::vector<std::array<double, 1>> distances;
  std::vector<std::array<double, 6>> points;
  // within counts every pair found within the distance, so it may be larger than the number of
  // rows returned when max_pairs caps them.
  const long within = p.within;
  for (const NearTrianglePair &t : p.pairs)
  {
    pairs.push_back({t.triangle[0], t.triangle[1]});
    distances.push_back({t.distance});
    points.push_back({t.from[0], t.from[1], t.from[2], t.to[0], t.to[1], t.to[2]});
  }
  // The distances go from (k, 1) to (k,), and each point row is reshaped from (k, 6) to (k, 2, 3)
  // as in Clash.
  return py::make_tuple(Owning(std::move(pairs)), Owning(std::move(distances)).attr("reshape")(-1),
                        Owning(std::move(points)).attr("reshape")(-1, 2, 3), within);
}

py::tuple MinDistance(const KeptMesh &a, const KeptMesh &b, const py::object &placementA,
                      const py::object &placementB, const std::string &mode, int threads)
{
  MeshMinimum m;
  RunPair(placementA, placementB, mode, threads,
          [&](const RKMMathTransformation &pa, const RKMMathTransformation &pb, bool gridded, int n,
              std::string &error) { return KeptMinimum(a, pa, b, pb, gridded, n, m, error); });
  // The two witness points form the rows of a (2, 3) array: the point on a first, then the point
  // on b.
  std::vector<std::array<double, 3>> points = {m.from, m.to};
  return py::make_tuple(m.distance, py::make_tuple(m.triangle[0], m.triangle[1]), Owning(std::move(points)));
}

py::tuple Read(const py::object &path)
{
  // os.fspath accepts str as well as path-like objects such as pathlib.Path. The name is converted
  // while the lock is still held.
  const std::string name = py::module_::import("os").attr("fspath")(path).cast<std::string>();
  Mesh mesh;
  std::string error;
  bool read;
  {
    py::gil_scoped_release release;
    read = ReadMesh(name, mesh, error);
  }
  if (!read)
    Raise(error);
  // Both vectors move into capsule-owned arrays, so the data the reader produced is handed to
  // NumPy without a copy.
  return py::make_tuple(Owning(std::move(mesh.vertices)), Owning(std::move(mesh.triangles)));
}

py::array Placement(const std::array<double, 3> &translation, const std::array<double, 3> &angles)
{
  double rows[16];
  // PlacementRows writes the 16 entries row by row into rows, the same order that PlacementOf
  // reads them back.
  PlacementRows(MakePlacement(translation[0], translation[1], translation[2], angles[0], angles[1], angles[2]), rows);
  // A fresh array_t is C-contiguous, so the single 128-byte memcpy puts rows[4*r + c] at [r][c].
  py::array_t<double> out({4, 4});
  std::memcpy(out.mutable_data(), rows, sizeof rows);
  return std::move(out);
}
} // namespace

PYBIND11_MODULE(rkm, m)
{
  // Each docstring opens with its own call line, in the form a caller writes it.
  py::options options;
  // Without this call, pybind11 would put its own generated signature, with C++ type names, before
  // each docstring.
  options.disable_function_signatures();
  m.doc() = R"doc(Exact clash, proximity and geometric signs for triangle meshes held in NumPy arrays.

A mesh is a vertex array float64[n, 3] and a triangle array int[m, 3] of 0-based vertex indices.
Every contact decision is exact: it is taken on the coordinates as placed, by adaptive expansion
arithmetic (mode="adaptive", the default) or on coordinates snapped to a grid fitted to the scene
(mode="gridded"). Distances are computed in floating point on those same coordinates.

    import numpy as np, rkm
    a = rkm.Mesh(*rkm.read_mesh("bunny.obj"))
    pairs, kinds = rkm.clash(a, a, placement_b=rkm.placement((0.9, 0.4, 0.3), (8, 25, 4)))
)doc";

  // These are the integer values of ContactKind, the same codes that Clash stores in the uint8
  // kinds array.
  m.attr("CROSSING") = static_cast<int>(ContactKind::Crossing);
  m.attr("TOUCHING") = static_cast<int>(ContactKind::Touching);
  m.attr("COPLANAR") = static_cast<int>(ContactKind::CoplanarOverlap);

  // MakeMesh returns a shared_ptr, which py::init hands straight to this holder.
  py::class_<KeptMesh, std::shared_ptr<KeptMesh>>(m, "Mesh", R"doc(A triangle mesh, checked once, kept with its tree.

Mesh(vertices, triangles)

vertices   float64 array of shape (n, 3), every coordinate finite, n >= 1.
triangles  int32, int64, uint32 or uint64 array of shape (m, 3), m >= 1, every index in 0..n-1.
           Triangles whose corners are collinear or repeated are allowed: they are tested as the
           segments or points they are.

Any memory layout (strides, slices, Fortran order) is accepted. The Mesh owns a copy of both arrays,
made once here in the layout the exact tests read: changing or freeing the caller's arrays afterwards
does not affect it. ValueError names the first bad row, e.g. "triangles[7]: index 12 is out of range
0..9".

The bounding volume hierarchy is built here, once, in the mesh's own coordinates, and kept: clash,
proximity and min_distance place only the vertices (linear time) and walk the kept hierarchies of
the two meshes with the second's placement relative to the first's.

    m = rkm.Mesh(np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0]], float), np.array([[0, 1, 2]]))
)doc")
      .def(py::init(&MakeMesh), py::arg("vertices"), py::arg("triangles"))
      .def_property_readonly(
          "vertices",
          [](py::object self) {
            // self is taken as a py::object so it can be the owner of the view. The returned array
            // then keeps the Mesh alive rather than copying its vertices.
            const Mesh &mesh = self.cast<const KeptMesh &>().GetMesh();
            return ReadOnlyRows<double, 3>(mesh.vertices.front().data(), mesh.vertices.size(), self);
          },
          "The kept vertices, float64 (n, 3), a read-only view (no copy).")
      .def_property_readonly(
          "triangles",
          [](py::object self) {
            const Mesh &mesh = self.cast<const KeptMesh &>().GetMesh();
            // The view reads the kept triangles as int rows of three, so their storage must be
            // three ints per row.
            return ReadOnlyRows<int, 3>(mesh.triangles.front().data(), mesh.triangles.size(), self);
          },
          "The kept triangles, int32 (m, 3), a read-only view (no copy).")
      .def_property_readonly(
          "tree_nodes", [](const KeptMesh &mesh) { return mesh.Hierarchy().nodes; },
          "The nodes of the kept hierarchy, built once when the Mesh was made.")
      .def_property_readonly(
          "tree_id",
          [](const KeptMesh &mesh) { return reinterpret_cast<std::uintptr_t>(mesh.Hierarchy().tree.Get()); },
          "An identifier of the kept hierarchy, the same for the Mesh's whole life.")
      .def("__repr__", [](const KeptMesh &kept) {
        // For the docstring's one-triangle mesh, this gives "rkm.Mesh(3 vertices, 1 triangles)".
        const Mesh &mesh = kept.GetMesh();
        return "rkm.Mesh(" + std::to_string(mesh.vertices.size()) + " vertices, " +
               std::to_string(mesh.triangles.size()) + " triangles)";
      });

  m.def("hierarchies_built", &KeptMesh::HierarchiesBuilt,
        R"doc(hierarchies_built() -> int

How many mesh hierarchies this process has built: one per rkm.Mesh made, none per query.
)doc");

  // With the defaults, both meshes are placed by the identity, decided adaptively, on the
  // machine's cores, and no curves are returned.
  m.def("clash", &Clash, py::arg("a"), py::arg("b"), py::arg("placement_a") = py::none(),
        py::arg("placement_b") = py::none(), py::arg("mode") = "adaptive", py::arg("threads") = 0,
        py::arg("curves") = false,
        R"doc(clash(a, b, placement_a=None, placement_b=None, mode="adaptive", threads=0, curves=False)

Every pair of triangles of mesh a and mesh b that meet, decided exactly.

PARAMETERS
    a, b          rkm.Mesh; they may be the same mesh.
    placement_a   4x4 rigid matrix (rotation in the upper left 3x3, translation in the last column,
    placement_b   last row 0 0 0 1) that places the mesh; None for the identity. The rotation must
                  be proper and orthonormal to a relative 1e-9: scaling, shear and mirrors raise
                  ValueError. The vertices are placed in float64, p' = R p + t, and the contacts are
                  those of the placed coordinates.
    mode          "adaptive": decide on the placed coordinates as they are.
                  "gridded": snap them first to a grid fitted to the scene (faster on some scenes;
                  a slightly different scene, whose touching contacts may differ).
    threads       threads of the walk, 0 for the machine's cores. The pairs and their order do not
                  depend on it.
    curves        also return the intersection curves.

RETURNS
    (pairs, kinds) or, with curves=True, (pairs, kinds, segments):
    pairs     int64 (k, 2): triangle of a, triangle of b; in increasing order (by the triangle of a,
              then by that of b), whatever the threads.
    kinds     uint8 (k,): rkm.CROSSING (0): the triangles pass through each other;
              rkm.TOUCHING (1): they meet on their boundaries only (a point, or a segment on one's
              surface); rkm.COPLANAR (2): they lie in one plane and overlap with positive area.
    segments  float64 (s, 2, 3): one segment of the intersection polylines per crossing pair, in
              the order of the crossing pairs, in placed coordinates (rounded constructions).

RAISES
    ValueError for a bad placement, mode or thread count, or a scene that cannot be decided (a
    placed coordinate that is not finite); MemoryError when memory runs out.

The interpreter lock is released while the meshes are walked.

EXAMPLE
    a = rkm.Mesh(*rkm.read_mesh("bunny.obj"))
    move = rkm.placement(translation=(0.9, 0.4, 0.3), angles=(8, 25, 4))
    pairs, kinds = rkm.clash(a, a, placement_b=move)
    print(len(pairs), "pairs,", (kinds == rkm.CROSSING).sum(), "crossing")
)doc");

  m.def("proximity", &Proximity, py::arg("a"), py::arg("b"), py::arg("distance"), py::arg("placement_a") = py::none(),
        py::arg("placement_b") = py::none(), py::arg("mode") = "adaptive", py::arg("threads") = 0,
        py::arg("max_pairs") = 100000000L,
        R"doc(proximity(a, b, distance, placement_a=None, placement_b=None, mode="adaptive", threads=0, max_pairs=10**8)

Every pair of triangles of a and b that come within `distance`, with their closest points.

PARAMETERS
    distance      finite, not negative, in scene units.
    max_pairs     pairs returned at most (the least ones in the order of pairs below); the others
                  are counted only.
    the others    as in rkm.clash.

RETURNS
    (pairs, distances, points, count):
    pairs      int64 (k, 2): triangle of a, triangle of b, in increasing order (by the triangle of
               a, then by that of b).
    distances  float64 (k,): their distance (floating point on the placed coordinates).
    points     float64 (k, 2, 3): the closest point on the triangle of a, then on that of b.
    count      int: all the pairs within the distance, returned or not.

EXAMPLE
    pairs, d, pts, count = rkm.proximity(a, b, 0.5, placement_b=move)
)doc");

  m.def("min_distance", &MinDistance, py::arg("a"), py::arg("b"), py::arg("placement_a") = py::none(),
        py::arg("placement_b") = py::none(), py::arg("mode") = "adaptive", py::arg("threads") = 0,
        R"doc(min_distance(a, b, placement_a=None, placement_b=None, mode="adaptive", threads=0)

The smallest distance between the placed meshes a and b and where it is reached.

RETURNS
    (distance, (i, j), points): distance as a float; i a triangle of a and j one of b that realise
    it (the least such pair on a tie); points float64 (2, 3), the witness point on a, then on b.
    Meshes that touch (the exact clash test finds a contact) are at distance 0.0, with a contact
    point of their least pair in contact (in the order of rkm.clash's pairs) twice. The search for
    the minimum runs on one thread; `threads` serves the contact test before it.

EXAMPLE
    d, (i, j), pts = rkm.min_distance(a, b, placement_b=move)
)doc");

  m.def("read_mesh", &Read, py::arg("path"),
        R"doc(read_mesh(path) -> (vertices, triangles)

Reads an OBJ, STL (text or binary), OFF or PLY file, chosen by its extension. Polygons are split
into triangles and the repeated vertices of STL merged. Returns float64 (n, 3) and int32 (m, 3)
arrays that own the data read. A file that cannot be read raises ValueError with the reader's
message, which names the file and the line ("bunny.obj:12: face index 40 out of range (1..37)").

EXAMPLE
    vertices, triangles = rkm.read_mesh("bunny.obj")
)doc");

  m.def("placement", &Placement, py::arg("translation") = std::array<double, 3>{0, 0, 0},
        py::arg("angles") = std::array<double, 3>{0, 0, 0},
        R"doc(placement(translation=(0, 0, 0), angles=(0, 0, 0)) -> float64 (4, 4)

The rigid matrix that turns by angles[0] degrees about x, then angles[1] about y, then angles[2]
about z, then moves by translation: the placement the rkm_clash program's --place option makes,
to the last bit.

EXAMPLE
    rkm.placement((0.9, 0.4, 0.3), (8, 25, 4))
)doc");

  m.def(
      "orient2d",
      [](const py::object &a, const py::object &b, const py::object &c) {
        // The PointRows are built in argument order, so a malformed a raises before b or c is
        // looked at.
        std::array<PointRows<2>, 3> p = {PointRows<2>(a, "a"), PointRows<2>(b, "b"), PointRows<2>(c, "c")};
        // q holds the current row of each argument: q[0] from a, q[1] from b, q[2] from c.
        return Signs<2, 3>(p, [](const RKMPolyExactArithmetic &ar, double (&q)[3][2]) {
          return ar.Orientation2D(q[0], q[1], q[2]);
        });
      },
      py::arg("a"), py::arg("b"), py::arg("c"),
      R"doc(orient2d(a, b, c) -> int8 array or int

The exact sign of the orientation of 2D points: +1 when a, b, c turn counter-clockwise (c left of
the line from a to b), -1 clockwise, 0 collinear. That is the sign of
(b - a) x (c - a) = (bx - ax)(cy - ay) - (by - ay)(cx - ax), computed without rounding error.

Each argument is float64 of shape (2,) for one point or (n, 2) for n; single points stand for every
row. The result is int8 (n,), or an int when every argument is a single point. A coordinate that is
not finite raises ValueError naming the argument and its row.

EXAMPLE
    rkm.orient2d([0., 0.], [1., 0.], np.array([[0., 1.], [2., 0.]]))   # array([1, 0], dtype=int8)
)doc");

  m.def(
      "orient3d",
      [](const py::object &a, const py::object &b, const py::object &c, const py::object &d) {
        // The same pattern as orient2d, with four 3-D point sets, each checked in argument order.
        std::array<PointRows<3>, 4> p = {PointRows<3>(a, "a"), PointRows<3>(b, "b"), PointRows<3>(c, "c"),
                                         PointRows<3>(d, "d")};
        return Signs<3, 4>(p, [](const RKMPolyExactArithmetic &ar, double (&q)[4][3]) {
          return ar.Orientation3D(q[0], q[1], q[2], q[3]);
        });
      },
      py::arg("a"), py::arg("b"), py::arg("c"), py::arg("d"),
      R"doc(orient3d(a, b, c, d) -> int8 array or int

The exact sign of ((b - a) x (c - a)) . (d - a): +1 when d lies on the side the normal of the
triangle a, b, c points to (a, b, c counter-clockwise seen from d), -1 on the other side, 0 when
the four points are coplanar.

Each argument is float64 of shape (3,) for one point or (n, 3) for n; single points stand for every
row. The result is int8 (n,), or an int when every argument is a single point. A coordinate that is
not finite raises ValueError naming the argument and its row.

EXAMPLE
    d = np.random.default_rng(1).random((1000000, 3))
    s = rkm.orient3d([0., 0., 0.], [1., 0., 0.], [0., 1., 0.], d)     # all +1: above z = 0
)doc");

  m.def(
      "incircle",
      [](const py::object &a, const py::object &b, const py::object &c, const py::object &d) {
        std::array<PointRows<2>, 4> p = {PointRows<2>(a, "a"), PointRows<2>(b, "b"), PointRows<2>(c, "c"),
                                         PointRows<2>(d, "d")};
        return Signs<2, 4>(p, [](const RKMPolyExactArithmetic &ar, double (&q)[4][2]) {
          // InCircle takes RKMMathPoint2D values, so each row's two coordinates are wrapped before
          // the call.
          return ar.InCircle(RKMMathPoint2D(q[0][0], q[0][1]), RKMMathPoint2D(q[1][0], q[1][1]),
                             RKMMathPoint2D(q[2][0], q[2][1]), RKMMathPoint2D(q[3][0], q[3][1]));
        });
      },
      py::arg("a"), py::arg("b"), py::arg("c"), py::arg("d"),
      R"doc(incircle(a, b, c, d) -> int8 array or int

The exact position of d against the circle through a, b and c: +1 strictly inside, -1 outside, 0 on
it, whatever the orientation of a, b, c (unlike the raw determinant, whose sign flips with it).
Three collinear points have no circle: the answer is then the sign of the plain determinant for
a, b, c as given, 0 when d is on their line too.

Each argument is float64 of shape (2,) or (n, 2), as in orient2d.

EXAMPLE
    rkm.incircle([0., 0.], [1., 0.], [0., 1.], [0.5, 0.5])   # 1
)doc");
}
