// Streams a triangle mesh as a compact bit stream: the vertex and triangle counts, the box, the
// coordinates quantised on a step and the triangle corners on as few bits as the vertex count needs.
// The stream is written to a file, read back from it and checked against the mesh: corners exact,
// coordinates within a step. With no mesh it runs on the built-in bunny. A cut or corrupt stream file
// is reported in one line that names the field where reading failed.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "RKMMeshReader.h"
#include "RKMPolyCompactFieldReader.h"
#include "RKMPolyCompactFieldWriter.h"

extern const char *const kEmbeddedBunnyObj;

namespace
{
using namespace rkmclash;

// The default step, as a share of the box diagonal.
constexpr double kDefaultStepShare = 1e-4;

void Usage(FILE *to)
{
  std::fprintf(to, "usage: rkm_stream [options] [mesh]\n"
                   "  Streams the mesh (OBJ, STL, OFF or PLY; default: a built-in bunny) as a compact bit\n"
                   "  stream, writes it to a file, reads the file back and checks it against the mesh.\n"
                   "  --step S      the coordinates' quantisation step, in the mesh's units (default: 1e-4\n"
                   "                of the box diagonal)\n"
                   "  --out FILE    the stream file written (default: stream.bin, in the current folder)\n"
                   "  --cut BYTES   write only the first BYTES bytes of the stream, as a cut file would be\n"
                   "  --in FILE     read and check this stream file instead of writing one\n");
}

int Fail(const std::string &message)
{
  std::fprintf(stderr, "rkm_stream: %s\n", message.empty() ? "out of memory" : message.c_str());
  return 1;
}

// The width of an index field below n: the bit length of n, 1 for n = 0.
unsigned int IndexBits(unsigned int n)
{
  unsigned int bits = 1;
  while (bits < 32 && (n >> bits) != 0)
    ++bits;
  return bits;
}

// What a stream holds, in the order of its fields.
struct Stream
{
  unsigned int vertexCount = 0;
  unsigned int triangleCount = 0;
  float box[6] = {0, 0, 0, 0, 0, 0}; // min x, y, z then max x, y, z
  float step = 0;
  std::vector<float> axis[3];
  std::vector<unsigned int> corners;
};

const char *const kAxisField[3] = {"the x coordinates", "the y coordinates", "the z coordinates"};

// The mesh's coordinates as floats, one array per axis, and their box. False when a coordinate is
// beyond the float range.
bool ToStream(const Mesh &mesh, Stream &s)
{
  s.vertexCount = static_cast<unsigned int>(mesh.vertices.size());
  s.triangleCount = static_cast<unsigned int>(mesh.triangles.size());
  for (int a = 0; a < 3; ++a)
  {
    s.axis[a].resize(mesh.vertices.size());
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
    {
      const double c = mesh.vertices[v][static_cast<size_t>(a)];
      if (!(std::fabs(c) <= FLT_MAX))
        return false;
      s.axis[a][v] = static_cast<float>(c);
    }
    if (s.axis[a].empty())
      continue;
    s.box[a] = s.box[a + 3] = s.axis[a][0];
    for (float c : s.axis[a])
    {
      s.box[a] = std::fmin(s.box[a], c);
      s.box[a + 3] = std::fmax(s.box[a + 3], c);
    }
  }
  s.corners.reserve(3 * mesh.triangles.size());
  for (const auto &t : mesh.triangles)
    for (int k = 0; k < 3; ++k)
      s.corners.push_back(static_cast<unsigned int>(t[static_cast<size_t>(k)]));
  return true;
}

// Writes the fields; on failure returns the write's code, `field` naming the field it was writing.
HRESULT WriteStream(const Stream &s, RKMPolyCompactFieldWriter &w, const char *&field)
{
  field = "the vertex count";
  HRESULT hr = w.WriteUInt(s.vertexCount);
  if (SUCCEEDED(hr))
  {
    field = "the triangle count";
    hr = w.WriteUInt(s.triangleCount);
  }
  if (SUCCEEDED(hr))
  {
    field = "the box";
    hr = w.WriteFloats(s.box, 6);
  }
  if (SUCCEEDED(hr))
  {
    field = "the step";
    hr = w.WriteFloat(s.step);
  }
  for (int a = 0; a < 3 && SUCCEEDED(hr); ++a)
  {
    field = kAxisField[a];
    hr = w.WriteFloats(s.axis[a].data(), s.vertexCount, s.step);
  }
  if (SUCCEEDED(hr))
    field = "the triangle corners";
  for (size_t k = 0; k < s.corners.size() && SUCCEEDED(hr); ++k)
    hr = w.WriteIndex(s.corners[k], s.vertexCount);
  return hr;
}

// Reads the fields back; returns the field where the stream is cut or corrupt, or null. Before an
// array is allocated for a count, the count is held against the bits the buffer has (a quantised axis
// takes at least 64 + one bit a vertex, a corner at least L(vertex count) bits), so that a corrupt
// count cannot ask for gigabytes; when they are short, reading would have failed at that field too.
const char *ReadStream(const unsigned char *bytes, unsigned int size, Stream &s)
{
  RKMPolyCompactFieldReader r;
  if (FAILED(r.SetFromCompactBuffer(bytes, size)) || FAILED(r.ReadUInt(s.vertexCount)))
    return "the vertex count";
  if (FAILED(r.ReadUInt(s.triangleCount)))
    return "the triangle count";
  if (FAILED(r.ReadFloats(s.box, 6)))
    return "the box";
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(s.box[a]) || !std::isfinite(s.box[a + 3]) || !(s.box[a] <= s.box[a + 3]))
      return "the box";
  if (FAILED(r.ReadFloat(s.step)) || !std::isfinite(s.step) || !(s.step > 0))
    return "the step";
  const std::uint64_t bits = 8ull * size;
  if (64 + std::uint64_t(s.vertexCount) > bits)
    return kAxisField[0];
  for (int a = 0; a < 3; ++a)
  {
    s.axis[a].assign(s.vertexCount, 0.0f);
    if (FAILED(r.ReadFloats(s.axis[a].data(), s.vertexCount, s.step)))
      return kAxisField[a];
  }
  if (3 * std::uint64_t(IndexBits(s.vertexCount)) * s.triangleCount > bits)
    return "the triangle corners";
  s.corners.assign(3 * std::size_t(s.triangleCount), 0);
  for (unsigned int &i : s.corners)
    if (FAILED(r.ReadIndex(s.vertexCount, i)) || i >= s.vertexCount)
      return "the triangle corners";
  return nullptr;
}

// Compares what was read with the mesh. A decoded coordinate lies up to one step below the float
// coordinate; the slack covers the rounding of the double coordinate to float and of q·step + min.
bool Check(const Mesh &mesh, const Stream &s, double &worstSteps, std::string &why)
{
  worstSteps = 0;
  if (s.vertexCount != mesh.vertices.size() || s.triangleCount != mesh.triangles.size())
  {
    why = "the stream holds " + std::to_string(s.vertexCount) + " vertices and " + std::to_string(s.triangleCount) +
          " triangles, the mesh " + std::to_string(mesh.vertices.size()) + " and " +
          std::to_string(mesh.triangles.size());
    return false;
  }
  for (size_t t = 0; t < mesh.triangles.size(); ++t)
    for (size_t k = 0; k < 3; ++k)
      if (s.corners[3 * t + k] != static_cast<unsigned int>(mesh.triangles[t][k]))
      {
        why = "triangle " + std::to_string(t) + " has a different corner";
        return false;
      }
  double largest = 0;
  for (float b : s.box)
    largest = std::fmax(largest, std::fabs(static_cast<double>(b)));
  const double slack = 4.0 * FLT_EPSILON * largest;
  for (size_t a = 0; a < 3; ++a)
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
    {
      const double error = std::fabs(mesh.vertices[v][a] - static_cast<double>(s.axis[a][v]));
      worstSteps = std::fmax(worstSteps, error / s.step);
      if (!(error <= s.step + slack))
      {
        why = "vertex " + std::to_string(v) + " is " + std::to_string(error / s.step) + " steps away";
        return false;
      }
    }
  return true;
}

bool ReadFile(const std::string &path, std::vector<unsigned char> &bytes, std::string &error)
{
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f)
  {
    error = path + ": cannot open file";
    return false;
  }
  bytes.clear();
  unsigned char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
  {
    if (bytes.size() + got > 0xFFFFFFFFu)
    {
      std::fclose(f);
      error = path + ": too large for a stream (4 GiB at most)";
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad)
    error = path + ": cannot read file";
  return !bad;
}

bool WriteFile(const std::string &path, const unsigned char *bytes, size_t size, std::string &error)
{
  FILE *f = std::fopen(path.c_str(), "wb");
  const bool written = f && std::fwrite(bytes, 1, size, f) == size;
  const bool closed = f && std::fclose(f) == 0;
  if (!written || !closed)
    error = path + ": cannot write file";
  return written && closed;
}

int Run(int argc, char **argv)
{
  std::string meshPath, outPath = "stream.bin", inPath;
  double step = 0, cut = -1;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h")
    {
      Usage(stdout);
      return 0;
    }
    if (arg == "--step" && i + 1 < argc)
    {
      if (!ParseFiniteNumber(argv[++i], step) || !(step > 0) || !(step <= FLT_MAX))
        return Fail("--step takes a positive number");
    }
    else if (arg == "--out" && i + 1 < argc)
      outPath = argv[++i];
    else if (arg == "--in" && i + 1 < argc)
      inPath = argv[++i];
    else if (arg == "--cut" && i + 1 < argc)
    {
      if (!ParseFiniteNumber(argv[++i], cut) || cut < 0 || cut > 4294967295.0 || cut != std::floor(cut))
        return Fail("--cut takes a whole number of bytes");
    }
    else if (!arg.empty() && arg[0] == '-')
    {
      Fail("unknown option '" + arg + "'");
      Usage(stderr);
      return 1;
    }
    else if (meshPath.empty())
      meshPath = arg;
    else
      return Fail("give one mesh at most");
  }
  if (!inPath.empty() && cut >= 0)
    return Fail("--cut writes a stream, --in reads one: give one of them");

  Mesh mesh;
  std::string error;
  const bool read = meshPath.empty() ? ReadMeshFromMemory(kEmbeddedBunnyObj, "obj", "bunny (built in)", mesh, error)
                                     : ReadMesh(meshPath, mesh, error);
  if (!read)
    return Fail(error);
  if (mesh.vertices.size() > 0xFFFFFFFFu || mesh.triangles.size() > 0xFFFFFFFFu / 3)
    return Fail(mesh.name + ": too many vertices or triangles for 32-bit counts");
  std::printf("mesh: %s, %zu vertices, %zu triangles\n", meshPath.empty() ? "bunny (built in)" : meshPath.c_str(),
              mesh.vertices.size(), mesh.triangles.size());

  std::string streamPath = inPath;
  if (inPath.empty())
  {
    Stream s;
    if (!ToStream(mesh, s))
      return Fail(mesh.name + ": a coordinate is beyond the float range");
    double diagonal = 0;
    for (int a = 0; a < 3; ++a)
      diagonal += std::pow(static_cast<double>(s.box[a + 3]) - s.box[a], 2);
    diagonal = std::sqrt(diagonal);
    const bool defaultStep = step == 0;
    if (defaultStep)
      step = diagonal > 0 ? kDefaultStepShare * diagonal : 1.0;
    s.step = static_cast<float>(step);
    if (!(s.step > 0))
      return Fail("--step is below the float range");

    RKMPolyCompactFieldWriter writer;
    const char *field = "";
    const HRESULT hr = WriteStream(s, writer, field);
    if (hr == E_INVALIDARG)
    {
      char message[160];
      std::snprintf(message, sizeof message, "the step %g is too fine for %s: 2^32 steps or more across the box",
                    static_cast<double>(s.step), field);
      return Fail(message);
    }
    if (FAILED(hr))
      return Fail(std::string());
    unsigned char *bytes = nullptr;
    unsigned int size = 0;
    if (FAILED(writer.GetCompactBuffer(bytes, size)))
      return Fail(std::string());
    const unsigned int kept = cut >= 0 && cut < size ? static_cast<unsigned int>(cut) : size;
    const bool written = WriteFile(outPath, bytes, kept, error);
    delete[] bytes;
    if (!written)
      return Fail(error);

    float widest = 0;
    for (int a = 0; a < 3; ++a)
      widest = std::fmax(widest, (s.box[a + 3] - s.box[a]) / s.step);
    const double raw = 12.0 * static_cast<double>(s.vertexCount) + 12.0 * static_cast<double>(s.triangleCount);
    const double triangles = s.triangleCount > 0 ? static_cast<double>(s.triangleCount) : 1.0;
    std::printf("step: %.6g%s, up to %u bits a coordinate, %u bits a corner\n", static_cast<double>(s.step),
                defaultStep ? " (1e-4 of the box diagonal)" : "", IndexBits(static_cast<unsigned int>(widest)),
                IndexBits(s.vertexCount));
    std::printf("wrote %s: %u bytes, %.2f bytes a triangle; as raw floats and ints %.0f bytes, %.2f bytes a "
                "triangle (%.2f times smaller)\n",
                outPath.c_str(), size, size / triangles, raw, raw / triangles, raw / size);
    if (kept < size)
      std::printf("cut: kept the first %u bytes of %u\n", kept, size);
    streamPath = outPath;
  }

  std::vector<unsigned char> bytes;
  if (!ReadFile(streamPath, bytes, error))
    return Fail(error);
  Stream back;
  if (const char *field = ReadStream(bytes.data(), static_cast<unsigned int>(bytes.size()), back))
    return Fail(streamPath + ": cut or corrupt at " + field);
  std::printf("read %s: %zu bytes, %u vertices, %u triangles, step %.6g\n", streamPath.c_str(), bytes.size(),
              back.vertexCount, back.triangleCount, static_cast<double>(back.step));

  double worstSteps = 0;
  std::string why;
  if (!Check(mesh, back, worstSteps, why))
  {
    std::printf("check: FAILED, %s\n", why.c_str());
    return 1;
  }
  std::printf("check: passed, corners exact, coordinates within a step up to float rounding (worst %.6f steps)\n",
              worstSteps);
  return 0;
}
} // namespace

int main(int argc, char **argv)
{
  try
  {
    return Run(argc, argv);
  }
  catch (const std::bad_alloc &)
  {
    return Fail(std::string());
  }
}
