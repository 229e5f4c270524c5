// Bit and float conversion, point and vector quantisation (round trips, refused inputs), and the OBJ
// dumps: their text against the C library's "%.12f", under decimal-comma locales, and the surface grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "RKMMathPoint.h"
#include "RKMMathPoint2D.h"
#include "RKMPolyMathBasicIO.h"
#include "RKMPolyMathPlaneSurface.h"
#include "RKMPolyMathTriangleSurfaceWithSupport.h"
#include "RKMPolyStreamingTools.h"

namespace
{
using T = RKMPolyStreamingTools;
using IO = RKMPolyMathBasicIO;
// Non-finite values fed to the quantisers as coordinates, steps and vector components, where they
// are expected to be refused.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN(), Inf = std::numeric_limits<double>::infinity();
// Largest 32-bit code; refused coordinates above the range are expected to clamp to it.
constexpr unsigned int Max = 0xFFFFFFFFu;
// Three vertices mixing signs, a negative zero, a large and a tiny magnitude; they are floats, so
// the expected text shows each float's own value widened to double and printed with twelve
// decimals.
const float Xyz[9] = {0.1f, -2.5f, 1e7f, 3.0f, -0.0f, 123.456f, 1e-9f, 7.0f, -8.25f};
// Zero-based corner indices of the one triangle; the OBJ face line counts from 1, hence "f 1 2 3"
// in the expected text.
const unsigned int Corners[3] = {0, 1, 2};

// The process id keeps concurrent test processes from sharing a file; a name holding a
// subdirectory, such as "none/mesh.obj", points into a directory that is never created.
std::string TempFile(const char *name)
{
  return (std::filesystem::temp_directory_path() / ("rkm_" + std::to_string(::getpid()) + "_" + name)).string();
}

// Reads the whole file and then deletes it, so the existence checks that follow only see files
// written after the last read.
std::string ReadAndRemove(const std::string &path)
{
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  std::filesystem::remove(path);
  return text.str();
}

// The dump of Xyz and Corners as the C library writes it in the C locale.
std::string ExpectedMesh()
{
  std::string expected = "g default\n";
  // Each line holds three numbers of a few dozen characters at most, well within 160.
  char line[160];
  for (int v = 0; v < 9; v += 3)
  {
    // Floats are promoted to double in the variadic call, so the text carries each float's exact
    // value to twelve places.
    std::snprintf(line, sizeof line, "v %.12f %.12f %.12f\n", Xyz[v], Xyz[v + 1], Xyz[v + 2]);
    expected += line;
  }
  // A group line precedes the vertices and another precedes the face.
  return expected + "g default\nf 1 2 3\n";
}

// A numpunct whose decimal point is a comma, installed below as the global locale to check that
// the writer does not follow it.
struct CommaPoint : std::numpunct<char>
{
  char do_decimal_point() const override { return ','; }
};
}

TEST(RKMPolyStreamingTools, BitsAndFloatBits)
{
  unsigned char bits[33];
  unsigned int x = 7;
  // Bits are written most significant first: 5 over 4 bits is 0101, so only bits[1] and bits[3]
  // are set.
  EXPECT_EQ(T::UInt2Bits(5, 4, bits), S_OK);
  EXPECT_TRUE(bits[0] == 0 && bits[1] == 1 && bits[2] == 0 && bits[3] == 1);
  EXPECT_EQ(T::UInt2Bits(0x80000001u, 32, bits), S_OK);
  EXPECT_TRUE(T::Bits2UInt(32, bits, x) == S_OK && x == 0x80000001u);
  // 33 bits exceed an unsigned int and are refused.
  EXPECT_EQ(T::UInt2Bits(1, 33, bits), E_INVALIDARG);
  // The refused read also resets x to 0, although x held 0x80000001 before.
  EXPECT_TRUE(T::Bits2UInt(33, bits, x) == E_INVALIDARG && x == 0);
  EXPECT_EQ(T::UInt2Bits(1, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(T::Bits2UInt(1, nullptr, x), E_INVALIDARG);
  float back;
  // QuantifyFloat yields the IEEE-754 bit pattern: 1.0f has biased exponent 127 and a zero
  // fraction, giving 0x3F800000.
  EXPECT_TRUE(T::QuantifyFloat(1.0f, x) == S_OK && x == 0x3F800000u);
  // A NaN pattern with its sign and payload bits set; converting it back must keep every bit.
  EXPECT_EQ(T::UnQuantifyFloat(0xFFC01234u, back), S_OK);
  EXPECT_TRUE(T::QuantifyFloat(back, x) == S_OK && x == 0xFFC01234u);
}

TEST(RKMPolyStreamingTools, PointsRoundTripWithinAStep)
{
  const std::uint32_t seed = 8101;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coord(-100.0, 100.0), logStep(-6.0, 1.0);
  for (int k = 0; k < 1000; ++k)
  {
    const RKMMathPoint o(coord(rng), coord(rng), coord(rng));
    // Each offset lies in [0, 200), so p is never below o, and with steps down to 1e-6 the codes
    // stay below 2e8, inside 32 bits.
    const RKMMathPoint p = o + RKMMathVector(coord(rng) + 100, coord(rng) + 100, coord(rng) + 100);
    // The step ranges from 1e-6 to 10 on a logarithmic scale.
    const double step = std::pow(10.0, logStep(rng));
    unsigned int q[3];
    RKMMathPoint d;
    RKMMathPoint2D uvd;
    ASSERT_EQ(T::QuantifyPoint(p, o, step, q[0], q[1], q[2]), S_OK);
    T::UnQuantifyPoint(q[0], q[1], q[2], o, step, d);
    // Decoding gives the lower corner of p's cell, 0 ≤ p − d < step, with 1e-12 of slack for
    // rounding.
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(p[i] - d[i] > -1e-12 && p[i] - d[i] < step + 1e-12) << k << " " << p[i] - d[i];
    // The 2D quantiser with the same origin and step must decode to exactly the x and y of the 3D
    // one.
    ASSERT_EQ(T::QuantifyUVCoord({p.x, p.y}, {o.x, o.y}, step, q[0], q[1]), S_OK);
    T::UnQuantifyUVCoord(q[0], q[1], {o.x, o.y}, step, uvd);
    EXPECT_TRUE(uvd.x == d.x && uvd.y == d.y);
  }
}

TEST(RKMPolyStreamingTools, RefusedPointsClampTheirCodes)
{
  const RKMMathPoint o;
  unsigned int qx, qy, qz;
  // Below the origin clamps to 0, 5.5 floors to 5 and 2^32 clamps to Max; the call is refused but
  // every code is still written.
  EXPECT_EQ(T::QuantifyPoint({-1, 5.5, 4294967296.0}, o, 1.0, qx, qy, qz), E_INVALIDARG);
  EXPECT_TRUE(qx == 0 && qy == 5 && qz == Max);
  // -0.5 floors below zero and clamps to 0, 4294967295.5 floors to Max, and NaN gives 0.
  EXPECT_EQ(T::QuantifyPoint({-0.5, 4294967295.5, NaN}, o, 1.0, qx, qy, qz), E_INVALIDARG);
  EXPECT_TRUE(qx == 0 && qy == Max && qz == 0);
  // Infinity clamps to Max while the finite coordinates keep their codes.
  EXPECT_EQ(T::QuantifyPoint({Inf, 0, 2}, o, 1.0, qx, qy, qz), E_INVALIDARG);
  EXPECT_TRUE(qx == Max && qy == 0 && qz == 2);
  // 4294967295.5 on its own is accepted: the highest cell starts at Max, so only values from 2^32
  // on are out of range.
  EXPECT_TRUE(T::QuantifyPoint({4294967295.5, 0, 0}, o, 1.0, qx, qy, qz) == S_OK && qx == Max);
  // Zero, negative, infinite and NaN steps are all refused for the same point.
  for (double step : {0.0, -1.0, Inf, -Inf, NaN})
  {
    EXPECT_EQ(T::QuantifyPoint({1, 2, 3}, o, step, qx, qy, qz), E_INVALIDARG) << step;
    // With a bad step the three codes come out equal, at one end of the range or the other.
    EXPECT_TRUE(qx == qy && qy == qz && (qx == 0 || qx == Max)) << step;
    EXPECT_EQ(T::QuantifyUVCoord({3, 1}, {0, 0}, step, qx, qy), E_INVALIDARG) << step;
  }
  // The UV quantiser clamps as the 3D one does: -1 and NaN give 0, 1e10 gives Max, and 3 keeps its
  // code.
  EXPECT_EQ(T::QuantifyUVCoord({-1, NaN}, {0, 0}, 1.0, qx, qy), E_INVALIDARG);
  EXPECT_TRUE(qx == 0 && qy == 0);
  EXPECT_EQ(T::QuantifyUVCoord({3, 1e10}, {0, 0}, 1.0, qx, qy), E_INVALIDARG);
  EXPECT_TRUE(qx == 3 && qy == Max);
}

TEST(RKMPolyStreamingTools, VectorsRoundTripWithinTheAngleQuantum)
{
  unsigned int q = 1, theta = 1, phi = 1;
  RKMMathVector v;
  // The +z axis is code 0 and decodes exactly, with no rounding error.
  EXPECT_TRUE(T::QuantifyVector({0, 0, 1}, q) == S_OK && q == 0);
  EXPECT_TRUE(T::UnQuantifyVector(0u, v) == S_OK && v == RKMMathVector(0, 0, 1));
  for (const RKMMathVector &bad : {RKMMathVector(NaN, 0, 1), RKMMathVector(0, Inf, 0), RKMMathVector(0, 0, -Inf)})
  {
    EXPECT_TRUE(T::QuantifyVector(bad, q) == E_INVALIDARG && T::QuantifyVector(bad, theta, phi) == E_INVALIDARG);
    // Refusal zeroes the packed code and both angles.
    EXPECT_TRUE(q == 0 && theta == 0 && phi == 0);
  }
  const std::uint32_t seed = 8102;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::normal_distribution<double> g;
  // One step of an angle coded over 65535 values of a full turn.
  const double quantum = 2.0 * 3.14159265358979323846 / 65535.0;
  for (int k = 0; k < 2000; ++k)
  {
    RKMMathVector u(g(rng), g(rng), g(rng));
    u = u / u.Norm();
    ASSERT_EQ(T::QuantifyVector(u, theta, phi), S_OK);
    // Theta fits in 15 bits and phi in 16; the packed code puts phi in the high half word and
    // theta in the low one.
    EXPECT_TRUE(theta <= 32767u && phi <= 65535u && T::QuantifyVector(u, q) == S_OK && q == (phi << 16) + theta);
    T::UnQuantifyVector(q, v);
    EXPECT_NEAR(v.Norm(), 1.0, 1e-12);
    // The decoded direction may be off by up to one quantum in each angle, so the allowed angle is
    // the diagonal, √2 · quantum.
    EXPECT_LE(u.GetAngleTo(v), std::sqrt(2.0) * quantum + 1e-12) << k;
  }
}

TEST(RKMPolyMathBasicIO, MeshTextMatchesTheCLocale)
{
  const std::string path = TempFile("mesh.obj");
  ASSERT_EQ(IO::WriteInOBJFile(path, 3, Xyz, 1, Corners), S_OK);
  EXPECT_EQ(ReadAndRemove(path), ExpectedMesh());
  // Null vertices or null faces fail rather than write a file.
  EXPECT_EQ(IO::WriteInOBJFile(path, 3, nullptr, 1, Corners), E_FAIL);
  EXPECT_EQ(IO::WriteInOBJFile(path, 3, Xyz, 1, nullptr), E_FAIL);
  // A file in a missing directory cannot be opened, and none of the failed calls may leave a file
  // at path.
  EXPECT_EQ(IO::WriteInOBJFile(TempFile("none/mesh.obj"), 3, Xyz, 1, Corners), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(path));

  // The comma facet is installed globally; the previous locale is restored before the ASSERT,
  // since a failing ASSERT returns and would leave the facet installed for later tests.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  const HRESULT hr = IO::WriteInOBJFile(path, 3, Xyz, 1, Corners);
  std::locale::global(previous);
  ASSERT_EQ(hr, S_OK);
  // The text must still match the C locale, with dots as decimal points.
  EXPECT_EQ(ReadAndRemove(path), ExpectedMesh());
}

TEST(RKMPolyMathBasicIO, SurfaceGridCoversTheTriangle)
{
  RKMPolyMathPlaneSurface plane;
  // Identity axes, so the plane's (u, v) map to (x, y, 0).
  plane.InitAxisSystem({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // The triangle's corners are (0, 0), (1, 0) and (0, 1) in the plane's parameters.
  const RKMPolyMathTriangleSurfaceWithSupport flat(&plane, 0, 0, 1, 0, 0, 1);
  const std::string path = TempFile("surface.obj");
  for (int n : {0, 1, 4})
  {
    // m² distinct faces, each an elementary cell of the grid turning as the corners: the grid's m² cells.
    const int m = n + 1;
    // n refines each side into m = n + 1 segments.
    ASSERT_EQ(IO::WriteInOBJFile(path, flat, n), S_OK);
    std::istringstream text(ReadAndRemove(path));
    std::vector<RKMMathPoint> points;
    // Sorted index triples, so a face listed twice with its corners rotated is counted once.
    std::set<std::array<std::size_t, 3>> faces;
    std::array<std::size_t, 3> f;
    // Tokens other than v and f, such as "g" and "default", are read and dropped one by one.
    for (std::string kind; text >> kind;)
      if (kind == "v")
      {
        points.emplace_back();
        text >> points.back().x >> points.back().y >> points.back().z;
      }
      else if (kind == "f" && text >> f[0] >> f[1] >> f[2])
      {
        // OBJ indices are 1-based; at() throws, failing the test, for an index past the points,
        // including 0, which wraps around when 1 is subtracted.
        const RKMMathPoint &a = points.at(f[0] - 1), &b = points.at(f[1] - 1), &c = points.at(f[2] - 1);
        // Each cell has legs 1/m along x and y, so the cross product's z is 1/m², positive only
        // for counter-clockwise faces; for n = 4 it is 0.04.
        EXPECT_NEAR(((b - a) ^ (c - a)).z, 1.0 / (m * m), 1e-6) << n;
        std::sort(f.begin(), f.end());
        faces.insert(f);
      }
    // A triangular grid with m + 1 points on its bottom row: for n = 4 that is 6·7/2 = 21 points.
    EXPECT_EQ(points.size(), static_cast<std::size_t>((m + 1) * (m + 2) / 2));
    EXPECT_EQ(faces.size(), static_cast<std::size_t>(m * m));
    // Points run along u first: points[1] is one step along x, and points[m + 1] starts the second
    // row, one step along y.
    EXPECT_LT(points[1].DistanceTo({1.0 / m, 0, 0}) + points[m + 1].DistanceTo({0, 1.0 / m, 0}), 1e-7) << n;
  }
  // Negative n and values from 65535 up are refused.
  for (int n : {-1, -100, 65535, std::numeric_limits<int>::max()})
    EXPECT_EQ(IO::WriteInOBJFile(path, flat, n), E_INVALIDARG) << n;
  // The refused calls write no file.
  EXPECT_FALSE(std::filesystem::exists(path));
}
