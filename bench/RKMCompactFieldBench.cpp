// The compact field format against two stream peers on the same data in one run:
//   - 10^7 indices below 10^6 (fixed seed) on 20 bits, one WriteIndex/ReadIndex a value and in bulk
//     (WriteIndices/ReadIndices), against protobuf's varints (CodedOutputStream::WriteVarint32ToArray,
//     CodedInputStream::ReadVarint32);
//   - a real mesh's vertex coordinates in file order, as floats: delta-coded (each coordinate
//     against the same coordinate of the previous vertex, the first against 0) and quantised (one
//     WriteFloats per axis, the step 1e-4 of the box diagonal), both against zstd level 1 on the raw
//     floats.
// Every round trip is checked before anything is timed; the program ends with status 1 if one
// fails. Speeds are MB/s (10^6 bytes) of the raw input, 4 bytes a value, whatever the coder
// writes; each figure is the median of five timed repetitions.
//
// usage: rkm_bench_compactfield [mesh file]
// Without an argument: the armadillo of bench/get_meshes.sh's folder, or the example's bunny when
// that folder is empty.

#include <google/protobuf/io/coded_stream.h>
#include <zstd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "RKMMeshReader.h"
#include "RKMPolyCompactFieldReader.h"
#include "RKMPolyCompactFieldWriter.h"

namespace
{
constexpr unsigned int kIndexCount = 10000000;
constexpr unsigned int kIndexRange = 1000000;
constexpr std::uint32_t kSeed = 20261207;
constexpr int kRepetitions = 5;
// Each timed repetition over the mesh walks it often enough to process about this many raw bytes.
constexpr double kMeshBytesPerRepetition = 40e6;

// The median of kRepetitions timings of body, in seconds.
double MedianSeconds(const std::function<void()> &body)
{
  std::vector<double> t;
  for (int r = 0; r < kRepetitions; ++r)
  {
    const auto start = std::chrono::steady_clock::now();
    body();
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

struct Row
{
  std::string data, coder;
  double rawBytes = 0, outBytes = 0, writeMBs = 0, readMBs = 0;
};

std::uint32_t Bits(float f)
{
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

bool FileExists(const std::string &path) { return std::ifstream(path).good(); }

// --- indices ----------------------------------------------------------------------------------

bool BenchIndices(std::vector<Row> &rows)
{
  std::mt19937 rng(kSeed);
  std::vector<std::uint32_t> in(kIndexCount), out(kIndexCount);
  for (std::uint32_t &v : in)
    v = static_cast<std::uint32_t>(rng() % kIndexRange);
  const double raw = 4.0 * kIndexCount;

  // Ours.
  auto writeOurs = [&](RKMPolyCompactFieldWriter &w) {
    bool ok = true;
    for (unsigned int k = 0; k < kIndexCount; ++k)
      ok &= w.WriteIndex(in[k], kIndexRange) == S_OK;
    return ok;
  };
  unsigned char *ours = nullptr;
  unsigned int oursSize = 0;
  {
    RKMPolyCompactFieldWriter w;
    if (!writeOurs(w) || w.GetCompactBuffer(ours, oursSize) != S_OK)
    {
      std::printf("indices: our writer failed\n");
      return false;
    }
  }
  auto readOurs = [&] {
    RKMPolyCompactFieldReader r;
    bool ok = r.SetFromCompactBuffer(ours, oursSize) == S_OK;
    for (unsigned int k = 0; k < kIndexCount; ++k)
      ok &= r.ReadIndex(kIndexRange, out[k]) == S_OK;
    return ok;
  };
  if (!readOurs() || out != in)
  {
    std::printf("indices: ours does not read back what it wrote\n");
    return false;
  }

  // protobuf's varints, into a new buffer sized for the worst case: like our writer, each pass
  // makes a stream in memory it has not touched before (the buffer is not zeroed).
  std::unique_ptr<unsigned char[]> varint;
  std::size_t varintSize = 0;
  auto writeVarint = [&] {
    varint.reset(new unsigned char[5 * static_cast<std::size_t>(kIndexCount)]);
    unsigned char *p = varint.get();
    for (unsigned int k = 0; k < kIndexCount; ++k)
      p = google::protobuf::io::CodedOutputStream::WriteVarint32ToArray(in[k], p);
    varintSize = static_cast<std::size_t>(p - varint.get());
  };
  auto readVarint = [&] {
    google::protobuf::io::CodedInputStream s(varint.get(), static_cast<int>(varintSize));
    s.SetTotalBytesLimit(INT_MAX);
    bool ok = true;
    for (unsigned int k = 0; k < kIndexCount; ++k)
      ok &= s.ReadVarint32(&out[k]);
    return ok;
  };
  writeVarint();
  std::fill(out.begin(), out.end(), 0u);
  if (!readVarint() || out != in)
  {
    std::printf("indices: the varint peer does not read back what it wrote\n");
    return false;
  }

  bool ok = true;
  const double wOurs = MedianSeconds([&] {
    RKMPolyCompactFieldWriter w;
    ok &= writeOurs(w);
  });
  const double rOurs = MedianSeconds([&] { ok &= readOurs(); });
  const double wBulk = MedianSeconds([&] {
    RKMPolyCompactFieldWriter w;
    ok &= w.WriteIndices(in.data(), kIndexCount, kIndexRange) == S_OK && w.Size() == oursSize;
  });
  const double rBulk = MedianSeconds([&] {
    RKMPolyCompactFieldReader r;
    ok &= r.SetFromCompactBuffer(ours, oursSize) == S_OK && r.ReadIndices(kIndexRange, out.data(), kIndexCount) == S_OK;
  });
  ok &= out == in;
  const double wPeer = MedianSeconds(writeVarint);
  const double rPeer = MedianSeconds([&] { ok &= readVarint(); });
  delete[] ours;
  if (!ok || out != in)
  {
    std::printf("indices: a timed pass failed\n");
    return false;
  }
  rows.push_back({"10^7 indices < 10^6", "ours WriteIndex / ReadIndex", raw, double(oursSize), raw / wOurs / 1e6,
                  raw / rOurs / 1e6});
  rows.push_back({"10^7 indices < 10^6", "ours WriteIndices / ReadIndices", raw, double(oursSize), raw / wBulk / 1e6,
                  raw / rBulk / 1e6});
  rows.push_back({"10^7 indices < 10^6", "protobuf varint", raw, double(varintSize), raw / wPeer / 1e6,
                  raw / rPeer / 1e6});
  return true;
}

// --- mesh coordinates ---------------------------------------------------------------------------

bool BenchMesh(const std::string &name, const std::vector<float> &xyz, std::vector<Row> &rows)
{
  const unsigned int nv = static_cast<unsigned int>(xyz.size() / 3);
  const double raw = 4.0 * xyz.size();
  const int passes = std::max(1, static_cast<int>(kMeshBytesPerRepetition / raw));
  const std::string label = name + " " + std::to_string(nv) + " vertices";

  // Delta-coded: each coordinate against the previous vertex's.
  auto writeDelta = [&](RKMPolyCompactFieldWriter &w) {
    bool ok = true;
    float prev[3] = {0.0f, 0.0f, 0.0f};
    for (unsigned int v = 0; v < nv; ++v)
      for (int a = 0; a < 3; ++a)
      {
        const float f = xyz[3 * v + a];
        ok &= w.WriteFloat(f, prev[a]) == S_OK;
        prev[a] = f;
      }
    return ok;
  };
  std::vector<float> back(xyz.size());
  auto readDelta = [&](const unsigned char *buf, unsigned int size) {
    RKMPolyCompactFieldReader r;
    bool ok = r.SetFromCompactBuffer(buf, size) == S_OK;
    float prev[3] = {0.0f, 0.0f, 0.0f};
    for (unsigned int v = 0; v < nv; ++v)
      for (int a = 0; a < 3; ++a)
      {
        ok &= r.ReadFloat(prev[a], back[3 * v + a]) == S_OK;
        prev[a] = back[3 * v + a];
      }
    return ok;
  };

  // Quantised: one field per axis, on one step of 1e-4 of the box diagonal.
  std::vector<float> axis[3], axisBack[3];
  float lo[3], hi[3];
  for (int a = 0; a < 3; ++a)
  {
    axis[a].resize(nv);
    axisBack[a].resize(nv);
    for (unsigned int v = 0; v < nv; ++v)
      axis[a][v] = xyz[3 * v + a];
    lo[a] = *std::min_element(axis[a].begin(), axis[a].end());
    hi[a] = *std::max_element(axis[a].begin(), axis[a].end());
  }
  const double diagonal = std::sqrt(double(hi[0] - lo[0]) * (hi[0] - lo[0]) + double(hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                    double(hi[2] - lo[2]) * (hi[2] - lo[2]));
  const float step = static_cast<float>(1e-4 * diagonal);
  auto writeQuant = [&](RKMPolyCompactFieldWriter &w) {
    bool ok = true;
    for (int a = 0; a < 3; ++a)
      ok &= w.WriteFloats(axis[a].data(), nv, step) == S_OK;
    return ok;
  };
  auto readQuant = [&](const unsigned char *buf, unsigned int size) {
    RKMPolyCompactFieldReader r;
    bool ok = r.SetFromCompactBuffer(buf, size) == S_OK;
    for (int a = 0; a < 3; ++a)
      ok &= r.ReadFloats(axisBack[a].data(), nv, step) == S_OK;
    return ok;
  };

  // zstd level 1 on the raw floats.
  const std::size_t rawSize = xyz.size() * sizeof(float);
  std::vector<unsigned char> packed(ZSTD_compressBound(rawSize));
  std::size_t packedSize = 0;
  std::vector<unsigned char> unpacked(rawSize);
  auto writeZstd = [&] {
    packedSize = ZSTD_compress(packed.data(), packed.size(), xyz.data(), rawSize, 1);
    return !ZSTD_isError(packedSize);
  };
  auto readZstd = [&] {
    const std::size_t n = ZSTD_decompress(unpacked.data(), unpacked.size(), packed.data(), packedSize);
    return !ZSTD_isError(n) && n == rawSize;
  };

  // Round trips, before any timing.
  unsigned char *delta = nullptr, *quant = nullptr;
  unsigned int deltaSize = 0, quantSize = 0;
  {
    RKMPolyCompactFieldWriter wd, wq;
    if (!writeDelta(wd) || wd.GetCompactBuffer(delta, deltaSize) != S_OK || !writeQuant(wq) ||
        wq.GetCompactBuffer(quant, quantSize) != S_OK)
    {
      std::printf("%s: our writer failed\n", label.c_str());
      return false;
    }
  }
  bool ok = readDelta(delta, deltaSize);
  for (std::size_t k = 0; ok && k < xyz.size(); ++k)
    if (Bits(back[k]) != Bits(xyz[k]))
    {
      std::printf("%s: delta-coded value %zu reads back as %.9g, not %.9g\n", label.c_str(), k, back[k], xyz[k]);
      ok = false;
    }
  ok = ok && readQuant(quant, quantSize);
  double worstQuant = 0;
  for (int a = 0; ok && a < 3; ++a)
    for (unsigned int v = 0; ok && v < nv; ++v)
    {
      // Within one step below the value, plus the two roundings of q·step + min.
      const float f = axis[a][v], g = axisBack[a][v];
      const double slack = 2.0 * FLT_EPSILON * (std::fabs(lo[a]) + std::fabs(f) + (hi[a] - lo[a]));
      const double below = double(f) - double(g);
      worstQuant = std::max(worstQuant, below / step);
      if (!(below <= step + slack && below >= -slack))
      {
        std::printf("%s: quantised value %u of axis %d reads back as %.9g, not within a step (%.9g) below %.9g\n",
                    label.c_str(), v, a, g, step, f);
        ok = false;
      }
    }
  if (ok && (!writeZstd() || !readZstd() || std::memcmp(unpacked.data(), xyz.data(), rawSize) != 0))
  {
    std::printf("%s: zstd does not give the floats back\n", label.c_str());
    ok = false;
  }
  if (!ok)
  {
    delete[] delta;
    delete[] quant;
    return false;
  }
  std::printf("%s: box diagonal %.6g, step %.6g; quantised values at most %.4f steps below their own; %d passes a "
              "repetition\n",
              label.c_str(), diagonal, double(step), worstQuant, passes);

  auto repeat = [&](const std::function<bool()> &body) {
    return MedianSeconds([&] {
             for (int p = 0; p < passes; ++p)
               ok &= body();
           }) /
           passes;
  };
  const double wDelta = repeat([&] {
    RKMPolyCompactFieldWriter w;
    return writeDelta(w);
  });
  const double rDelta = repeat([&] { return readDelta(delta, deltaSize); });
  const double wQuant = repeat([&] {
    RKMPolyCompactFieldWriter w;
    return writeQuant(w);
  });
  const double rQuant = repeat([&] { return readQuant(quant, quantSize); });
  const double wZstd = repeat(writeZstd);
  const double rZstd = repeat(readZstd);
  delete[] delta;
  delete[] quant;
  if (!ok)
  {
    std::printf("%s: a timed pass failed\n", label.c_str());
    return false;
  }
  rows.push_back({label, "ours delta-coded WriteFloat(f, ref)", raw, double(deltaSize), raw / wDelta / 1e6,
                  raw / rDelta / 1e6});
  rows.push_back({label, "ours quantised WriteFloats(v, n, step)", raw, double(quantSize), raw / wQuant / 1e6,
                  raw / rQuant / 1e6});
  rows.push_back({label, "zstd level 1", raw, double(packedSize), raw / wZstd / 1e6, raw / rZstd / 1e6});
  return true;
}
} // namespace

int main(int argc, char **argv)
{
  std::string path;
  if (argc > 1)
    path = argv[1];
  else if (FileExists(std::string(RKM_BENCH_MESHES) + "/armadillo.off"))
    path = std::string(RKM_BENCH_MESHES) + "/armadillo.off";
  else
    path = RKM_BENCH_BUNNY;
  rkmclash::Mesh mesh;
  std::string error;
  if (!rkmclash::ReadMesh(path, mesh, error))
  {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  std::vector<float> xyz;
  xyz.reserve(3 * mesh.vertices.size());
  for (const auto &p : mesh.vertices)
    for (double c : p)
      xyz.push_back(static_cast<float>(c));

  std::printf("indices: %u below %u, std::mt19937 seed %u (value = draw mod %u)\n", kIndexCount, kIndexRange, kSeed,
              kIndexRange);
  std::vector<Row> rows;
  if (!BenchIndices(rows) || !BenchMesh(mesh.name, xyz, rows))
    return 1;

  std::printf("\n| data | coder | raw bytes | bytes out | out / raw | write MB/s | read MB/s |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const Row &r : rows)
    std::printf("| %s | %s | %.0f | %.0f | %.3f | %.1f | %.1f |\n", r.data.c_str(), r.coder.c_str(), r.rawBytes,
                r.outBytes, r.outBytes / r.rawBytes, r.writeMBs, r.readMBs);

  // rows: 0 ours indices one by one, 1 ours in bulk, 2 varint, 3 delta, 4 quantised, 5 zstd.
  struct Pair
  {
    int ours, peer;
  };
  const Pair pairs[] = {{0, 2}, {1, 2}, {3, 5}, {4, 5}};
  std::printf("\n| ours / peer | write speed | read speed | bytes out | goal: at least as fast both ways |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const Pair &p : pairs)
  {
    const Row &o = rows[p.ours], &q = rows[p.peer];
    const double w = o.writeMBs / q.writeMBs, r = o.readMBs / q.readMBs;
    std::printf("| %s / %s | %.2f | %.2f | %.3f | %s |\n", o.coder.c_str(), q.coder.c_str(), w, r,
                o.outBytes / q.outBytes, w >= 1.0 && r >= 1.0 ? "met" : "not met");
  }
  return 0;
}
