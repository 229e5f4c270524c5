// Fuzz target of the compact field reader and writer, and of the subdivision decoders built on them.
// The first byte picks the mode:
// - 2 modulo 4: the next bytes script a subdivision (N, then splits); its compact form must decode
//   to the same values in all three decoders, every prefix of it and the rest of the input, taken as
//   a string, must decode with S_OK or E_FAIL alike in all three (a failure leaving a fresh list and
//   appending nothing), and a string decoded must encode back to the bits it was read from;
// - other even: the next bytes script up to 32 reads (kind and side arguments), the rest is the buffer,
//   copied to an allocation of exactly its size so that any read past its end is caught; once a read
//   fails, every later read must fail too;
// - odd: the bytes script writes; the stream must equal the format's bits laid down one at a time by
//   an independent encoder, and is read back by the mirrored calls (values bit-identical, quantised
//   ones within a step); then every prefix of the stream is read: reads agree with the full read up
//   to the first failure and all fail after it.
// Any broken expectation aborts, which both drivers (libFuzzer and the test replay) report.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "RKMPolyCompactFieldReader.h"
#include "RKMPolyCompactFieldWriter.h"
#include "RKMPolyGenericSubdivision.h"

namespace
{
/// Bytes of the script, zero once they run out.
struct Script
{
  const uint8_t *data;
  size_t size, at = 0;

  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word()
  {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
      w = (w << 8) | Byte();
    return w;
  }
  float Float()
  {
    const uint32_t w = Word();
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  }
};

void Require(bool ok)
{
  if (!ok)
    std::abort();
}

uint32_t Bits(float f)
{
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

bool SameBits(float a, float b) { return Bits(a) == Bits(b); }

unsigned int Width(uint32_t n)
{
  unsigned int w = 1;
  while (w < 32 && (uint64_t{1} << w) <= n)
    ++w;
  return w;
}

/// One field: its kind (0–7), side arguments and the values written or read.
struct Field
{
  int kind = 0;
  unsigned int n = 0, index = 0, bit = 0, uint = 0, range = 0;
  float ref = 0.0f, step = 0.0f, value = 0.0f;
  float values[8] = {};
  unsigned int indices[8] = {};
};

/// Reads the field with the reader; the outputs go into out. Returns the read's result. A failed
/// read must leave a scalar output 0 and an array output untouched.
HRESULT ReadField(RKMPolyCompactFieldReader &reader, const Field &f, Field &out)
{
  Field before;
  before.bit = before.uint = before.index = 7;
  before.value = 7.0f;
  std::memset(before.values, 0x5A, sizeof before.values);
  std::memset(before.indices, 0x5A, sizeof before.indices);
  out = before;
  out.kind = f.kind;
  out.n = f.n;
  unsigned char b = 7;
  HRESULT hr = E_FAIL;
  switch (f.kind)
  {
  case 0:
    hr = reader.ReadBit(b);
    out.bit = b;
    break;
  case 1:
    hr = reader.ReadUInt(out.uint);
    break;
  case 2:
    hr = reader.ReadFloat(out.value);
    break;
  case 3:
    hr = reader.ReadFloats(out.values, f.n);
    break;
  case 4:
    hr = reader.ReadIndex(f.n, out.index);
    break;
  case 5:
    hr = reader.ReadFloat(f.ref, out.value);
    break;
  case 6:
    hr = reader.ReadFloats(out.values, f.n, f.step);
    break;
  default:
    hr = reader.ReadIndices(f.range, out.indices, f.n);
    break;
  }
  if (FAILED(hr))
  {
    const bool zero = f.kind == 0   ? out.bit == 0
                      : f.kind == 1 ? out.uint == 0
                      : f.kind == 4 ? out.index == 0
                      : f.kind == 2 || f.kind == 5 ? out.value == 0.0f
                                                   : true;
    Require(zero && std::memcmp(out.values, before.values, sizeof before.values) == 0 &&
            std::memcmp(out.indices, before.indices, sizeof before.indices) == 0);
  }
  return hr;
}

Field NextField(Script &s)
{
  Field f;
  const uint8_t op = s.Byte();
  f.kind = op % 8;
  f.n = (op >> 3) % 9;
  if (f.kind == 4)
    f.n = s.Word() >> (s.Byte() % 32);
  if (f.kind == 7)
    f.range = s.Word() >> (s.Byte() % 32);
  if (f.kind == 5)
    f.ref = s.Float();
  if (f.kind == 6)
    f.step = s.Byte() % 4 == 0 ? s.Float() : std::ldexp(1.0f + s.Byte(), -(s.Byte() % 24));
  return f;
}

void ReadMode(Script &s)
{
  const int count = s.Byte() % 33;
  std::vector<Field> fields;
  for (int i = 0; i < count; ++i)
    fields.push_back(NextField(s));
  const size_t size = s.size - s.at;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[size ? size : 1]);
  if (size)
    std::memcpy(buffer.get(), s.data + s.at, size);
  RKMPolyCompactFieldReader reader;
  Require(reader.SetFromCompactBuffer(buffer.get(), static_cast<unsigned int>(size)) == S_OK);
  bool failed = false;
  for (const Field &f : fields)
  {
    Field out;
    const HRESULT hr = ReadField(reader, f, out);
    if (failed)
      Require(FAILED(hr));
    failed = failed || FAILED(hr);
  }
}

/// Writes the field from the script's values; false when the writer refuses it (nothing written).
bool WriteField(RKMPolyCompactFieldWriter &writer, Script &s, Field &f)
{
  switch (f.kind)
  {
  case 0:
    f.bit = s.Byte() & 1;
    return writer.WriteBit(static_cast<unsigned char>(f.bit)) == S_OK;
  case 1:
    f.uint = s.Word();
    return writer.WriteUInt(f.uint) == S_OK;
  case 2:
    f.value = s.Float();
    return writer.WriteFloat(f.value) == S_OK;
  case 3:
    for (unsigned int i = 0; i < f.n; ++i)
      f.values[i] = s.Float();
    return writer.WriteFloats(f.values, f.n) == S_OK;
  case 4:
    f.index = f.n ? s.Word() % f.n : 0;
    return writer.WriteIndex(f.index, f.n) == S_OK;
  case 5:
    f.value = s.Float();
    return writer.WriteFloat(f.value, f.ref) == S_OK;
  case 6:
    for (unsigned int i = 0; i < f.n; ++i)
      f.values[i] = s.Byte() % 8 == 0 ? s.Float() : static_cast<float>(s.Byte()) * 0.37f;
    return writer.WriteFloats(f.values, f.n, f.step) == S_OK;
  default:
    for (unsigned int i = 0; i < f.n; ++i)
      f.indices[i] = f.range ? s.Word() % f.range : s.Byte() % 2;
    return writer.WriteIndices(f.indices, f.n, f.range) == S_OK;
  }
}

/// Appends the field's bits as the format defines them, most significant first, one at a time.
void Encode(const Field &f, std::vector<bool> &bits)
{
  auto put = [&bits](uint64_t x, unsigned int count) {
    while (count-- > 0)
      bits.push_back((x >> count) & 1u);
  };
  switch (f.kind)
  {
  case 0:
    return put(f.bit, 1);
  case 1:
    return put(f.uint, 32);
  case 2:
    return put(Bits(f.value), 32);
  case 3:
    for (unsigned int i = 0; i < f.n; ++i)
      put(Bits(f.values[i]), 32);
    return;
  case 4:
    return put(f.index, Width(f.n));
  case 5:
  {
    // D: the exponent bits of f XOR ref, then the sign bit, then the mantissa bits; p its leading zeros.
    const uint32_t x = Bits(f.value) ^ Bits(f.ref);
    const uint32_t d = ((x >> 23) & 0xFFu) << 24 | (x >> 31) << 23 | (x & 0x7FFFFFu);
    unsigned int p = 0;
    while (p < 32 && !((d >> (31 - p)) & 1u))
      ++p;
    if (p >= 31)
      return put(31u << 1 | (d & 1u), 6);
    put(p, 5);
    return put(d, 31 - p);
  }
  case 6:
  {
    float lo = f.n ? f.values[0] : 0.0f, hi = lo;
    for (unsigned int i = 0; i < f.n; ++i)
      lo = f.values[i] < lo ? f.values[i] : lo, hi = f.values[i] > hi ? f.values[i] : hi;
    put(Bits(lo), 32);
    put(Bits(hi), 32);
    for (unsigned int i = 0; i < f.n; ++i)
      put(static_cast<uint32_t>((f.values[i] - lo) / f.step), Width(static_cast<uint32_t>((hi - lo) / f.step)));
    return;
  }
  default:
    for (unsigned int i = 0; i < f.n; ++i)
      put(f.indices[i], Width(f.range));
  }
}

/// Whether a field read back matches the one written.
bool Matches(const Field &w, const Field &r)
{
  switch (w.kind)
  {
  case 0:
    return w.bit == r.bit;
  case 1:
    return w.uint == r.uint;
  case 2:
  case 5:
    return SameBits(w.value, r.value);
  case 3:
    for (unsigned int i = 0; i < w.n; ++i)
      if (!SameBits(w.values[i], r.values[i]))
        return false;
    return true;
  case 4:
    return w.index == r.index;
  case 7:
    return std::memcmp(w.indices, r.indices, w.n * sizeof w.indices[0]) == 0;
  default:
  {
    // Within one step below the value, give or take the single-precision rounding of the codes and of
    // q·step + min, which is relative to the array's largest magnitude, not to the value.
    double bound = 0.0;
    for (unsigned int i = 0; i < w.n; ++i)
      bound = std::fmax(bound, std::fabs(w.values[i]));
    const double slack = 8.0 * std::ldexp(bound + w.step, -23);
    for (unsigned int i = 0; i < w.n; ++i)
      if (!(r.values[i] <= w.values[i] + slack && r.values[i] >= w.values[i] - w.step - slack))
        return false;
    return true;
  }
  }
}

void WriteMode(Script &s)
{
  RKMPolyCompactFieldWriter writer;
  std::vector<Field> fields;
  std::vector<bool> bits;
  const int count = s.Byte() % 33;
  for (int i = 0; i < count; ++i)
  {
    Field f = NextField(s);
    if (WriteField(writer, s, f))
    {
      fields.push_back(f);
      Encode(f, bits);
    }
  }
  unsigned char *raw = nullptr;
  unsigned int size = 0;
  Require(writer.GetCompactBuffer(raw, size) == S_OK && size == writer.Size() && size == bits.size() / 8 + 1);
  std::unique_ptr<unsigned char[]> stream(raw);
  for (size_t k = 0; k < 8 * size_t{size}; ++k)
    Require(((stream[k / 8] >> (7 - k % 8)) & 1u) == (k < bits.size() && bits[k]));
  std::vector<Field> full;
  RKMPolyCompactFieldReader reader;
  Require(reader.SetFromCompactBuffer(stream.get(), size) == S_OK);
  for (const Field &f : fields)
  {
    Field out;
    Require(ReadField(reader, f, out) == S_OK && Matches(f, out));
    full.push_back(out);
  }
  for (unsigned int cut = 1; cut < size; ++cut)
  {
    std::unique_ptr<unsigned char[]> prefix(new unsigned char[cut]);
    std::memcpy(prefix.get(), stream.get(), cut);
    RKMPolyCompactFieldReader partial;
    Require(partial.SetFromCompactBuffer(prefix.get(), cut) == S_OK);
    bool failed = false;
    for (size_t i = 0; i < fields.size(); ++i)
    {
      Field out;
      const HRESULT hr = ReadField(partial, fields[i], out);
      if (failed)
        Require(FAILED(hr));
      else if (SUCCEEDED(hr))
        Require(Matches(full[i], out));
      failed = failed || FAILED(hr);
    }
  }
}
std::vector<double> Params(const RKMPolyGenericSubdivision &sub)
{
  RKMRawColldouble out;
  Require(sub.GetParams(out) == S_OK);
  return std::vector<double>(out.Data(), out.Data() + out.Size());
}

/// The three decoders on one string, copied to an allocation of exactly its size. When expected is
/// given the string must decode to those values.
void DecodeAll(const uint8_t *data, size_t size, const std::vector<double> *expected)
{
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[size ? size : 1]);
  if (size)
    std::memcpy(bytes.get(), data, size);
  const unsigned int n = static_cast<unsigned int>(size);
  RKMPolyGenericSubdivision sub;
  int added = 0;
  Require(sub.Split(1, added) == S_OK);
  const HRESULT hr = sub.SetFromCompactData(bytes.get(), n);
  Require(hr == S_OK || hr == E_FAIL);
  const std::vector<double> listed = Params(sub);
  RKMRawColldouble direct;
  direct.Append(-1.0);
  Require(RKMPolyGenericSubdivision::ComputeFromCompactData(bytes.get(), n, direct) == hr);
  if (FAILED(hr))
  {
    Require(sub.GetNbIntervals() == 1 && listed == std::vector<double>({0.0, 1.0}) && direct.Size() == 1);
    Require(!expected);
    return;
  }
  Require(listed.front() == 0.0 && listed.back() == 1.0);
  for (size_t i = 1; i < listed.size(); ++i)
    Require(listed[i - 1] < listed[i]);
  Require(std::vector<double>(direct.Data() + 1, direct.Data() + direct.Size()) == listed);
  std::vector<double> array(listed.size() + 1);
  const unsigned int count = static_cast<unsigned int>(listed.size());
  Require(RKMPolyGenericSubdivision::ComputeFromCompactData(bytes.get(), n, array.data(), count) == S_OK);
  Require(std::vector<double>(array.begin(), array.end() - 1) == listed);
  Require(RKMPolyGenericSubdivision::ComputeFromCompactData(bytes.get(), n, array.data(), count + 1) == E_FAIL);
  if (expected)
    Require(listed == *expected);
  // The string read is a prefix of the canonical one: encoding gives its bits back.
  unsigned char *raw = nullptr;
  unsigned int again = 0;
  Require(sub.GetCompactData(raw, again) == S_OK);
  std::unique_ptr<unsigned char[]> encoded(raw);
  Require(again <= n + 1);
  for (unsigned int k = 0; k + 1 < again; ++k)
    Require(encoded[k] == bytes[k]);
}

void SubdivisionMode(Script &s)
{
  RKMPolyGenericSubdivision sub;
  const uint8_t shape = s.Byte();
  Require(sub.SplitUniform(shape % 64 == 0 ? 200 : shape % 6) == S_OK);
  for (int k = s.Byte() % 64; k > 0; --k)
  {
    int node = sub.GetFirstNode();
    for (int step = s.Byte() % sub.GetNbNodes(); step > 0 && sub.GetNextIndex(node); --step)
      node = sub.GetNextIndex(node);
    int added = 0;
    const HRESULT hr = sub.Split(node, added);
    Require(hr == S_OK || (hr == E_FAIL && added == 0));
    if (hr == S_OK)
      Require(sub.GetParam(node) < sub.GetParam(added) && sub.GetParam(added) < sub.GetParam(sub.GetNextIndex(added)));
  }
  unsigned char *raw = nullptr;
  unsigned int size = 0;
  Require(sub.GetCompactData(raw, size) == S_OK && size >= 1);
  std::unique_ptr<unsigned char[]> stream(raw);
  const std::vector<double> values = Params(sub);
  DecodeAll(stream.get(), size, &values);
  for (unsigned int cut = 0; cut < size; ++cut)
    DecodeAll(stream.get(), cut, nullptr);
  DecodeAll(s.data + s.at, s.size - s.at, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  Script s{data, size};
  const uint8_t mode = s.Byte();
  if (mode % 4 == 2)
    SubdivisionMode(s);
  else if (mode % 2 == 0)
    ReadMode(s);
  else
    WriteMode(s);
  return 0;
}
