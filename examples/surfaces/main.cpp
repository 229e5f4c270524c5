// Smooths a triangle mesh with PN triangles: reads a mesh (OBJ, STL, OFF, PLY; with no argument the
// built-in bunny), computes angle-weighted vertex normals, builds the cubic PN triangle of every face
// and samples it on a grid of level n, merging the samples faces share. Writes the smooth mesh with
// its normals as OBJ, and an SVG of the input and the smooth surface side by side, flat-shaded.
//
// With --curve, a cubic B-spline curve through the points of a file (default: a trefoil knot), drawn
// with its control polygon; with --grid, a bicubic B-spline surface through a grid of points (default:
// a height field), written with its normals and drawn beside the grid.
//
// With --project, points near the PN surface, the curve or the B-spline surface (or those of a file)
// are projected onto it from a nearby start; the segments from the points to their feet go to
// projection.obj and the feet into the picture.

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "RKMMeshReader.h"
#include "RKMPolyMathCubicBSplineCurve.h"
#include "RKMPolyMathCubicBSplineSurface.h"
#include "RKMPolyMathCurveProjectOper.h"
#include "RKMPolyMathPNTriangleSurface.h"
#include "RKMPolyMathQuadSurfaceProjectOper.h"
#include "RKMPolyMathSurfaceThicknessOper.h"
#include "RKMPolyMathTriangleSurfaceProjectOper.h"
#include "RKMPolyPointTriangleDistance.h"
#include "RKMSmooth.h"

#include "RKMMathPoint.h"
#include "RKMMathVector.h"

#include <fstream>
#include <sstream>

// OBJ text of the default mesh, read through ReadMeshFromMemory when no input file is given on the
// command line.
extern const char *const kEmbeddedBunnyObj;

namespace
{
using namespace rkmsurfaces;
using Vec = std::array<double, 3>;

// The text is a printf format, so each %% prints one percent sign and the single %d takes
// kMaxLevel; any new percent sign in the help has to be doubled.
void Usage(FILE *to)
{
  std::fprintf(to,
               "usage: rkm_surfaces [options] [mesh]\n"
               "  Smooths the mesh (OBJ, STL, OFF or PLY; default: a built-in bunny) with one PN triangle\n"
               "  per face, and writes the smooth mesh and a picture of it beside the input.\n"
               "  --level N      samples per edge of each face (default 4: N^2 triangles a face), 1 to %d\n"
               "  --axis x|y|z   the axis the picture is seen along (default z)\n"
               "  --out PREFIX   output files PREFIX.obj and PREFIX.svg; PREFIX may have folders, made\n"
               "                 when missing, and a folder alone (ending with /) means PREFIX/pn\n"
               "                 (default: pn, in the current folder)\n"
               "usage: rkm_surfaces --curve [options] [points]\n"
               "  A cubic B-spline curve through the points (x y z a line; default: a trefoil knot), with\n"
               "  its control polygon. --level N gives the samples a span (default 16); output bspline_curve.\n"
               "usage: rkm_surfaces --grid [options] [grid]\n"
               "  A bicubic B-spline surface through a grid (a row of points x y z x y z ... a line, every\n"
               "  row as long; default: a height field). --level N gives the samples a span each way\n"
               "  (default 8); output bspline_surface.\n"
               "  Blank lines and lines starting with # are skipped; at least 4 points (4 rows of 4).\n"
               "  --project      also projects points onto the PN triangles, the curve or the surface\n"
               "                 (default: 10^4 random points within 2%% of the diagonal around it), writes\n"
               "                 projection.obj (a segment from each point to its foot) beside the other\n"
               "                 output and draws the feet in the picture\n"
               "  --points FILE  the points to project, x y z a line (implies --project)\n",
               kMaxLevel);
}

// An empty message stands for an allocation failure, which is how main reports a caught bad_alloc.
// The result is 1, so callers can return it directly as the exit status.
int Fail(const std::string &message)
{
  std::fprintf(stderr, "rkm_surfaces: %s\n", message.empty() ? "out of memory" : message.c_str());
  return 1;
}

double SecondsSince(std::chrono::steady_clock::time_point t)
{
  // Elapsed wall time in seconds on the steady clock, so the timings printed later do not jump
  // with changes to the system clock.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

Vec Sub(const Vec &a, const Vec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec &a, const Vec &b)
{
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Writes through a file that is closed on every path.
template <class Write> bool WriteFile(const std::string &path, std::string &error, Write &&write)
{
  // The deleter closes the file on any way out of this function, including an exception thrown
  // inside write.
  std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "w"), &std::fclose);
  if (!file)
  {
    error = path + ": cannot be written";
    return false;
  }
  write(file.get());
  // release() hands the FILE to the explicit fclose so that the deleter does not close it a second
  // time, and fclose's result is checked because buffered data is only flushed, and can only fail,
  // at that point.
  if (std::ferror(file.get()) || std::fclose(file.release()) != 0)
  {
    error = path + ": writing failed";
    return false;
  }
  return true;
}

// The shortest text that reads back as the same double, independent of the locale.
char *PutNumber(char *to, char *end, double value) { return std::to_chars(to, end, value).ptr; }

// Positions come first, then normals in the same order, so vertex i and normal i share the 1-based
// index i + 1 that each face corner gives as v//vn.
bool WriteObj(const std::string &path, const NormalMesh &mesh, const std::string &name, int level, std::string &error)
{
  return WriteFile(path, error,
                   [&](FILE *f)
                   {
                     std::fprintf(f, "# %s smoothed with PN triangles, level %d: positions and quadratic normals\n",
                                  name.c_str(), level);
                     // Room for the tag plus three shortest round-trip doubles of at most 24
                     // characters each. The end bound passed to PutNumber keeps two bytes spare
                     // for the newline.
                     char line[160];
                     // One pass over positions and one over normals. The pointer comparison below
                     // is what picks the "v" or "vn" tag.
                     for (const auto *rows : {&mesh.vertices, &mesh.normals})
                       for (const Vec &v : *rows)
                       {
                         char *end = line;
                         *end++ = 'v';
                         if (rows == &mesh.normals)
                           *end++ = 'n';
                         for (double c : v)
                         {
                           *end++ = ' ';
                           end = PutNumber(end, line + sizeof line - 2, c);
                         }
                         *end++ = '\n';
                         std::fwrite(line, 1, static_cast<size_t>(end - line), f);
                       }
                     for (const auto &t : mesh.triangles)
                       std::fprintf(f, "f %d//%d %d//%d %d//%d\n", t[0] + 1, t[0] + 1, t[1] + 1, t[1] + 1, t[2] + 1,
                                    t[2] + 1);
                   });
}

// Whether every edge is met once in each direction: a closed mesh, oriented consistently, whose
// faces turned away from the viewer are hidden by those in front.
bool ClosedAndOriented(const std::vector<std::array<int, 3>> &triangles)
{
  // Each directed edge from→to is packed into 64 bits, with the from-vertex in the high half and
  // the to-vertex in the low half. Going through uint32_t keeps the low half from sign-extending
  // into the high one.
  std::vector<std::uint64_t> edges;
  edges.reserve(3 * triangles.size());
  for (const auto &t : triangles)
    for (int s = 0; s < 3; ++s)
      edges.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(t[s])) << 32 |
                      static_cast<std::uint32_t>(t[(s + 1) % 3]));
  std::sort(edges.begin(), edges.end());
  // After sorting, equal keys are neighbours. A directed edge seen twice means two faces run the
  // same way along it, which rules out a consistent orientation.
  if (std::adjacent_find(edges.begin(), edges.end()) != edges.end())
    return false;
  // Swapping the halves gives the reverse edge, for example 3→7 (3<<32|7) becomes 7<<32|3. Every
  // edge must find its reverse. With no triangles, all_of holds, so the result is true.
  return std::all_of(edges.begin(), edges.end(),
                     [&](std::uint64_t e)
                     { return std::binary_search(edges.begin(), edges.end(), e << 32 | e >> 32); });
}

// One panel of the picture: a mesh and the normal each triangle is shaded with.
struct Panel
{
  const std::vector<Vec> *vertices;
  const std::vector<std::array<int, 3>> *triangles;
  std::vector<Vec> shading;
  std::string caption;
};

// Shades of the light, few enough that many triangles share one and go in one path element.
constexpr double kShades = 48.0;

// Picture coordinates in tenths of a unit: a vertex shared by triangles is written alike, and the
// overlap test below is exact on them.
using Screen = std::array<long, 2>;
using Shape = std::array<Screen, 3>;

// Whether two triangles of the picture overlap with area: no edge of either separates them.
// Triangles that only touch, along an edge or at a vertex, do not.
bool Overlap(const Shape &a, const Shape &b)
{
  // Separating-axis test: the normal of each of the six edges is tried as an axis. Because
  // coordinates are integers, the projections are exact.
  for (const Shape *t : {&a, &b})
    for (int e = 0; e < 3; ++e)
    {
      const Screen &p = (*t)[e], &q = (*t)[(e + 1) % 3];
      // (dy, −dx) is perpendicular to the edge p→q. Its length does not matter, since only the
      // order of the projections is compared.
      const long nx = q[1] - p[1], ny = p[0] - q[0];
      long lo[2] = {LONG_MAX, LONG_MAX}, hi[2] = {LONG_MIN, LONG_MIN};
      for (int k = 0; k < 2; ++k)
        for (const Screen &v : k == 0 ? a : b)
        {
          lo[k] = std::min(lo[k], nx * v[0] + ny * v[1]);
          hi[k] = std::max(hi[k], nx * v[0] + ny * v[1]);
        }
      // Intervals that merely touch (hi == lo) count as separated. This is what keeps neighbours
      // that share an edge or a vertex from being flagged as overlapping.
      if (hi[0] <= lo[1] || hi[1] <= lo[0])
        return false;
    }
  return true;
}

// Which of the shapes overlap another one, found through a grid of cells about twice their size.
std::vector<char> Overlapping(const std::vector<Shape> &shapes)
{
  // One flag per shape, 1 once it has been found to overlap some other shape.
  std::vector<char> out(shapes.size(), 0);
  if (shapes.empty())
    return out;
  std::vector<std::array<long, 4>> box(shapes.size());
  long x0 = LONG_MAX, y0 = LONG_MAX, x1 = LONG_MIN, y1 = LONG_MIN;
  double extent = 0;
  for (size_t i = 0; i < shapes.size(); ++i)
  {
    const Shape &s = shapes[i];
    box[i] = {std::min({s[0][0], s[1][0], s[2][0]}), std::min({s[0][1], s[1][1], s[2][1]}),
              std::max({s[0][0], s[1][0], s[2][0]}), std::max({s[0][1], s[1][1], s[2][1]})};
    x0 = std::min(x0, box[i][0]), y0 = std::min(y0, box[i][1]), x1 = std::max(x1, box[i][2]),
    y1 = std::max(y1, box[i][3]);
    // The sum of each box's larger side; divided by the count below it gives the mean shape size.
    extent += static_cast<double>(std::max(box[i][2] - box[i][0], box[i][3] - box[i][1]));
  }
  // The cell is twice the mean size, and at least 1. For example, 100 shapes whose larger sides
  // sum to 1500 give a mean of 15 and a cell of 30.
  const long cell = std::max(1L, static_cast<long>(2 * extent / static_cast<double>(shapes.size())));
  const long nx = (x1 - x0) / cell + 1, ny = (y1 - y0) / cell + 1;
  std::vector<std::vector<int>> grid(static_cast<size_t>(nx * ny));
  // Each shape is entered in every cell its box covers, so any two overlapping shapes share at
  // least one cell and meet in that cell's list.
  for (size_t i = 0; i < shapes.size(); ++i)
    for (long gy = (box[i][1] - y0) / cell; gy <= (box[i][3] - y0) / cell; ++gy)
      for (long gx = (box[i][0] - x0) / cell; gx <= (box[i][2] - x0) / cell; ++gx)
        grid[static_cast<size_t>(gy * nx + gx)].push_back(static_cast<int>(i));
  for (const std::vector<int> &in : grid)
    for (size_t a = 0; a < in.size(); ++a)
      for (size_t b = a + 1; b < in.size(); ++b)
      {
        const size_t i = static_cast<size_t>(in[a]), j = static_cast<size_t>(in[b]);
        // A pair is skipped when both shapes are already flagged, since the test could add
        // nothing, or when their boxes are disjoint or only touch, which Overlap would reject
        // anyway.
        if ((out[i] && out[j]) || box[i][2] <= box[j][0] || box[j][2] <= box[i][0] || box[i][3] <= box[j][1] ||
            box[j][3] <= box[i][1])
          continue;
        if (Overlap(shapes[i], shapes[j]))
          out[i] = out[j] = 1;
      }
  return out;
}

// Writes a value held in tenths as a decimal, adding the fraction digit only when it is not zero:
// −125 becomes "-12.5" and 30 becomes "3".
void PutTenths(std::string &out, long value)
{
  char text[24];
  if (value < 0)
  {
    out += '-';
    value = -value;
  }
  out.append(text, std::to_chars(text, text + sizeof text, value / 10).ptr);
  if (value % 10 != 0)
  {
    out += '.';
    out += static_cast<char>('0' + value % 10);
  }
}

// dots, when given, are drawn over the last panel (the feet of projected points).
bool WriteSvg(const std::string &path, const std::vector<Panel> &panels, int axis, std::string &error,
              const std::vector<Vec> *dots = nullptr)
{
  // Seen along the axis from its positive side: the other two coordinates, right-handed, y up.
  const int u = (axis + 1) % 3, w = (axis + 2) % 3;
  // One bounding box over all panels, so every panel is drawn at the same scale and offset.
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  for (const Panel &p : panels)
    for (const Vec &v : *p.vertices)
    {
      lo[0] = std::min(lo[0], v[u]);
      hi[0] = std::max(hi[0], v[u]);
      lo[1] = std::min(lo[1], v[w]);
      hi[1] = std::max(hi[1], v[w]);
    }
  // Written as negated comparisons so that it holds both when no vertex was seen (lo stays at
  // +HUGE_VAL) and when a coordinate is NaN.
  if (!(hi[0] >= lo[0]) || !(hi[1] >= lo[1]))
  {
    error = "nothing to draw";
    return false;
  }
  const double size = 480.0, margin = 16.0, top = 28.0;
  // The 1e-300 floor keeps a single point, or a mesh flat in both picture directions, from
  // dividing by zero.
  const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-300});
  const double scale = (size - 2 * margin) / span;
  // The panels sit side by side, each size units wide, above a strip of height top that holds the
  // captions.
  const double width = static_cast<double>(panels.size()) * size, height = size + top;
  // The light comes from the upper left, in front.
  Vec light{};
  light[u] = -0.35;
  light[w] = 0.55;
  light[axis] = 0.76;
  // The light is normalised so that Dot with a unit normal gives the cosine of the angle between
  // them.
  const double lightLength = std::sqrt(Dot(light, light));
  for (double &c : light)
    c /= lightLength;
  // Closedness is tested on the first panel's triangles only, and the answer decides culling for
  // every panel.
  const bool cull = !panels.empty() && ClosedAndOriented(*panels.front().triangles);

  return WriteFile(
      path, error,
      [&](FILE *f)
      {
        std::fprintf(f,
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" viewBox=\"0 0 %g %g\">\n"
                     "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                     width, height, width, height);
        for (size_t k = 0; k < panels.size(); ++k)
        {
          const Panel &panel = panels[k];
          const auto &vertices = *panel.vertices;
          const auto &triangles = *panel.triangles;
          std::fprintf(f,
                       "<text x=\"%g\" y=\"%g\" font-family=\"sans-serif\" font-size=\"14\" fill=\"#333\">%s</text>\n",
                       static_cast<double>(k) * size + margin, top - 8, panel.caption.c_str());
          std::vector<Screen> screen(vertices.size());
          for (size_t v = 0; v < vertices.size(); ++v)
            screen[v] = {std::lround(10 * (static_cast<double>(k) * size + margin + (vertices[v][u] - lo[0]) * scale)),
                         std::lround(10 * (height - margin - (vertices[v][w] - lo[1]) * scale))};
          // A closed mesh's orientation is that of its volume: faces whose projection turns the other way
          // face away and are hidden.
          double volume = 0.0;
          // The sum of a·(b×c) over the faces is six times the signed enclosed volume. A negative
          // sum means the faces are wound inward, and outward flips the test below to match.
          if (cull)
            for (const auto &t : triangles)
              volume += Dot(vertices[static_cast<size_t>(t[0])],
                            Cross(vertices[static_cast<size_t>(t[1])], vertices[static_cast<size_t>(t[2])]));
          const double outward = volume < 0 ? -1.0 : 1.0;
          std::vector<Shape> shapes;
          std::vector<double> depth;
          std::vector<unsigned> colours;
          for (size_t t = 0; t < triangles.size(); ++t)
          {
            const auto &tri = triangles[t];
            const Vec &a = vertices[static_cast<size_t>(tri[0])], &b = vertices[static_cast<size_t>(tri[1])],
                      &c = vertices[static_cast<size_t>(tri[2])];
            // A triangle is kept when its projected winding, corrected by outward, faces the
            // viewer. The !(… > 0) form also drops zero-area and NaN triangles.
            if (cull && !(outward * Cross(Sub(b, a), Sub(c, a))[axis] > 0))
              continue;
            shapes.push_back({screen[static_cast<size_t>(tri[0])], screen[static_cast<size_t>(tri[1])],
                              screen[static_cast<size_t>(tri[2])]});
            // Three times the centroid's coordinate along the axis. Since the view looks from the
            // positive side, a smaller value is farther away, and the sort below draws it first.
            depth.push_back(a[axis] + b[axis] + c[axis]);
            const Vec &n = panel.shading[t];
            // Lit from the viewer's side whichever way the normal points.
            const double lambert = std::max(0.0, (n[axis] < 0 ? -1.0 : 1.0) * Dot(n, light));
            // Shading is quantised to kShades steps so that many triangles share a colour. For
            // example, lambert 0.5 gives 0.6·48 = 28.8, which rounds to a shade of 29/48.
            const double shade = std::round((0.2 + 0.8 * lambert) * kShades) / kShades;
            // Each channel is a base plus a scaled shade. A shade of 1 gives #7ac0f8, and the
            // darkest possible shade of 0.2 gives #3a5b70.
            colours.push_back(static_cast<unsigned>(std::lround(0x5a * shade + 0x20)) << 16 |
                              static_cast<unsigned>(std::lround(0x98 * shade + 0x28)) << 8 |
                              static_cast<unsigned>(std::lround(0xc8 * shade + 0x30)));
          }
          // Painter's order where it matters: triangles that overlap another go farthest first, after
          // those that overlap none, which go by colour, one path element a colour, and in rows across
          // the picture so that each moves a short way from the one before.
          const std::vector<char> overlapping = Overlapping(shapes);
          std::vector<size_t> order(shapes.size());
          std::iota(order.begin(), order.end(), size_t{0});
          // Non-overlapping triangles come first (flag 0 before 1). Overlapping ones are ordered
          // by depth, farthest first. Ties go by colour, then by 20-unit rows (200 tenths) of the
          // first vertex, then by its x.
          std::sort(order.begin(), order.end(),
                    [&](size_t a, size_t b)
                    {
                      if (overlapping[a] != overlapping[b])
                        return overlapping[a] < overlapping[b];
                      if (overlapping[a] && depth[a] != depth[b])
                        return depth[a] < depth[b];
                      if (colours[a] != colours[b])
                        return colours[a] < colours[b];
                      const long rowA = shapes[a][0][1] / 200, rowB = shapes[b][0][1] / 200;
                      return rowA != rowB ? rowA < rowB : shapes[a][0][0] < shapes[b][0][0];
                    });
          // Each triangle is stroked in its own colour as well, which closes the hairline seams that
          // anti-aliasing leaves between neighbours.
          std::string text = "<g fill=\"currentColor\" stroke=\"currentColor\" stroke-width=\"0.5\" "
                             "stroke-linejoin=\"round\">\n";
          // Colours fit in 24 bits, so ~0u never equals one and can mark that no path has been
          // opened yet.
          unsigned previous = ~0u;
          // After a closed subpath the pen is back at its start, where the next one moves from.
          Screen pen{0, 0};
          for (size_t i : order)
          {
            if (colours[i] != previous)
            {
              if (previous != ~0u)
                text += "\"/>\n";
              char head[40];
              std::snprintf(head, sizeof head, "<path color=\"#%06x\" d=\"", colours[i]);
              text += head;
              previous = colours[i];
              // A relative m at the start of an SVG path is taken from the origin, so the pen
              // starts at (0, 0) and relative offsets equal absolute ones.
              pen = {0, 0};
            }
            const Shape &s = shapes[i];
            // Each triangle is written as relative moves: m to its first corner from the pen, l to
            // the next corners, and z back to the first corner, which is where the pen is left.
            text += 'm';
            PutTenths(text, s[0][0] - pen[0]);
            // A space is needed only before a non-negative number, because a minus sign already
            // separates two numbers.
            if (s[0][1] - pen[1] >= 0)
              text += ' ';
            PutTenths(text, s[0][1] - pen[1]);
            pen = s[0];
            for (int c = 1; c < 3; ++c)
            {
              text += 'l';
              PutTenths(text, s[c][0] - s[c - 1][0]);
              if (s[c][1] - s[c - 1][1] >= 0)
                text += ' ';
              PutTenths(text, s[c][1] - s[c - 1][1]);
            }
            text += 'z';
            // The text is flushed in chunks of roughly 64 KiB, so a large mesh never holds its
            // whole path text in memory.
            if (text.size() > (1u << 16))
            {
              std::fwrite(text.data(), 1, text.size(), f);
              text.clear();
            }
          }
          if (previous != ~0u)
            text += "\"/>\n";
          text += "</g>\n";
          // The dots share the picture transform of the last panel but are not rounded to tenths,
          // and they are drawn after it so they sit on top.
          if (dots && k + 1 == panels.size())
          {
            text += "<g fill=\"#d0502a\">\n";
            for (const Vec &d : *dots)
            {
              char circle[96];
              std::snprintf(circle, sizeof circle, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"1.2\"/>\n",
                            static_cast<double>(k) * size + margin + (d[u] - lo[0]) * scale,
                            height - margin - (d[w] - lo[1]) * scale);
              text += circle;
            }
            text += "</g>\n";
          }
          std::fwrite(text.data(), 1, text.size(), f);
        }
        std::fprintf(f, "</svg>\n");
      });
}

// The unit normal each triangle is shaded with: the mean of its vertices' normals, or, where there
// are none, its own.
std::vector<Vec> ShadingNormals(const std::vector<Vec> &vertices, const std::vector<std::array<int, 3>> &triangles,
                                const std::vector<Vec> *normals)
{
  // (0, 0, 1) stays wherever the summed normal has zero or non-finite length.
  std::vector<Vec> out(triangles.size(), Vec{0, 0, 1});
  for (size_t t = 0; t < triangles.size(); ++t)
  {
    const auto &tri = triangles[t];
    Vec n{0, 0, 0};
    // With vertex normals, their sum is normalised, which gives the direction of their mean.
    // Without them, the face's cross product is used, so its direction follows the winding.
    if (normals)
      for (int c : tri)
        for (int k = 0; k < 3; ++k)
          n[k] += (*normals)[static_cast<size_t>(c)][k];
    else
      n = Cross(Sub(vertices[static_cast<size_t>(tri[1])], vertices[static_cast<size_t>(tri[0])]),
                Sub(vertices[static_cast<size_t>(tri[2])], vertices[static_cast<size_t>(tri[0])]));
    const double length = std::sqrt(Dot(n, n));
    if (length > 0 && std::isfinite(length))
      out[t] = {n[0] / length, n[1] / length, n[2] / length};
  }
  return out;
}

// One line of numbers from a point or grid file, with its line number (0 for built-in data).
struct Row
{
  int line = 0;
  std::vector<double> values;
};

// The rows of numbers of a file; blank lines and lines starting with # are skipped. A token that is not
// a finite number is named with its line.
bool ReadRows(const std::string &path, std::vector<Row> &rows, std::string &error)
{
  std::ifstream in(path);
  if (!in)
  {
    error = path + ": cannot open file";
    return false;
  }
  std::string text, token;
  for (int line = 1; std::getline(in, text); ++line)
  {
    std::istringstream words(text);
    // The row carries its line number so that later checks on the count of numbers can name the
    // line.
    Row row{line, {}};
    while (words >> token)
    {
      // Only a first token starting with # makes the line a comment. A # after numbers is parsed
      // like any other token, and so fails.
      if (row.values.empty() && token[0] == '#')
        break;
      double value = 0;
      if (!rkmclash::ParseFiniteNumber(token, value))
      {
        error = path + ":" + std::to_string(line) + ": '" + token + "' is not a finite number";
        return false;
      }
      row.values.push_back(value);
    }
    // Lines with no numbers, whether blank or comments, leave no row behind.
    if (!row.values.empty())
      rows.push_back(std::move(row));
  }
  return true;
}

std::string Where(const std::string &name, int line) { return line > 0 ? name + ":" + std::to_string(line) : name; }

// Output files PREFIX.obj and PREFIX.svg; a folder alone means folder/name. Missing folders are made.
bool OutputBase(const std::string &prefix, const std::string &name, std::string &base, std::string &error)
{
  // Callers pass a non-empty name, so base is never empty and back() below has a character to
  // read.
  base = prefix.empty() ? name : prefix;
  std::error_code ec;
  // A trailing slash or an existing folder means the name goes inside it, for example "out/"
  // becomes "out/pn".
  if (base.back() == '/' || std::filesystem::is_directory(base, ec))
    base = (std::filesystem::path(base) / name).string();
  const std::filesystem::path folder = std::filesystem::path(base).parent_path();
  // Only a missing parent folder is created. A bare file name has an empty parent, and nothing is
  // made for it.
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec) && !std::filesystem::create_directories(folder, ec))
  {
    error = folder.string() + ": the folder cannot be made: " + ec.message();
    return false;
  }
  return true;
}

void PutVertex(FILE *f, const char *tag, const double *c)
{
  char line[128];
  // The tag is copied first, then three shortest round-trip numbers follow, with two bytes left
  // for the newline.
  char *end = line + std::snprintf(line, sizeof line, "%s", tag);
  for (int k = 0; k < 3; ++k)
  {
    *end++ = ' ';
    end = PutNumber(end, line + sizeof line - 2, c[k]);
  }
  *end++ = '\n';
  std::fwrite(line, 1, static_cast<size_t>(end - line), f);
}

// Uniform knots 0, 1, …, n − 3: the data points are met at their Greville abscissae.
std::vector<double> UniformKnots(size_t n)
{
  // n points give n − 2 knots 0 … n − 3, that is n − 3 spans. For example, 4 points give knots 0,
  // 1 and one span. Callers pass n ≥ 4.
  std::vector<double> knots(n - 2);
  std::iota(knots.begin(), knots.end(), 0.0);
  return knots;
}

// A trefoil knot, closed: its last point is its first.
std::vector<Row> Trefoil()
{
  std::vector<Row> rows;
  const int n = 48;
  for (int k = 0; k <= n; ++k)
  {
    // k % n maps k = n back to t = 0, so the 49th row repeats the first and closes the curve.
    const double t = 2 * std::acos(-1.0) * (k % n) / n;
    rows.push_back({0, {std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t), -std::sin(3 * t)}});
  }
  return rows;
}

// A height field over [−2, 2] × [−1.5, 1.5], a bump and a ripple, tilted by −1 radian about x so
// that the picture along z sees it from above at a slant.
std::vector<Row> HeightField()
{
  std::vector<Row> rows;
  const int nu = 11, nv = 9;
  // (y, z) is rotated by −1 radian about x using c = cos 1 and s = −sin 1.
  const double c = std::cos(1.0), s = -std::sin(1.0);
  for (int j = 0; j < nv; ++j)
  {
    Row row;
    const double y = -1.5 + 3.0 * j / (nv - 1);
    for (int i = 0; i < nu; ++i)
    {
      const double x = -2.0 + 4.0 * i / (nu - 1);
      const double z = 0.8 * std::exp(-(x * x + y * y)) + 0.15 * std::sin(2 * x) * std::cos(3 * y);
      row.values.insert(row.values.end(), {x, c * y - s * z, s * y + c * z});
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The curve's SVG: the data points, the control polygon and the curve, seen along the axis.
bool WriteCurveSvg(const std::string &path, const std::vector<double> &data, const double *control, size_t n,
                   const std::vector<double> &samples, int axis, std::string &error,
                   const std::vector<Vec> *dots = nullptr)
{
  const int u = (axis + 1) % 3, w = (axis + 2) % 3;
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  // The bounds cover the data points, the samples and the control points, so the dashed polygon,
  // which can reach beyond the curve, stays in the picture.
  for (const std::vector<double> *set : {&data, &samples})
    for (size_t k = 0; k + 2 < set->size(); k += 3)
      for (int c = 0; c < 2; ++c)
      {
        lo[c] = std::min(lo[c], (*set)[k + (c == 0 ? u : w)]);
        hi[c] = std::max(hi[c], (*set)[k + (c == 0 ? u : w)]);
      }
  for (size_t k = 0; k < n; ++k)
    for (int c = 0; c < 2; ++c)
    {
      lo[c] = std::min(lo[c], control[3 * k + (c == 0 ? u : w)]);
      hi[c] = std::max(hi[c], control[3 * k + (c == 0 ? u : w)]);
    }
  const double size = 560.0, margin = 20.0;
  const double scale = (size - 2 * margin) / std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-300});
  auto x = [&](const double *p) { return margin + (p[u] - lo[0]) * scale; };
  auto y = [&](const double *p) { return size - margin - (p[w] - lo[1]) * scale; };
  auto polyline = [&](FILE *f, const double *p, size_t count, const char *style)
  {
    std::fprintf(f, "<polyline fill=\"none\" %s points=\"", style);
    for (size_t k = 0; k < count; ++k)
      std::fprintf(f, "%s%.2f,%.2f", k ? " " : "", x(p + 3 * k), y(p + 3 * k));
    std::fprintf(f, "\"/>\n");
  };
  return WriteFile(path, error,
                   [&](FILE *f)
                   {
                     std::fprintf(f,
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\">\n"
                                  "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                                  size, size);
                     polyline(f, control, n, "stroke=\"#999\" stroke-width=\"1\" stroke-dasharray=\"4 3\"");
                     polyline(f, samples.data(), samples.size() / 3, "stroke=\"#2a6fb0\" stroke-width=\"2\"");
                     for (size_t k = 0; k + 2 < data.size(); k += 3)
                       std::fprintf(f, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\" fill=\"#d0502a\"/>\n", x(&data[k]),
                                    y(&data[k]));
                     if (dots)
                       for (const Vec &d : *dots)
                         std::fprintf(f, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"1\" fill=\"#3a3\"/>\n", x(d.data()),
                                      y(d.data()));
                     std::fprintf(f, "</svg>\n");
                   });
}

// What --project asks for: the points of a file, or (file empty) kProjectCount random ones.
struct ProjectOptions
{
  // Set by --project or by --points. A non-empty file replaces the random points.
  bool enabled = false;
  std::string file;
};

constexpr int kProjectCount = 10000;

// A projected point: where it was, where it landed, and whether the projector answered S_OK.
struct Foot
{
  // q is the point that was projected and p is the foot the projector returned; p stays q when no
  // face was found.
  Vec q, p;
  bool ok;
};

RKMMathPoint ToPoint(const Vec &v) { return RKMMathPoint(v[0], v[1], v[2]); }
Vec ToVec(const RKMMathPoint &p) { return {p.x, p.y, p.z}; }

// The points to project: the file's x y z lines, or random points within 2% of the diagonal around
// points of the object (fixed seed, so that every run projects the same ones).
bool ProjectionPoints(const ProjectOptions &options, const std::function<Vec(std::mt19937_64 &)> &onObject,
                      double diagonal, std::vector<Vec> &points, std::string &error)
{
  points.clear();
  if (!options.file.empty())
  {
    std::vector<Row> rows;
    if (!ReadRows(options.file, rows, error))
      return false;
    for (const Row &row : rows)
    {
      if (row.values.size() != 3)
      {
        error = Where(options.file, row.line) + ": a point is three numbers x y z, this line has " +
                std::to_string(row.values.size());
        return false;
      }
      points.push_back({row.values[0], row.values[1], row.values[2]});
    }
    return true;
  }
  // The fixed seed, with the ball offset drawn before each point on the object from the same
  // generator, fixes the whole sequence. Changing the order of the draws changes every point.
  std::mt19937_64 g(29);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < kProjectCount; ++i)
  {
    Vec d;
    // Rejection sampling keeps points of the cube that lie inside the unit ball, about 52% of
    // them, which gives uniform offsets in the ball.
    do
      d = {unit(g), unit(g), unit(g)};
    while (Dot(d, d) > 1.0);
    const Vec o = onObject(g);
    // The offset is scaled to 2% of the diagonal and added to a random point of the object.
    points.push_back({o[0] + 0.02 * diagonal * d[0], o[1] + 0.02 * diagonal * d[1], o[2] + 0.02 * diagonal * d[2]});
  }
  return true;
}

double Diagonal(const std::vector<Vec> &points)
{
  Vec lo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const Vec &p : points)
    for (int k = 0; k < 3; ++k)
      lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  const Vec d = Sub(hi, lo);
  // Length of the diagonal of the points' axis-aligned bounding box.
  return std::sqrt(Dot(d, d));
}

// Writes projection.obj beside base's files: a segment from each point to its foot.
bool WriteProjection(const std::string &base, const std::vector<Foot> &feet, const std::string &what,
                     std::string &error)
{
  // The file goes in the folder of base, whatever base's own file name is.
  const std::string path = (std::filesystem::path(base).parent_path() / "projection.obj").string();
  const bool written = WriteFile(path, error,
                                 [&](FILE *f)
                                 {
                                   std::fprintf(f, "# points projected onto %s: a segment from each to its foot\n",
                                                what.c_str());
                                   for (const Foot &foot : feet)
                                   {
                                     PutVertex(f, "v", foot.q.data());
                                     PutVertex(f, "v", foot.p.data());
                                   }
                                   // Each foot wrote two vertices, so segment k joins 1-based
                                   // vertices 2k + 1 and 2k + 2.
                                   for (size_t k = 0; k < feet.size(); ++k)
                                     std::fprintf(f, "l %zu %zu\n", 2 * k + 1, 2 * k + 2);
                                 });
  if (written)
    std::printf("wrote %s\n", path.c_str());
  return written;
}

void PrintProjection(const std::vector<Foot> &feet, double seconds, const char *what)
{
  // Every foot that is not ok is counted as E_FAIL.
  const long ok = std::count_if(feet.begin(), feet.end(), [](const Foot &f) { return f.ok; });
  std::printf("projection onto %s: %zu points, S_OK %ld, E_FAIL %ld, %.3f us a point\n", what, feet.size(), ok,
              static_cast<long>(feet.size()) - ok, feet.empty() ? 0.0 : 1e6 * seconds / static_cast<double>(feet.size()));
}

// The triangles' boxes in a binary hierarchy, for the nearest flat triangle of a point.
class TriangleTree
{
public:
  // The tree keeps references to vertices and triangles, so both must outlive it. m_order is a
  // permutation of the triangle indices that Build reorders so that each node owns a contiguous
  // range.
  TriangleTree(const std::vector<Vec> &vertices, const std::vector<std::array<int, 3>> &triangles)
      : m_vertices(vertices), m_triangles(triangles), m_order(triangles.size())
  {
    std::iota(m_order.begin(), m_order.end(), 0);
    if (!triangles.empty())
      Build(0, static_cast<int>(triangles.size()));
  }

  // The nearest triangle and the barycentric weights of its closest point (corners 1, 2, 3); −1 when
  // there is none.
  int Nearest(const Vec &q, double weights[3]) const
  {
    // The two 1e-12 values are passed through to RKMPolyPointTriangleDistance as they stand.
    const RKMPolyPointTriangleDistance distance(1e-12, 1e-12);
    // weights is written only when a closer triangle is found, so the caller's values survive a
    // result of −1.
    int best = -1;
    double bestD = HUGE_VAL;
    std::vector<int> stack;
    if (!m_nodes.empty())
      stack.push_back(0);
    while (!stack.empty())
    {
      const Node &node = m_nodes[static_cast<size_t>(stack.back())];
      stack.pop_back();
      // A box whose squared distance is no less than the best squared distance so far cannot hold
      // a closer triangle.
      if (BoxDistance(node, q) >= bestD)
        continue;
      if (node.left < 0)
      {
        for (int i = node.first; i < node.last; ++i)
        {
          const auto &t = m_triangles[static_cast<size_t>(m_order[static_cast<size_t>(i)])];
          RKMPolyPointTriangleDistance::Result r;
          if (distance.Run(ToPoint(q), ToPoint(Corner(t, 0)), ToPoint(Corner(t, 1)), ToPoint(Corner(t, 2)), r) ==
                  S_OK &&
              r.squareDistance < bestD)
          {
            bestD = r.squareDistance;
            best = m_order[static_cast<size_t>(i)];
            std::copy(r.weights, r.weights + 3, weights);
          }
        }
        continue;
      }
      // The nearer child last, so that it is searched first.
      const bool leftFirst =
          BoxDistance(m_nodes[static_cast<size_t>(node.left)], q) < BoxDistance(m_nodes[static_cast<size_t>(node.right)], q);
      // The farther child is pushed first, so the nearer one is popped next and tightens bestD
      // before the farther one is reached.
      stack.push_back(leftFirst ? node.right : node.left);
      stack.push_back(leftFirst ? node.left : node.right);
    }
    return best;
  }

private:
  struct Node
  {
    Vec lo, hi;
    int first, last, left, right;
  };

  // Position of corner k of triangle t.
  const Vec &Corner(const std::array<int, 3> &t, int k) const
  {
    return m_vertices[static_cast<size_t>(t[static_cast<size_t>(k)])];
  }

  // Squared distance from q to the box, which is 0 when q lies inside it.
  static double BoxDistance(const Node &node, const Vec &q)
  {
    double d = 0;
    for (int k = 0; k < 3; ++k)
    {
      const double e = std::max({node.lo[k] - q[k], q[k] - node.hi[k], 0.0});
      d += e * e;
    }
    return d;
  }

  // Splits at the median of the triangles' centres along the box's longest side, down to 4 a leaf.
  int Build(int first, int last)
  {
    // The node's box covers every corner of the triangles in [first, last), and −1 children mark a
    // leaf.
    Node node{{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, first, last, -1, -1};
    for (int i = first; i < last; ++i)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
        {
          const double x = Corner(m_triangles[static_cast<size_t>(m_order[static_cast<size_t>(i)])], c)[k];
          node.lo[k] = std::min(node.lo[k], x), node.hi[k] = std::max(node.hi[k], x);
        }
    const int index = static_cast<int>(m_nodes.size());
    // Only the index is kept, because the recursive calls below push more nodes and may move the
    // vector. The children are stored through m_nodes[index] after those calls.
    m_nodes.push_back(node);
    if (last - first <= 4)
      return index;
    const Vec extent = Sub(node.hi, node.lo);
    const size_t axis = extent[0] >= extent[1] ? (extent[0] >= extent[2] ? 0 : 2) : (extent[1] >= extent[2] ? 1 : 2);
    auto centre = [&](int t)
    {
      const auto &tri = m_triangles[static_cast<size_t>(t)];
      // The sum of the three corners, three times the centroid, which orders triangles the same
      // way the centroid does.
      return Corner(tri, 0)[axis] + Corner(tri, 1)[axis] + Corner(tri, 2)[axis];
    };
    const int middle = (first + last) / 2;
    // nth_element puts the median at middle, with every smaller centre before it. The halves are
    // [first, middle) and [middle, last), neither of them empty since this range holds more than
    // 4.
    std::nth_element(m_order.begin() + first, m_order.begin() + middle, m_order.begin() + last,
                     [&](int a, int b) { return centre(a) < centre(b); });
    const int left = Build(first, middle), right = Build(middle, last);
    m_nodes[static_cast<size_t>(index)].left = left;
    m_nodes[static_cast<size_t>(index)].right = right;
    return index;
  }

  const std::vector<Vec> &m_vertices;
  const std::vector<std::array<int, 3>> &m_triangles;
  std::vector<int> m_order;
  std::vector<Node> m_nodes;
};

// Projects the points onto the mesh's PN triangles. Each starts on its nearest flat triangle at the
// barycentric weights of its closest point there, and moves to the neighbour across an edge when the
// answer stops on that edge (E_FAIL with a zero weight), at most 8 times. Prints the largest PN height
// bounds over the mesh as well.
bool ProjectOntoMesh(const rkmclash::Mesh &mesh, const std::vector<Vec> &normals, const ProjectOptions &options,
                     std::vector<Foot> &feet, std::string &error)
{
  std::vector<RKMPolyMathPNTriangleSurface> faces;
  faces.reserve(mesh.triangles.size());
  RKMPolyMathSurfaceThicknessOper thickness;
  double low = 0, high = 0;
  long unbounded = 0;
  // The key is the undirected edge (lower index high, higher low), and the value is the two faces
  // on it, −1 where there is none.
  std::unordered_map<std::uint64_t, std::array<int, 2>> edges;
  for (size_t f = 0; f < mesh.triangles.size(); ++f)
  {
    const auto &t = mesh.triangles[f];
    RKMMathPoint corners[3];
    RKMMathVector n[3];
    for (int k = 0; k < 3; ++k)
    {
      const size_t v = static_cast<size_t>(t[static_cast<size_t>(k)]);
      corners[k] = ToPoint(mesh.vertices[v]);
      n[k] = RKMMathVector(normals[v][0], normals[v][1], normals[v][2]);
      const int a = t[static_cast<size_t>(k)], b = t[static_cast<size_t>((k + 1) % 3)];
      auto &sides = edges.try_emplace(static_cast<std::uint64_t>(std::min(a, b)) << 32 |
                                          static_cast<std::uint32_t>(std::max(a, b)),
                                      std::array<int, 2>{-1, -1})
                        .first->second;
      // The first face on an edge fills slot 0 and later faces fill slot 1, so on an edge with
      // three or more faces, slot 1 holds the last of them.
      sides[sides[0] < 0 ? 0 : 1] = static_cast<int>(f);
    }
    faces.emplace_back(corners, n);
    // low and high start at 0, so the bounds printed are never on the wrong side of the flat
    // triangle. Faces for which the operator does not give S_OK are counted instead.
    if (thickness.Run(faces.back()) == S_OK)
      low = std::min(low, thickness.GetBoundToMinimumHeight()), high = std::max(high, thickness.GetBoundToMaximumHeight());
    else
      ++unbounded;
  }
  std::printf("PN height bounds over the mesh: %.4g below, %.4g above the flat triangles (%ld faces without one)\n",
              -low, high, unbounded);
  std::vector<Vec> points;
  auto onObject = [&](std::mt19937_64 &g)
  {
    // A random face, then uniform barycentric weights: a pair with a + b > 1 is reflected into the
    // triangle.
    const size_t f = static_cast<size_t>(g() % faces.size());
    double a = std::uniform_real_distribution<double>(0, 1)(g), b = std::uniform_real_distribution<double>(0, 1)(g);
    if (a + b > 1)
      a = 1 - a, b = 1 - b;
    RKMMathPoint p;
    faces[f].Evaluate(a, b, 1 - a - b, p);
    return ToVec(p);
  };
  // faces.empty() is tested first so that onObject's modulo never runs with zero faces. The error
  // is set here only in that case, since ProjectionPoints sets its own.
  if (faces.empty() || !ProjectionPoints(options, onObject, Diagonal(mesh.vertices), points, error))
  {
    if (faces.empty())
      error = "no triangle to project onto";
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  // The tree is built after the clock starts, so its build time is part of the microseconds per
  // point.
  const TriangleTree tree(mesh.vertices, mesh.triangles);
  feet.clear();
  for (const Vec &q : points)
  {
    // Default weights for the case of no nearest triangle: f stays −1, the loop does not run, and
    // the foot stays at q, not ok.
    double w[3] = {1.0, 0.0, 0.0};
    int f = tree.Nearest(q, w), previous = -1;
    Foot foot{q, q, false};
    // Weights (a, b, c) are those of corners 2, 3 and 1.
    double a = w[1], b = w[2], c = w[0];
    // At most 9 projections: the first and up to 8 moves to a neighbour.
    for (int move = 0; f >= 0 && move <= 8; ++move)
    {
      RKMMathPoint p;
      const HRESULT hr = RKMPolyMathTriangleSurfaceProjectOper(faces[static_cast<size_t>(f)]).Project(ToPoint(q), p, a, b, c);
      foot.p = ToVec(p);
      foot.ok = hr == S_OK;
      // The weights are put back in the order of corners 1, 2, 3 of the face.
      const double corner[3] = {c, a, b};
      // The first corner whose weight is below 1e-9. Its opposite edge is the one the answer
      // stopped on.
      const int k = corner[0] < 1e-9 ? 0 : (corner[1] < 1e-9 ? 1 : (corner[2] < 1e-9 ? 2 : -1));
      if (foot.ok || k < 0)
        break;
      // The edge opposite corner k, and the face across it.
      const auto &t = mesh.triangles[static_cast<size_t>(f)];
      // x and y are the edge's two vertices, the corners after k in cyclic order.
      const int x = t[static_cast<size_t>((k + 1) % 3)], y = t[static_cast<size_t>((k + 2) % 3)];
      const auto &sides = edges[static_cast<std::uint64_t>(std::min(x, y)) << 32 | static_cast<std::uint32_t>(std::max(x, y))];
      // The other face on the edge, or −1 on a border. Going back to the face just left is
      // refused, which stops two faces from trading the point back and forth.
      const int next = sides[0] == f ? sides[1] : sides[0];
      if (next < 0 || next == previous)
        break;
      const auto &u = mesh.triangles[static_cast<size_t>(next)];
      double nw[3];
      // x and y keep their weights in the new face, and its third corner gets 0. For example,
      // corner weights (0, 0.3, 0.7) with k = 0 give x 0.3, y 0.7 and the third corner 0.
      for (int j = 0; j < 3; ++j)
        nw[j] = u[static_cast<size_t>(j)] == x ? corner[(k + 1) % 3] : (u[static_cast<size_t>(j)] == y ? corner[(k + 2) % 3] : 0.0);
      previous = f;
      f = next;
      a = nw[1], b = nw[2], c = nw[0];
    }
    feet.push_back(foot);
  }
  PrintProjection(feet, SecondsSince(start), "the PN triangles");
  return true;
}

// The best of the samples for q.
size_t NearestSample(const std::vector<Vec> &samples, const Vec &q)
{
  // Index of the closest sample by a linear scan. The result is 0 for an empty list.
  size_t best = 0;
  double bestD = HUGE_VAL;
  for (size_t k = 0; k < samples.size(); ++k)
  {
    const Vec d = Sub(samples[k], q);
    if (Dot(d, d) < bestD)
      bestD = Dot(d, d), best = k;
  }
  return best;
}

int RunCurve(const std::string &input, const std::string &prefix, int axis, int level, const ProjectOptions &project)
{
  std::string error, name = input.empty() ? "trefoil (built in)" : input;
  std::vector<Row> rows;
  if (input.empty())
    rows = Trefoil();
  else if (!ReadRows(input, rows, error))
    return Fail(error);
  std::vector<double> data;
  for (const Row &row : rows)
  {
    if (row.values.size() != 3)
      return Fail(Where(name, row.line) + ": a point is three numbers x y z, this line has " +
                  std::to_string(row.values.size()));
    data.insert(data.end(), row.values.begin(), row.values.end());
  }
  const size_t n = rows.size();
  if (n < 4)
    return Fail(name + ": " + std::to_string(n) + " points; a cubic curve takes at least 4");
  const std::vector<double> knots = UniformKnots(n);
  const RKMPolyMathCubicBSplineCurve curve(static_cast<long>(n), data.data(), knots.data(), 1);
  // A curve with no control points is how this code recognises that the curve could not be built
  // from the points.
  if (curve.GetNbControlPoints() == 0)
    return Fail(name + ": no curve passes through these points");
  double worst = 0;
  for (size_t i = 0; i < n; ++i)
  {
    RKMMathPoint p;
    // The Greville abscissa of point i: the mean of knots i − 2, i − 1, i, each clamped to the ends.
    auto knot = [&](long k) { return static_cast<double>(std::min(std::max(k, 0L), static_cast<long>(n) - 3)); };
    const long li = static_cast<long>(i);
    curve.Evaluate((knot(li - 2) + knot(li - 1) + knot(li)) / 3.0, p);
    worst = std::max(worst, p.DistanceTo(RKMMathPoint(data[3 * i], data[3 * i + 1], data[3 * i + 2])));
  }
  std::vector<double> samples;
  // Level steps in each of the n − 3 spans, plus the end point. For example, n = 6 at level 16
  // gives 49 samples at t = 0 … 3.
  const size_t count = (n - 3) * static_cast<size_t>(level) + 1;
  for (size_t k = 0; k < count; ++k)
  {
    RKMMathPoint p;
    curve.Evaluate(static_cast<double>(k) / level, p);
    samples.insert(samples.end(), {p.x, p.y, p.z});
  }
  std::printf("curve: %s, %zu points, %zu spans, %zu samples; farthest from a point: %.3g\n", name.c_str(), n, n - 3,
              count, worst);
  std::string base;
  if (!OutputBase(prefix, "bspline_curve", base, error))
    return Fail(error);
  std::vector<Foot> feet;
  std::vector<Vec> dots;
  if (project.enabled)
  {
    // The projector's domain is [0, 1]: the same control points over the knots scaled into it.
    std::vector<double> unitKnots = knots;
    for (double &k : unitKnots)
      k /= static_cast<double>(n - 3);
    const RKMPolyMathCubicBSplineCurve unit(static_cast<long>(n), curve.GetControlPoints(), unitKnots.data(), 0);
    std::vector<Vec> coarse, points;
    // Four starts per span. The index of the nearest start divided by starts is the initial
    // parameter in [0, 1].
    const size_t starts = 4 * (n - 3);
    for (size_t k = 0; k <= starts; ++k)
    {
      RKMMathPoint p;
      unit.Evaluate(static_cast<double>(k) / static_cast<double>(starts), p);
      coarse.push_back(ToVec(p));
    }
    auto onObject = [&](std::mt19937_64 &g)
    {
      RKMMathPoint p;
      unit.Evaluate(std::uniform_real_distribution<double>(0, 1)(g), p);
      return ToVec(p);
    };
    if (!ProjectionPoints(project, onObject, Diagonal(coarse), points, error))
      return Fail(error);
    const auto start = std::chrono::steady_clock::now();
    const RKMPolyMathCurveProjectOper oper(unit);
    for (const Vec &q : points)
    {
      // The projection is seeded with the parameter of the nearest coarse sample; Project receives
      // t and may update it.
      double t = static_cast<double>(NearestSample(coarse, q)) / static_cast<double>(starts);
      RKMMathPoint p;
      const bool ok = oper.Project(ToPoint(q), p, t) == S_OK;
      feet.push_back({q, ToVec(p), ok});
      dots.push_back(ToVec(p));
    }
    PrintProjection(feet, SecondsSince(start), "the curve");
    if (!WriteProjection(base, feet, name, error))
      return Fail(error);
  }
  const double *control = curve.GetControlPoints();
  // && evaluates left to right, so the SVG is written only after the OBJ succeeded, and error
  // holds the message of whichever write failed.
  const bool written =
      WriteFile(base + ".obj", error,
                [&](FILE *f)
                {
                  std::fprintf(f, "# cubic B-spline curve through %s\no curve\n", name.c_str());
                  for (size_t k = 0; k < count; ++k)
                    PutVertex(f, "v", &samples[3 * k]);
                  std::fprintf(f, "l");
                  for (size_t k = 1; k <= count; ++k)
                    std::fprintf(f, " %zu", k);
                  std::fprintf(f, "\no control_polygon\n");
                  for (size_t k = 0; k < n; ++k)
                    PutVertex(f, "v", control + 3 * k);
                  std::fprintf(f, "l");
                  // The control polygon's vertices follow the count curve samples in the file, so
                  // their 1-based indices start at count + 1.
                  for (size_t k = 1; k <= n; ++k)
                    std::fprintf(f, " %zu", count + k);
                  std::fprintf(f, "\n");
                }) &&
      WriteCurveSvg(base + ".svg", data, control, n, samples, axis, error, project.enabled ? &dots : nullptr);
  if (!written)
    return Fail(error);
  std::printf("wrote %s.obj and %s.svg (seen along %c)\n", base.c_str(), base.c_str(), 'x' + axis);
  return 0;
}

int RunGrid(const std::string &input, const std::string &prefix, int axis, int level, const ProjectOptions &project)
{
  std::string error, name = input.empty() ? "height field (built in)" : input;
  std::vector<Row> rows;
  if (input.empty())
    rows = HeightField();
  else if (!ReadRows(input, rows, error))
    return Fail(error);
  if (rows.empty())
    return Fail(name + ": no rows");
  // The first row sets the width, and every row must match it. A count not divisible by three is
  // reported before a mismatch.
  const size_t width = rows.front().values.size();
  std::vector<double> data;
  for (const Row &row : rows)
  {
    if (row.values.size() % 3 != 0)
      return Fail(Where(name, row.line) + ": a row is points of three numbers x y z, this line has " +
                  std::to_string(row.values.size()) + " numbers");
    if (row.values.size() != width)
      return Fail(Where(name, row.line) + ": a ragged grid: this row has " + std::to_string(row.values.size() / 3) +
                  " points, the first " + std::to_string(width / 3));
    data.insert(data.end(), row.values.begin(), row.values.end());
  }
  const size_t nu = width / 3, nv = rows.size();
  if (nu < 4 || nv < 4)
    return Fail(name + ": a " + std::to_string(nu) + " x " + std::to_string(nv) +
                " grid; a bicubic surface takes at least 4 x 4 points");
  const std::vector<double> uKnots = UniformKnots(nu), vKnots = UniformKnots(nv);
  const RKMPolyMathCubicBSplineSurface surface(static_cast<long>(nu), static_cast<long>(nv), data.data(),
                                               uKnots.data(), vKnots.data(), 1);
  // A surface with no points in u is how this code recognises that the surface could not be built
  // from the grid.
  if (surface.GetNbU() == 0)
    return Fail(name + ": no surface passes through these points");
  // Samples on a grid of level steps a span each way, with their normals.
  const size_t su = (nu - 3) * static_cast<size_t>(level) + 1, sv = (nv - 3) * static_cast<size_t>(level) + 1;
  std::vector<Vec> vertices, normals;
  for (size_t j = 0; j < sv; ++j)
    for (size_t i = 0; i < su; ++i)
    {
      RKMMathPoint p;
      RKMMathVector nrm;
      surface.Evaluate(static_cast<double>(i) / level, static_cast<double>(j) / level, p, nrm);
      vertices.push_back({p.x, p.y, p.z});
      normals.push_back({nrm.x, nrm.y, nrm.z});
    }
  // Two triangles per cell of a row-major grid. For cu = 3, cell (0, 0) has a = 0, b = 1, c = 3, d
  // = 4 and gives (0, 1, 4) and (0, 4, 3).
  auto grid = [](size_t cu, size_t cv)
  {
    std::vector<std::array<int, 3>> triangles;
    for (size_t j = 0; j + 1 < cv; ++j)
      for (size_t i = 0; i + 1 < cu; ++i)
      {
        const int a = static_cast<int>(j * cu + i), b = a + 1, c = a + static_cast<int>(cu), d = c + 1;
        triangles.push_back({a, b, d});
        triangles.push_back({a, d, c});
      }
    return triangles;
  };
  const std::vector<std::array<int, 3>> triangles = grid(su, sv), dataTriangles = grid(nu, nv);
  std::vector<Vec> dataVertices;
  for (size_t k = 0; k < nu * nv; ++k)
    dataVertices.push_back({data[3 * k], data[3 * k + 1], data[3 * k + 2]});
  std::printf("surface: %s, %zu x %zu points, %zu x %zu patches, %zu samples\n", name.c_str(), nu, nv, nu - 3, nv - 3,
              vertices.size());
  std::string base;
  if (!OutputBase(prefix, "bspline_surface", base, error))
    return Fail(error);
  std::vector<Foot> feet;
  std::vector<Vec> dots;
  if (project.enabled)
  {
    // Starts from 4 samples a span each way; the projector has no domain on a quad surface, and a foot
    // may lie on the extrapolated surface beyond the edge.
    const size_t cu = 4 * (nu - 3) + 1, cv = 4 * (nv - 3) + 1;
    std::vector<Vec> coarse, points;
    for (size_t j = 0; j < cv; ++j)
      for (size_t i = 0; i < cu; ++i)
      {
        RKMMathPoint p;
        surface.Evaluate(i / 4.0, j / 4.0, p);
        coarse.push_back(ToVec(p));
      }
    auto onObject = [&](std::mt19937_64 &g)
    {
      RKMMathPoint p;
      surface.Evaluate(std::uniform_real_distribution<double>(0, static_cast<double>(nu - 3))(g),
                       std::uniform_real_distribution<double>(0, static_cast<double>(nv - 3))(g), p);
      return ToVec(p);
    };
    if (!ProjectionPoints(project, onObject, Diagonal(coarse), points, error))
      return Fail(error);
    const auto start = std::chrono::steady_clock::now();
    const RKMPolyMathQuadSurfaceProjectOper oper(surface);
    for (const Vec &q : points)
    {
      const size_t k = NearestSample(coarse, q);
      // The coarse grid is row-major at quarter steps, so column k % cu and row k / cu divided by
      // 4 give the start (u, v).
      double u = static_cast<double>(k % cu) / 4.0, v = static_cast<double>(k / cu) / 4.0;
      RKMMathPoint p;
      const bool ok = oper.Project(ToPoint(q), p, u, v) == S_OK;
      feet.push_back({q, ToVec(p), ok});
      dots.push_back(ToVec(p));
    }
    PrintProjection(feet, SecondsSince(start), "the surface");
    if (!WriteProjection(base, feet, name, error))
      return Fail(error);
  }
  std::vector<Panel> panels(2);
  panels[0] = {&dataVertices, &dataTriangles, ShadingNormals(dataVertices, dataTriangles, nullptr),
               "grid: " + std::to_string(nu) + " x " + std::to_string(nv) + " points"};
  panels[1] = {&vertices, &triangles, ShadingNormals(vertices, triangles, &normals),
               "B-spline surface through them, " + std::to_string(level) + " samples a span"};
  const double *control = surface.GetControlPoints();
  const bool written =
      WriteFile(base + ".obj", error,
                [&](FILE *f)
                {
                  std::fprintf(f, "# bicubic B-spline surface through %s: positions and normals\no surface\n",
                               name.c_str());
                  for (const Vec &v : vertices)
                    PutVertex(f, "v", v.data());
                  for (const Vec &v : normals)
                    PutVertex(f, "vn", v.data());
                  for (const auto &t : triangles)
                    std::fprintf(f, "f %d//%d %d//%d %d//%d\n", t[0] + 1, t[0] + 1, t[1] + 1, t[1] + 1, t[2] + 1,
                                 t[2] + 1);
                  std::fprintf(f, "o control_net\n");
                  for (size_t k = 0; k < nu * nv; ++k)
                    PutVertex(f, "v", control + 3 * k);
                  // OBJ counts positions only, not the vn lines, so the control net's vertices are
                  // numbered from just after the samples.
                  const size_t first = vertices.size() + 1;
                  for (size_t j = 0; j < nv; ++j)
                    for (size_t i = 0; i < nu; ++i)
                    {
                      if (i + 1 < nu)
                        std::fprintf(f, "l %zu %zu\n", first + j * nu + i, first + j * nu + i + 1);
                      if (j + 1 < nv)
                        std::fprintf(f, "l %zu %zu\n", first + j * nu + i, first + (j + 1) * nu + i);
                    }
                }) &&
      WriteSvg(base + ".svg", panels, axis, error, project.enabled ? &dots : nullptr);
  if (!written)
    return Fail(error);
  std::printf("wrote %s.obj and %s.svg (seen along %c)\n", base.c_str(), base.c_str(), 'x' + axis);
  return 0;
}

int Run(int argc, char **argv)
{
  const auto start = std::chrono::steady_clock::now();
  // level 0 means not given. Each mode then takes its own default: 16 for the curve, 8 for the
  // grid and 4 for the mesh.
  int level = 0, axis = 2;
  std::string prefix, input;
  ProjectOptions project;
  enum
  {
    Mesh,
    Curve,
    Grid
  } mode = Mesh;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h")
    {
      Usage(stdout);
      return 0;
    }
    if (arg == "--level" && i + 1 < argc)
    {
      double n = 0;
      // The value is parsed as a number and then required to be whole and in range, so "4.5" and
      // "0" are both rejected.
      if (!rkmclash::ParseFiniteNumber(argv[++i], n) || n < 1 || n > kMaxLevel || n != std::floor(n))
        return Fail("--level takes a whole number from 1 to " + std::to_string(kMaxLevel));
      level = static_cast<int>(n);
    }
    else if (arg == "--axis" && i + 1 < argc)
    {
      const std::string s = argv[++i];
      if (s != "x" && s != "y" && s != "z")
        return Fail("--axis takes x, y or z");
      // x, y and z map to axis 0, 1 and 2.
      axis = s[0] - 'x';
    }
    else if (arg == "--out" && i + 1 < argc)
      prefix = argv[++i];
    else if (arg == "--curve")
      mode = Curve;
    else if (arg == "--project")
      project.enabled = true;
    else if (arg == "--points" && i + 1 < argc)
    {
      project.enabled = true;
      project.file = argv[++i];
    }
    else if (arg == "--grid")
      mode = Grid;
    else if ((!arg.empty() && arg[0] == '-') || !input.empty())
    {
      // Fail's result is dropped so that the usage text can follow the message, and the exit
      // status is still 1.
      Fail(arg[0] == '-' ? "unknown option or missing value '" + arg + "'" : "give one input file at most");
      Usage(stderr);
      return 1;
    }
    else
      input = arg;
  }

  if (mode == Curve)
    return RunCurve(input, prefix, axis, level > 0 ? level : 16, project);
  if (mode == Grid)
    return RunGrid(input, prefix, axis, level > 0 ? level : 8, project);
  if (level == 0)
    level = 4;

  std::string error;
  rkmclash::Mesh mesh;
  auto phase = std::chrono::steady_clock::now();
  // With no input file the built-in bunny is read from memory. Either reader leaves its message in
  // error on failure.
  if (input.empty() ? !rkmclash::ReadMeshFromMemory(kEmbeddedBunnyObj, "obj", "bunny (built in)", mesh, error)
                    : !rkmclash::ReadMesh(input, mesh, error))
    return Fail(error);
  const double readSeconds = SecondsSince(phase);

  phase = std::chrono::steady_clock::now();
  std::vector<Vec> normals;
  if (!VertexNormals(mesh, normals, error))
    return Fail(error);
  const double normalSeconds = SecondsSince(phase);

  phase = std::chrono::steady_clock::now();
  NormalMesh smooth;
  if (!SmoothPN(mesh, normals, level, smooth, error))
    return Fail(error);
  const double smoothSeconds = SecondsSince(phase);

  // The check runs before anything is written, so a non-finite value leaves no partial output.
  const long bad = FirstNonFinite(smooth);
  if (bad >= 0)
    return Fail("output vertex " + std::to_string(bad) +
                " has a position or normal that is not a finite number (coordinates too large?); nothing written");

  std::printf("input: %s, %zu vertices, %zu triangles\n", mesh.name.c_str(), mesh.vertices.size(),
              mesh.triangles.size());
  std::printf("output: level %d, %zu vertices, %zu triangles\n", level, smooth.vertices.size(),
              smooth.triangles.size());

  std::string base;
  if (!OutputBase(prefix, "pn", base, error))
    return Fail(error);
  std::vector<Foot> feet;
  std::vector<Vec> dots;
  if (project.enabled)
  {
    // Projection works on the input mesh and its vertex normals, building its own PN triangles,
    // not on the sampled output.
    if (!ProjectOntoMesh(mesh, normals, project, feet, error) || !WriteProjection(base, feet, mesh.name, error))
      return Fail(error);
    for (const Foot &foot : feet)
      dots.push_back(foot.p);
  }

  phase = std::chrono::steady_clock::now();
  const std::string objPath = base + ".obj", svgPath = base + ".svg";
  std::vector<Panel> panels(2);
  panels[0] = {&mesh.vertices, &mesh.triangles, ShadingNormals(mesh.vertices, mesh.triangles, nullptr),
               "input: " + std::to_string(mesh.triangles.size()) + " flat triangles"};
  panels[1] = {&smooth.vertices, &smooth.triangles, ShadingNormals(smooth.vertices, smooth.triangles, &smooth.normals),
               "PN triangles, level " + std::to_string(level) + ": " + std::to_string(smooth.triangles.size()) +
                   " triangles"};
  // The SVG is written only after the OBJ succeeded, and error names whichever file failed.
  if (!WriteObj(objPath, smooth, mesh.name, level, error) || !WriteSvg(svgPath, panels, axis, error, project.enabled ? &dots : nullptr))
    return Fail(error);
  const double writeSeconds = SecondsSince(phase);

  std::printf("time: read %.3f s, normals %.3f s, PN build + sample %.3f s, write %.3f s, total %.3f s\n", readSeconds,
              normalSeconds, smoothSeconds, writeSeconds, SecondsSince(start));
  std::printf("wrote %s and %s (seen along %c)\n", objPath.c_str(), svgPath.c_str(), 'x' + axis);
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
    // The empty message makes Fail print "out of memory" and return 1.
    return Fail(std::string());
  }
}
