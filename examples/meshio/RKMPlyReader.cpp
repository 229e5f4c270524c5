// The PLY reader: its header's types, properties and elements, and the sources of its text and binary
// bodies. PLY is a header of text lines naming elements and their typed properties, then the elements in
// that order, as text (one element a line) or as packed binary of either byte order. The mesh takes x, y
// and z from 'vertex' and the index list from 'face'; every other element and property is read past.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "RKMMeshReaderParts.h"

namespace rkmclash::reading
{
namespace
{
// The enumerators stand in the same order as the rows of kPlyTypes, which Info indexes by the
// enumerator's value, and every integer type comes before Float32, which IsIntegerType relies on.
enum class PlyType
{
  Int8,
  UInt8,
  Int16,
  UInt16,
  Int32,
  UInt32,
  Float32,
  Float64
};

// One row of the type table: the PLY name and its sized alias, both accepted in a header, and the
// number of bytes a binary body packs one value in.
struct PlyTypeInfo
{
  const char *name;
  const char *alias;
  std::size_t size;
  // The range of an integer type; the two float types are not range-checked.
  double lowest, highest;
};

// Rows stand in PlyType order, so a row's index cast back to PlyType is how PlyTypeFromName
// returns its match.
constexpr PlyTypeInfo kPlyTypes[] = {{"char", "int8", 1, -128.0, 127.0},
                                     {"uchar", "uint8", 1, 0.0, 255.0},
                                     {"short", "int16", 2, -32768.0, 32767.0},
                                     {"ushort", "uint16", 2, 0.0, 65535.0},
                                     {"int", "int32", 4, -2147483648.0, 2147483647.0},
                                     {"uint", "uint32", 4, 0.0, 4294967295.0},
                                     {"float", "float32", 4, 0.0, 0.0},
                                     {"double", "float64", 8, 0.0, 0.0}};

const PlyTypeInfo &Info(PlyType type) { return kPlyTypes[static_cast<int>(type)]; }
bool IsIntegerType(PlyType type) { return type < PlyType::Float32; }

// A linear search over the eight rows that matches either spelling; `type` is written only when a
// row matches.
bool PlyTypeFromName(std::string_view name, PlyType &type)
{
  for (std::size_t i = 0; i < std::size(kPlyTypes); ++i)
    if (name == kPlyTypes[i].name || name == kPlyTypes[i].alias)
    {
      type = static_cast<PlyType>(i);
      return true;
    }
  return false;
}

// What the mesh takes from a property: a vertex coordinate (0, 1, 2 for x, y, z) or a face's indices.
constexpr int kPlySkip = -1;
// Indices take 3 so that roles 0..2 stay the axes: a role in [0, 3) marks a coordinate in
// ReadPlyElements, and kPlySkip marks a property that is read and then discarded.
constexpr int kPlyIndices = 3;

// One declared property. `line` is kept so that role errors, which are found only at end_header,
// can still point at the declaring line; countType matters only when `list` is set.
struct PlyProperty
{
  std::string name;
  std::size_t line = 0;
  bool list = false;
  PlyType countType = PlyType::UInt8;
  // The type of the value, or of a list's items.
  PlyType type = PlyType::Float32;
  int role = kPlySkip;
};

// `count` is parsed as an unsigned 64-bit value and is checked against the file's size in
// ParsePlyHeader; minimumBytes grows as each property is added.
struct PlyElement
{
  std::string name;
  std::size_t line = 0;
  unsigned long long count = 0;
  std::vector<PlyProperty> properties;
  // The fewest bytes an instance takes in binary: its scalars and its lists' counts.
  std::size_t minimumBytes = 0;
};

enum class PlyEncoding
{
  Ascii,
  LittleEndian,
  BigEndian
};

// vertexElement and faceElement are indices into `elements` and mean something only after
// AssignPlyRoles has confirmed that both elements exist.
struct PlyHeader
{
  PlyEncoding encoding = PlyEncoding::Ascii;
  std::vector<PlyElement> elements;
  std::size_t vertexElement = 0, faceElement = 0;
};

// A scalar line has 3 tokens ("property float x") and a list line has 5 ("property list uchar int
// vertex_indices"), so tokens[expected - 2] is the value or item type and tokens[expected - 1] is
// the name in both shapes.
void ParsePlyProperty(const Context &ctx, std::size_t line, const std::vector<std::string_view> &tokens,
                      PlyElement &element)
{
  PlyProperty property;
  property.line = line;
  property.list = tokens.size() > 1 && tokens[1] == "list";
  const std::size_t expected = property.list ? 5 : 3;
  if (tokens.size() != expected)
    ctx.FailAt(line, property.list ? "expected 'property list COUNT_TYPE ITEM_TYPE NAME'"
                                   : "expected 'property TYPE NAME'");
  const auto typeOf = [&](std::string_view name, PlyType &type)
  {
    if (!PlyTypeFromName(name, type))
      ctx.FailAt(line, "unknown property type " + Quote(name));
  };
  if (property.list)
  {
    typeOf(tokens[2], property.countType);
    if (!IsIntegerType(property.countType))
      ctx.FailAt(line, "a list count needs an integer type, not " + Quote(tokens[2]));
  }
  typeOf(tokens[expected - 2], property.type);
  property.name = tokens[expected - 1];
  for (const PlyProperty &other : element.properties)
    if (other.name == property.name)
      ctx.FailAt(line, "element " + Quote(element.name) + " has a second property " + Quote(property.name));
  // A binary list takes at least its count, since it may hold no items: "property list uchar int
  // vertex_indices" adds 1, and "property float x" adds 4.
  element.minimumBytes += Info(property.list ? property.countType : property.type).size;
  element.properties.push_back(std::move(property));
}

// Gives each property of the vertex and face elements its role, and checks that the mesh finds what it
// needs. `line` is that of end_header, where anything missing is noticed.
void AssignPlyRoles(const Context &ctx, std::size_t line, PlyHeader &header)
{
  bool haveVertex = false, haveFace = false;
  for (std::size_t i = 0; i < header.elements.size(); ++i)
  {
    PlyElement &element = header.elements[i];
    const bool vertex = element.name == "vertex", face = element.name == "face";
    if (vertex)
      header.vertexElement = i;
    if (face)
      header.faceElement = i;
    haveVertex |= vertex;
    haveFace |= face;
    for (PlyProperty &p : element.properties)
      if (vertex && (p.name == "x" || p.name == "y" || p.name == "z"))
      {
        if (p.list)
          ctx.FailAt(p.line, "vertex coordinate " + Quote(p.name) + " is a list");
        // Maps x, y and z to 0, 1 and 2 by their distance from 'x'.
        p.role = p.name[0] - 'x';
      }
      else if (face && (p.name == "vertex_indices" || p.name == "vertex_index"))
      {
        if (!p.list || !IsIntegerType(p.type))
          ctx.FailAt(p.line, "face property " + Quote(p.name) + " must be a list of integers");
        // A role is set only after this scan, so finding kPlyIndices here means the other spelling
        // has already taken it.
        for (const PlyProperty &other : element.properties)
          if (other.role == kPlyIndices)
            ctx.FailAt(p.line, "face has both 'vertex_indices' and 'vertex_index'");
        p.role = kPlyIndices;
      }
  }
  if (!haveVertex)
    ctx.FailAt(line, "no 'vertex' element in the header");
  if (!haveFace)
    ctx.FailAt(line, "no triangles: no 'face' element in the header");
  const PlyElement &vertex = header.elements[header.vertexElement];
  for (int axis = 0; axis < 3; ++axis)
    if (std::none_of(vertex.properties.begin(), vertex.properties.end(),
                     [&](const PlyProperty &p) { return p.role == axis; }))
      ctx.FailAt(vertex.line, std::string("element 'vertex' has no property '") + static_cast<char>('x' + axis) + "'");
  // Checked here, before ReadPlyElements reserves that many vertices and casts indices to int.
  if (vertex.count > kMaxVertices)
    ctx.FailAt(vertex.line, "too many vertices (at most " + Str(kMaxVertices) + ")");
  const PlyElement &face = header.elements[header.faceElement];
  if (std::none_of(face.properties.begin(), face.properties.end(),
                   [](const PlyProperty &p) { return p.role == kPlyIndices; }))
    ctx.FailAt(face.line, "element 'face' has no 'vertex_indices' list");
  // A face element with 0 instances would give an empty mesh, so it is refused as soon as the
  // header is complete.
  if (face.count == 0)
    ctx.FailAt(face.line, "no triangles: the file declares 0 faces");
}

// Reads the header lines through the shared LineReader, so on return its Offset is the first byte
// of the body; `size` is the length of the whole data and bounds the declared counts. 'format'
// must be the first keyword after 'ply', comment and obj_info lines are skipped anywhere, and
// end_header ends the header only once the format is known.
PlyHeader ParsePlyHeader(const Context &ctx, LineReader &reader, std::size_t size)
{
  std::vector<std::string_view> tokens;
  if (!reader.Next(tokens))
    ctx.Fail("file is empty (no PLY header)");
  if (tokens.size() != 1 || tokens[0] != "ply")
    ctx.FailAt(reader.Line(), "not a PLY file: the first line must be 'ply'");
  PlyHeader header;
  bool haveFormat = false;
  for (;;)
  {
    if (!reader.Next(tokens))
      reader.FailAtEnd("file ends before 'end_header'");
    const std::size_t line = reader.Line();
    if (tokens.empty() || tokens[0] == "comment" || tokens[0] == "obj_info")
      continue;
    const std::string_view keyword = tokens[0];
    if (keyword == "end_header" && tokens.size() == 1 && haveFormat)
      break;
    if (keyword == "format" && !haveFormat)
    {
      if (tokens.size() != 3)
        ctx.FailAt(line, "expected 'format ascii|binary_little_endian|binary_big_endian 1.0'");
      if (tokens[1] == "ascii")
        header.encoding = PlyEncoding::Ascii;
      else if (tokens[1] == "binary_little_endian")
        header.encoding = PlyEncoding::LittleEndian;
      else if (tokens[1] == "binary_big_endian")
        header.encoding = PlyEncoding::BigEndian;
      else
        ctx.FailAt(line, "unknown PLY format " + Quote(tokens[1]));
      if (tokens[2] != "1.0")
        ctx.FailAt(line, "unsupported PLY version " + Quote(tokens[2]) + " (expected 1.0)");
      haveFormat = true;
    }
    else if (!haveFormat)
      ctx.FailAt(line, "expected the 'format' line, found " + Quote(keyword));
    else if (keyword == "element" && tokens.size() == 3)
    {
      PlyElement element;
      element.name = tokens[1];
      element.line = line;
      // Parsed as unsigned, so a '-' sign is malformed while a leading '+' is accepted.
      const NumberStatus status = ParseNumber(tokens[2], element.count);
      if (status == NumberStatus::OutOfRange)
        ctx.FailAt(line, "element count " + Quote(tokens[2]) + " is too large");
      if (status != NumberStatus::Ok)
        ctx.FailAt(line, "malformed element count " + Quote(tokens[2]) + " (expected a non-negative integer)");
      for (const PlyElement &other : header.elements)
        if (other.name == element.name)
          ctx.FailAt(line, "a second element " + Quote(element.name));
      header.elements.push_back(std::move(element));
    }
    else if (keyword == "property" && !header.elements.empty())
      ParsePlyProperty(ctx, line, tokens, header.elements.back());
    else
      ctx.FailAt(line, "unexpected header line " + Quote(keyword) +
                           (keyword == "property" ? " before any element"
                            : keyword == "element" ? " (expected 'element NAME COUNT')"
                                                   : ""));
  }
  AssignPlyRoles(ctx, reader.Line(), header);

  // The counts are never trusted: an element takes at least its minimum bytes in binary, and a line of
  // two bytes in text ("0\n"; the last line may lack its end), so larger counts are refused before
  // anything is allocated. Elements without properties take nothing and are skipped.
  const std::size_t remaining = size - reader.Offset();
  const bool binary = header.encoding != PlyEncoding::Ascii;
  // Text gets one extra byte because its last line may lack a line end: a 5-byte body "0\n0\n0"
  // holds three one-value lines, and 3 × 2 = 6 ≤ 5 + 1.
  const unsigned long long room = binary ? remaining : remaining + 1;
  unsigned long long needed = 0;
  for (const PlyElement &e : header.elements)
  {
    const unsigned long long each = e.properties.empty() ? 0 : binary ? e.minimumBytes : 2;
    // Dividing first keeps e.count * each from overflowing; after that test, both the product and
    // `needed` are at most `room`, so their sum cannot overflow either. Counts are summed over all
    // elements, so several modest ones that together exceed the file are refused too.
    if (each != 0 && (e.count > room / each || (needed += e.count * each) > room))
      ctx.FailAt(e.line, "element " + Quote(e.name) + " declares " + std::to_string(e.count) +
                             " items, more than the remaining " + Str(remaining) + " bytes of the file can hold");
  }
  return header;
}

// The text body: each element instance on a line of its own, its values in the header's order.
class PlyAsciiSource
{
public:
  // Continues with the reader the header was read through, so line numbers and progress carry on
  // into the body.
  PlyAsciiSource(const Context &ctx, LineReader &reader) : m_ctx(ctx), m_reader(reader) {}

  // Skips lines with no tokens, i.e. blank or comment-only ones. At the end of the data it fails,
  // naming how many instances were read; `index` is 0-based, so it equals that number.
  void Begin(const PlyElement &element, unsigned long long index)
  {
    do
      if (!m_reader.Next(m_tokens))
        m_reader.FailAtEnd("file ends after " + std::to_string(index) + " of " + std::to_string(element.count) +
                           " " + Quote(element.name) + " elements");
    while (m_tokens.empty());
    m_next = 0;
  }

  // Integers are parsed as long long and checked against the declared type's range, so 256 fails
  // for a uchar. Coordinates must be finite. Any other real is checked only for its form, so a
  // value too large there is accepted.
  double Scalar(PlyType type, bool coordinate)
  {
    if (m_next == m_tokens.size())
      Fail("too few values for the properties the header declares");
    const std::string_view token = m_tokens[m_next++];
    if (IsIntegerType(type))
    {
      long long value = 0;
      const NumberStatus status = ParseNumber(token, value);
      if (status == NumberStatus::Malformed)
        Fail("malformed integer " + Quote(token));
      if (status == NumberStatus::OutOfRange || value < Info(type).lowest || value > Info(type).highest)
        Fail("value " + Quote(token) + " is out of the range of type '" + Info(type).name + "'");
      return static_cast<double>(value);
    }
    if (coordinate)
      return ParseCoordinate(m_ctx, m_reader.Line(), token);
    // A value the mesh does not keep is checked for its form only.
    double value = 0.0;
    if (ParseReal(token, value) == NumberStatus::Malformed)
      Fail("malformed number " + Quote(token));
    return value;
  }

  // The count is bounded by the tokens still left on the line, so an absurd count fails here
  // before any item is read.
  unsigned long long ListCount(const PlyProperty &property)
  {
    const double count = Scalar(property.countType, false);
    if (count < 0.0)
      Fail("negative list length " + Str(static_cast<long long>(count)));
    const std::size_t left = m_tokens.size() - m_next;
    if (count > static_cast<double>(left))
      Fail("list " + Quote(property.name) + " declares " + Str(static_cast<long long>(count)) +
           " values but the line has " + Str(left) + " more");
    return static_cast<unsigned long long>(count);
  }

  // Leftover tokens mean the line holds more values than the header's properties take, which the
  // text form treats as an error.
  void End()
  {
    if (m_next != m_tokens.size())
      Fail("the line has " + Str(m_tokens.size()) + " values, but the header's properties take " + Str(m_next));
  }

  [[noreturn]] void Fail(const std::string &message) const { m_ctx.FailAt(m_reader.Line(), message); }

private:
  const Context &m_ctx;
  LineReader &m_reader;
  std::vector<std::string_view> m_tokens;
  std::size_t m_next = 0;
};

// The binary body: the values packed in the header's order, in the file's byte order.
class PlyBinarySource
{
public:
  // `offset` is where the header's last line ended; from there the body is read by byte position,
  // with no splitting into lines.
  PlyBinarySource(const Context &ctx, std::string_view data, std::size_t offset, bool bigEndian, Progress &progress)
      : m_ctx(ctx), m_data(data), m_pos(offset), m_bigEndian(bigEndian), m_progress(progress)
  {
  }

  // Records the element and the instance's start offset for messages, and reports progress once
  // per instance.
  void Begin(const PlyElement &element, unsigned long long index)
  {
    m_element = &element;
    m_index = index;
    m_start = m_pos;
    m_progress.Update(m_pos, m_data.size());
  }

  // Gathers the value's bytes into `bits`, most significant first: for the little-endian bytes 01
  // 02 read as a uint16, k = 0 takes 02 and k = 1 takes 01, giving 0x0201 = 513. Signed types
  // reinterpret the low bytes, so a char byte FF gives -1, and floats copy the bit pattern. Only
  // coordinates are checked for being finite.
  double Scalar(PlyType type, bool coordinate)
  {
    const std::size_t size = Info(type).size;
    // Written as a subtraction, which cannot wrap because m_pos never passes the end of the data.
    if (size > m_data.size() - m_pos)
      Fail("the file ends inside it (truncated file?)");
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_data.data()) + m_pos;
    m_pos += size;
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < size; ++k)
      bits = bits << 8 | bytes[m_bigEndian ? k : size - 1 - k];
    double value = 0.0;
    switch (type)
    {
    case PlyType::Int8:
      return static_cast<std::int8_t>(bits);
    case PlyType::Int16:
      return static_cast<std::int16_t>(bits);
    case PlyType::Int32:
      return static_cast<std::int32_t>(bits);
    case PlyType::UInt8:
    case PlyType::UInt16:
    case PlyType::UInt32:
      return static_cast<double>(bits);
    case PlyType::Float32:
    {
      const auto narrow = static_cast<std::uint32_t>(bits);
      float f;
      std::memcpy(&f, &narrow, sizeof f);
      value = f;
      break;
    }
    case PlyType::Float64:
      std::memcpy(&value, &bits, sizeof value);
      break;
    }
    if (coordinate && !std::isfinite(value))
      Fail("a coordinate is not a finite number");
    return value;
  }

  unsigned long long ListCount(const PlyProperty &property)
  {
    const double count = Scalar(property.countType, false);
    if (count < 0.0)
      Fail("negative list length " + Str(static_cast<long long>(count)));
    // Each item takes at least its item type's size, so a count larger than the remaining bytes
    // divided by that size cannot fit: 10 int items with 30 bytes left fail, since 30 / 4 = 7.
    if (count > static_cast<double>((m_data.size() - m_pos) / Info(property.type).size))
      Fail("its list of " + Str(static_cast<long long>(count)) +
           " values runs past the end of the file (truncated file?)");
    return static_cast<unsigned long long>(count);
  }

  // A binary instance has no line to overrun, so there is nothing to check at its end.
  void End() {}

  // Names the element, its 1-based instance number and the byte offset where that instance began.
  [[noreturn]] void Fail(const std::string &message) const
  {
    m_ctx.Fail(m_element->name + " " + std::to_string(m_index + 1) + " (byte offset " + Str(m_start) + "): " + message);
  }

private:
  const Context &m_ctx;
  std::string_view m_data;
  std::size_t m_pos;
  bool m_bigEndian;
  Progress &m_progress;
  const PlyElement *m_element = nullptr;
  unsigned long long m_index = 0;
  std::size_t m_start = 0;
};

// Walks every element in header order, since the body stores them in that order. Each instance is
// Begin, then its properties in order, then End. Every value is read, but only vertex coordinates
// and face indices are kept. Indices are checked against the declared vertex count, so faces may
// come before or after the vertices.
template <class Source> void ReadPlyElements(const PlyHeader &header, Source &source, Mesh &mesh)
{
  const auto vertexCount = static_cast<long long>(header.elements[header.vertexElement].count);
  // ParsePlyHeader has already capped this count at kMaxVertices and by the file's size, before
  // this allocation.
  mesh.vertices.reserve(static_cast<std::size_t>(vertexCount));
  std::vector<int> polygon;
  for (std::size_t e = 0; e < header.elements.size(); ++e)
  {
    const PlyElement &element = header.elements[e];
    // Matches the size check, which counts no bytes for such elements; they have no values in
    // either body.
    if (element.properties.empty())
      continue;
    for (unsigned long long index = 0; index < element.count; ++index)
    {
      source.Begin(element, index);
      std::array<double, 3> point = {0.0, 0.0, 0.0};
      polygon.clear();
      for (const PlyProperty &p : element.properties)
      {
        const bool coordinate = p.role >= 0 && p.role < 3;
        if (!p.list)
        {
          const double value = source.Scalar(p.type, coordinate);
          if (coordinate)
            point[static_cast<std::size_t>(p.role)] = value;
          continue;
        }
        const unsigned long long count = source.ListCount(p);
        for (unsigned long long k = 0; k < count; ++k)
        {
          const double value = source.Scalar(p.type, false);
          if (p.role != kPlyIndices)
            continue;
          // The negated test fails any value outside [0, vertexCount): with 8 vertices, index 8
          // reports "out of range (0..7)".
          if (!(value >= 0.0 && value < static_cast<double>(vertexCount)))
            source.Fail("face index " + Str(static_cast<long long>(value)) + " out of range " +
                        Range(0, vertexCount - 1));
          polygon.push_back(static_cast<int>(value));
        }
        // Checked after the items are read, so the message gives the declared count.
        if (p.role == kPlyIndices && count < 3)
          source.Fail("face with fewer than 3 vertices (" + std::to_string(count) + ")");
      }
      source.End();
      // A polygon of n indices becomes n - 2 triangles; a quad 0 1 2 3 gives (0,1,2) and (0,2,3).
      if (e == header.vertexElement)
        mesh.vertices.push_back(point);
      else if (e == header.faceElement)
        AddFan(polygon, mesh.triangles);
    }
  }
}
} // namespace

// Reads the header, then reads the body with the source its encoding needs; vertices and triangles
// are appended to `mesh`.
void ParsePly(const Context &ctx, std::string_view data, Progress &progress, Mesh &mesh)
{
  LineReader reader(ctx, data, progress);
  const PlyHeader header = ParsePlyHeader(ctx, reader, data.size());
  if (header.encoding == PlyEncoding::Ascii)
  {
    PlyAsciiSource source(ctx, reader);
    return ReadPlyElements(header, source, mesh);
  }
  // The binary source reports progress itself, because the LineReader reads no further than the
  // header.
  PlyBinarySource source(ctx, data, reader.Offset(), header.encoding == PlyEncoding::BigEndian, progress);
  ReadPlyElements(header, source, mesh);
}
} // namespace rkmclash::reading
