// PN triangles: evaluation against an independent de Casteljau evaluation of the control net,
// derivatives against central differences, the side curves, the control-net box; geometric oracles
// (icospheres with exact normals converge on the sphere, flat input stays flat, neighbours on the bunny
// share their edges); the data record and its precedence rules.
#include "RKMPolyMathPNTriangleData.h"
#include "RKMPolyMathPNTriangleSurface.h"

#include "RKMMathBox.h"
#include "RKMMathPoint.h"
#include "RKMQNVOutput.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using PN = RKMPolyMathPNTriangleSurface;
using V = RKMMathVector;
using P = RKMMathPoint;

// De Casteljau on the triangular net, weights (u, v, w) of corners 1, 2, 3: net[i][j] is the point with
// powers (i, j, 3 − i − j).
P DeCasteljau(const PN &s, double u, double v, double w)
{
  // Rows give the power i of corner 1's weight and columns the power j of corner 2's. Entries with
  // i + j > 3 are -1 and are never read, because the loops stop at i + j < 4.
  const int index[4][4] = {{PN::b003, PN::b012, PN::b021, PN::b030},
                           {PN::b102, PN::b111, PN::b120, -1},
                           {PN::b201, PN::b210, -1, -1},
                           {PN::b300, -1, -1, -1}};
  // Each control point is copied into net as a vector, so the combinations below are plain vector
  // sums.
  V net[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; i + j < 4; ++j)
      net[i][j] = P(s.GetControlPoint(static_cast<PN::ControlPointIndex>(index[i][j]))[0],
                    s.GetControlPoint(static_cast<PN::ControlPointIndex>(index[i][j]))[1],
                    s.GetControlPoint(static_cast<PN::ControlPointIndex>(index[i][j]))[2])
                      .AsVector();
  // Each level replaces net[i][j] with u·net[i+1][j] + v·net[i][j+1] + w·net[i][j], shrinking the
  // triangle by one row. Writing in place works because, with i and j ascending, both neighbours
  // read have not yet been overwritten at this level. After levels 3, 2 and 1, only net[0][0]
  // remains, and it is the point.
  for (int level = 3; level > 0; --level)
    for (int i = 0; i < level; ++i)
      for (int j = 0; i + j < level; ++j)
        net[i][j] = net[i + 1][j] * u + net[i][j + 1] * v + net[i][j] * w;
  return P(net[0][0]);
}

// Turns a three-double derivative output into a vector.
V D(const double *d) { return V(d[0], d[1], d[2]); }

// Corners are random in [-1, 1]³. Each normal's z lies in [1, 3], so no normal is zero, Normalize
// always has something to scale, and all three normals point toward positive z.
PN RandomPN(std::mt19937 &g)
{
  std::uniform_real_distribution<double> u(-1, 1);
  P corners[3];
  V normals[3];
  for (int k = 0; k < 3; ++k)
  {
    corners[k] = P(u(g), u(g), u(g));
    normals[k] = V(u(g), u(g), u(g) + 2);
    normals[k].Normalize();
  }
  return PN(corners, normals);
}

// Unit icosahedron subdivided `levels` times, vertices on the unit sphere.
void Icosphere(int levels, std::vector<P> &v, std::vector<std::array<int, 3>> &f)
{
  // t is the golden ratio. The twelve points (±1, ±t, 0), (0, ±1, ±t) and (±t, 0, ±1) are the
  // vertices of a regular icosahedron, projected onto the unit sphere just below.
  const double t = (1 + std::sqrt(5.0)) / 2;
  v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
       {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  f = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
       {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
       {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
  for (P &p : v)
    p = P(p.AsVector() * (1 / p.AsVector().Norm()));
  // Each level splits every face into four, giving 20·4^levels faces: 80, 320 and 1280 for levels
  // 1 to 3.
  for (int l = 0; l < levels; ++l)
  {
    std::map<std::pair<int, int>, int> mid;
    // Returns the index of the edge midpoint pushed out to the unit sphere. The map is keyed by
    // the sorted pair, so the two faces sharing an edge reuse one vertex and the mesh stays
    // closed.
    auto Mid = [&](int a, int b) {
      const auto key = std::minmax(a, b);
      auto it = mid.find(key);
      if (it != mid.end())
        return it->second;
      V m = v[a].AsVector() + v[b].AsVector();
      v.push_back(P(m * (1 / m.Norm())));
      return mid[key] = static_cast<int>(v.size()) - 1;
    };
    std::vector<std::array<int, 3>> next;
    for (const auto &t3 : f)
    {
      const int ab = Mid(t3[0], t3[1]), bc = Mid(t3[1], t3[2]), ca = Mid(t3[2], t3[0]);
      // The three corner triangles keep the parent face's winding, and the centre triangle is (ab,
      // bc, ca).
      next.insert(next.end(), {{t3[0], ab, ca}, {t3[1], bc, ab}, {t3[2], ca, bc}, {ab, bc, ca}});
    }
    f = next;
  }
}

// Largest |‖p‖ − 1| over a 10 × 10 barycentric grid of every face, PN or flat.
double SphereDeviation(int levels, bool flat)
{
  std::vector<P> v;
  std::vector<std::array<int, 3>> f;
  Icosphere(levels, v, f);
  double worst = 0;
  for (const auto &t3 : f)
  {
    // On the unit sphere, the exact radial normal at a vertex is its own position vector.
    const P c[3] = {v[t3[0]], v[t3[1]], v[t3[2]]};
    const V n[3] = {c[0].AsVector(), c[1].AsVector(), c[2].AsVector()};
    const PN s(c, n);
    // i and j step by 0.1 with i + j ≤ 10, which gives 66 samples per face. The weights are cc for
    // c[0], a for c[1] and b for c[2], matching Evaluate's (a, b, cc).
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; i + j <= 10; ++j)
      {
        const double a = i / 10.0, b = j / 10.0, cc = 1 - a - b;
        P p;
        if (flat)
          p = P(c[0].AsVector() * cc + c[1].AsVector() * a + c[2].AsVector() * b);
        else
          s.Evaluate(a, b, cc, p);
        worst = std::fmax(worst, std::fabs(p.AsVector().Norm() - 1));
      }
  }
  return worst;
}
} // namespace

TEST(RKMPolyMathPNTriangle, EvaluationMatchesTheNet)
{
  const unsigned seed = 7301;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 200; ++trial)
  {
    const PN s = RandomPN(g);
    RKMMathBox box;
    s.EvaluateBoundingBox(box);
    // Reflecting (a, b) when a + b > 1 folds the unit square onto the triangle, so c = 1 − a − b
    // stays in [0, 1].
    double a = unit(g), b = unit(g);
    if (a + b > 1)
      a = 1 - a, b = 1 - b;
    const double c = 1 - a - b, h = 1e-6;
    P p, q, r;
    V n;
    s.Evaluate(a, b, c, p, n, 2);
    // Evaluate(a, b, c) weights corner 1 (b300) by c, corner 2 (b030) by a and corner 3 (b003) by
    // b, hence the reordered call. The point must also lie in the control-net box.
    EXPECT_LT((p - DeCasteljau(s, c, a, b)).Norm(), 1e-13) << trial;
    EXPECT_TRUE(box.IsContaining(p, 1e-13)) << trial;
    double d1[3], d2[3];
    s.EvaluatePartialDerivatives(a, b, c, d1, d2);
    // Moving a by ±h while c moves by ∓h keeps the weights summing to 1, so (q − r)/2h
    // approximates the first partial; the next pair does the same for b.
    s.Evaluate(a + h, b, c - h, q), s.Evaluate(a - h, b, c + h, r);
    EXPECT_LT((D(d1) - (q - r) * (0.5 / h)).Norm(), 1e-7) << trial;
    s.Evaluate(a, b + h, c - h, q), s.Evaluate(a, b - h, c + h, r);
    EXPECT_LT((D(d2) - (q - r) * (0.5 / h)).Norm(), 1e-7) << trial;
    // The mode 2 normal must be perpendicular to both partials, within a tolerance relative to
    // their size.
    EXPECT_LT(std::fabs(n * D(d1)) + std::fabs(n * D(d2)), 1e-12 * (D(d1).Norm() + D(d2).Norm())) << trial;

    // Each side against its own cubic Bézier curve, with its first and second derivatives in t.
    const int curves[3][4] = {{PN::b300, PN::b210, PN::b120, PN::b030},
                              {PN::b030, PN::b021, PN::b012, PN::b003},
                              {PN::b003, PN::b102, PN::b201, PN::b300}};
    // Side 1 runs from b300 to b030, side 2 from b030 to b003 and side 3 from b003 to b300, so
    // each side's t = 1 is the next side's t = 0.
    const double t = unit(g);
    for (int side = 1; side <= 3; ++side)
    {
      P Q[4];
      for (int k = 0; k < 4; ++k)
        s.GetControlPoint(static_cast<PN::ControlPointIndex>(curves[side - 1][k]), Q[k]);
      // These are the cubic Bernstein weights; t = 0.5, for example, gives 1/8, 3/8, 3/8 and 1/8.
      const double w[4] = {(1 - t) * (1 - t) * (1 - t), 3 * t * (1 - t) * (1 - t), 3 * t * t * (1 - t), t * t * t};
      const V bezier = Q[0].AsVector() * w[0] + Q[1].AsVector() * w[1] + Q[2].AsVector() * w[2] + Q[3].AsVector() * w[3];
      double d[3], dd[3];
      s.EvaluateAlongSide(side, t, p);
      s.EvaluateDerivativeAlongSide(side, t, d);
      s.EvaluateSecondDerivativeAlongSide(side, t, dd);
      s.EvaluateAlongSide(side, t + h, q), s.EvaluateAlongSide(side, t - h, r);
      EXPECT_LT((p.AsVector() - bezier).Norm(), 1e-13) << side;
      EXPECT_LT((D(d) - (q - r) * (0.5 / h)).Norm(), 1e-7) << side;
      // The second difference (q + r − 2p)/h² with h = 1e-6 divides rounding of about 1e-16 by
      // 1e-12, so errors near 1e-4 are expected and the bound is set at 1e-2.
      EXPECT_LT((D(dd) - (q.AsVector() + r.AsVector() - p.AsVector() * 2) * (1 / (h * h))).Norm(), 1e-2) << side;
      // The stored maximum must bound the second derivative at every sampled t, with a relative
      // slack of 1e-12.
      EXPECT_LE(D(dd).Norm(), s.GetMaxSecondDerivativeAlongSide(side) * (1 + 1e-12)) << side;
    }
  }
  PN s = RandomPN(g);
  P corner;
  // Side 2 at t = 1 is its end point b003, which must be reproduced bit for bit.
  s.EvaluateAlongSide(2, 1, corner);
  EXPECT_EQ(P(s.GetControlPoint(PN::b003)[0], s.GetControlPoint(PN::b003)[1], s.GetControlPoint(PN::b003)[2]), corner);
  V stale(5, 5, 5);
  // Modes 3 and 17 are not among the modes used elsewhere; each is expected to overwrite the stale
  // normal with zero.
  s.Evaluate(0.2, 0.3, 0.5, corner, stale, 3);
  EXPECT_EQ(V(0, 0, 0), stale);
  stale = V(5, 5, 5);
  s.Evaluate(0.2, 0.3, 0.5, corner, stale, 17);
  EXPECT_EQ(V(0, 0, 0), stale);
  // There is no side 4, and its maximum reads 0.
  EXPECT_EQ(0.0, s.GetMaxSecondDerivativeAlongSide(4));
  RKMQNVOutput out;
  s.PrintPNTriangle(out);
  // The printout is expected to hold exactly 17 lines.
  EXPECT_EQ(17u, static_cast<unsigned>(std::count(out.GetText().begin(), out.GetText().end(), '\n')));
}

TEST(RKMPolyMathPNTriangle, GeometricOracles)
{
  // Exact radial normals on icospheres: the PN patches converge on the sphere far faster than the facets.
  const double dev80 = SphereDeviation(1, false), dev320 = SphereDeviation(2, false),
               dev1280 = SphereDeviation(3, false);
  // At level 2 the PN patches must stay within 6e-4 of the sphere, while the flat facets deviate
  // by more than 1.5e-2.
  EXPECT_LT(dev320, 6e-4);
  EXPECT_GT(SphereDeviation(2, true), 1.5e-2);
  // Each level halves the edges. A ratio above 8 = 2³ per level means the error falls at least as
  // fast as the cube of the edge length.
  EXPECT_GT(dev80 / dev320, 8);
  EXPECT_GT(dev320 / dev1280, 8);

  // Equal normals perpendicular to a flat triangle reproduce it.
  const P c[3] = {{0, 0, 1}, {3, 0, 1}, {1, 2, 1}};
  const V up[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const PN flat(c, up);
  // With equal perpendicular normals, every control point sits at its linear position. b111 is at
  // the centroid, and b210 is a third of the way from corner 1 to corner 2: (2c0 + c1)/3 = (1, 0,
  // 1).
  P p, centroid((c[0].AsVector() + c[1].AsVector() + c[2].AsVector()) * (1.0 / 3));
  flat.GetControlPoint(PN::b111, p);
  EXPECT_LT(p.DistanceTo(centroid), 1e-15);
  flat.GetControlPoint(PN::b210, p);
  EXPECT_LT(p.DistanceTo(P((c[0].AsVector() * 2 + c[1].AsVector()) * (1.0 / 3))), 1e-15);
  V n;
  for (PN::ControlNormalIndex k : {PN::N110, PN::N011, PN::N101})
  {
    flat.GetControlNormal(k, n);
    EXPECT_EQ(V(0, 0, 1), n);
  }

  // Opposite normals at corners 1 and 2: the edge normal is the face normal turned toward corner 3's.
  const V opposite[3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}};
  // The face normal is +z, since (3, 0, 0) × (1, 2, 0) = (0, 0, 6). The expected (0, 0, −1) is
  // that normal flipped to the side of corner 3's normal.
  PN(c, opposite).GetControlNormal(PN::N110, n);
  EXPECT_EQ(V(0, 0, -1), n);

  // From ten control points: corner normals from the net, so a flat net stays flat in every mode.
  P net[10];
  // Control points are copied by enum value 0 to 9 and passed to the ten-point constructor in that
  // order.
  for (int i = 0; i < 10; ++i)
    flat.GetControlPoint(static_cast<PN::ControlPointIndex>(i), net[i]);
  const PN fromNet(net);
  for (int mode : {0, 1, 2})
  {
    // In each of modes 0, 1 and 2, the normal at an interior point must be +z to within 1e-15.
    fromNet.Evaluate(0.3, 0.3, 0.4, p, n, mode);
    EXPECT_LT((n - V(0, 0, 1)).Norm(), 1e-15) << mode;
  }
}

TEST(RKMPolyMathPNTriangle, BunnyNeighboursShareTheirEdges)
{
  // RKM_BUNNY_OBJ is a macro naming the mesh file; the test stops if the file cannot be opened.
  std::ifstream in(RKM_BUNNY_OBJ);
  ASSERT_TRUE(in.good()) << RKM_BUNNY_OBJ;
  std::vector<P> v;
  std::vector<std::array<int, 3>> f;
  for (std::string line; std::getline(in, line);)
  {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    // Only "v" and "f" records are read; lines with any other tag are skipped.
    if (tag == "v")
      v.emplace_back(), s >> v.back().x >> v.back().y >> v.back().z;
    else if (tag == "f")
    {
      std::array<int, 3> t3;
      std::string w;
      for (int &k : t3)
        s >> w, k = std::stoi(w) - 1;
      f.push_back(t3);
    }
  }
  std::vector<V> normals(v.size(), V(0, 0, 0));
  for (const auto &t3 : f)
  {
    // The unnormalized cross product has length twice the face area, so summing it weights each
    // vertex normal by the areas of its faces.
    const V face = (v[t3[1]] - v[t3[0]]) ^ (v[t3[2]] - v[t3[0]]);
    for (int k : t3)
      normals[k] = normals[k] + face;
  }
  for (V &n : normals)
    n.Normalize();
  // Each directed edge's samples from one face, compared with the reversed edge's from the other.
  std::map<std::pair<int, int>, std::vector<std::pair<P, V>>> edges;
  for (const auto &t3 : f)
  {
    const P c[3] = {v[t3[0]], v[t3[1]], v[t3[2]]};
    const V n[3] = {normals[t3[0]], normals[t3[1]], normals[t3[2]]};
    const PN s(c, n);
    for (int side = 1; side <= 3; ++side)
    {
      // Side 1 records the directed edge (corner 0, corner 1), side 2 records (1, 2) and side 3
      // records (2, 0). This follows the face's winding, so a consistently wound neighbour records
      // the same edge reversed.
      auto &samples = edges[{t3[side - 1], t3[side % 3]}];
      for (int k = 0; k <= 8; ++k)
      {
        samples.emplace_back();
        // Nine samples at t = 0, 1/8, …, 1, each holding a point and its mode 0 normal.
        s.EvaluateAlongSide(side, k / 8.0, samples.back().first, samples.back().second, 0);
      }
    }
  }
  int shared = 0;
  for (const auto &[key, samples] : edges)
  {
    // The twin is the reversed edge. Each shared edge is therefore checked from both directions,
    // and an edge with no reversed twin is skipped.
    const auto twin = edges.find({key.second, key.first});
    if (twin == edges.end())
      continue;
    ++shared;
    for (int k = 0; k <= 8; ++k)
    {
      // The twin runs the other way, so sample k here meets sample 8 − k there; both point and
      // normal must agree to 1e-14.
      const auto &a = samples[k], &b = twin->second[8 - k];
      ASSERT_LT(a.first.DistanceTo(b.first), 1e-14) << key.first << "-" << key.second << " at " << k;
      ASSERT_LT((a.second - b.second).Norm(), 1e-14) << key.first << "-" << key.second << " at " << k;
    }
  }
  // This counts directed edges that have a twin, so each shared undirected edge adds 2.
  EXPECT_GT(shared, 5000);
}

TEST(RKMPolyMathPNTriangle, DataRecordPrecedenceAndBadIndices)
{
  RKMPolyMathPNTriangleData data;
  const P corners[3] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
  for (int k = 0; k < 3; ++k)
  {
    // All three corners get positions, but at first only corners 0 and 1 get normals.
    data.SetVertexPosition(k, corners[k]);
    if (k < 2)
      data.SetVertexNormal(k, V(0, 0, 1));
  }
  P p;
  // While corner 2's normal is missing, control points such as b030 are expected at the origin.
  PN(data, 0).GetControlPoint(PN::b030, p);
  EXPECT_EQ(P(0, 0, 0), p) << "a corner without its normal gives the zero surface";
  data.SetVertexNormal(2, V(0, 0, 1));

  // Edge 1–2: given points beat tangents, which beat the normal rule.
  const double given[3] = {1, 0.5, 0.25};
  // Unit tangents at corners 0 and 1, pointing along the edge from (0, 0, 0) to (3, 0, 0), which
  // has length 3.
  data.SetTangent(0, V(1, 0, 0));
  data.SetTangent(1, V(-1, 0, 0));
  PN(data, 0).GetControlPoint(PN::b210, p);
  // A third of the edge length 3 is 1, which puts b210 at (1, 0, 0). With flag 1, corner (0, 0, 0)
  // plus tangent (1, 0, 0) gives the same point exactly.
  EXPECT_LT(p.DistanceTo(P(1, 0, 0)), 1e-15) << "a unit tangent along the edge puts the point at a third";
  PN(data, 1).GetControlPoint(PN::b210, p);
  EXPECT_EQ(P(1, 0, 0), p) << "the optimal-tangent flag: corner + tangent";
  // Once control points 1 and 3 are given, b210 must read the given (1, 0.5, 0.25) despite the
  // tangents.
  data.SetControlPoint(1, given);
  data.SetControlPoint(3, given);
  PN(data, 0).GetControlPoint(PN::b210, p);
  EXPECT_EQ(P(1, 0.5, 0.25), p);

  // Out-of-range indices change nothing and read as not set; bits above 0x80 read as set.
  const std::uint32_t mask = data.GetMask();
  data.SetControlPoint(12, given);
  data.SetControlNormal(6, V(1, 1, 1));
  data.SetTangent(16, V(1, 1, 1));
  data.SetTangent(-1, 1.0f, 1.0f, 1.0f);
  data.SetVertexPosition(3, P(9, 9, 9));
  EXPECT_EQ(mask, data.GetMask());
  // Out-of-range indices, including −1, all read as not set.
  EXPECT_EQ(0, data.IsControlPointSet(12) + data.IsControlNormalSet(6) + data.IsTangentSet(16) + data.IsTangentSet(-1));
  // Control point 9 and control normal 5 are expected to read as set even though the test never
  // set them; tangent 1 was set above.
  EXPECT_EQ(1, data.IsControlPointSet(9));
  EXPECT_EQ(1, data.IsControlNormalSet(5));
  EXPECT_EQ(1, data.IsTangentSet(1));
  V n(7, 7, 7);
  // Reading control normal 6 must leave the output untouched.
  data.GetControlNormal(6, n);
  EXPECT_EQ(V(7, 7, 7), n);
}
