// Fuzz target of the compact field reader and writer. The first byte picks the mode:
// - even: the next bytes script up to 32 reads (kind and side arguments), the rest is the buffer,
//   copied to an allocation of exactly its size so that any read past its end is caught; once a read
//   fails, every later read must fail too;
// - odd: the bytes script writes, which are read back by the mirrored calls (values bit-identical,
//   quantised ones within a step), then every prefix of the stream is read: reads agree with the full
//   read up to the first failure and all fail after it.
// Any broken expectation aborts, which both drivers (libFuzzer and the test replay) report.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "RKMPolyCompactFieldReader.h"
#include "RKMPolyCompactFieldWriter.h"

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

bool SameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

/// One field: its kind (0–6), side arguments and the values written or read.
struct Field
{
  int kind = 0;
  unsigned int n = 0, index = 0, bit = 0, uint = 0;
  float ref = 0.0f, step = 0.0f, value = 0.0f;
  float values[8] = {};
};

/// Reads the field with the reader; the outputs go into out. Returns the read's result.
HRESULT ReadField(RKMPolyCompactFieldReader &reader, const Field &f, Field &out)
{
  out = f;
  unsigned char b = 0;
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
  default:
    hr = reader.ReadFloats(out.values, f.n, f.step);
    break;
  }
  return hr;
}

Field NextField(Script &s)
{
  Field f;
  const uint8_t op = s.Byte();
  f.kind = op % 7;
  f.n = (op >> 3) % 9;
  if (f.kind == 4)
    f.n = s.Word() >> (s.Byte() % 32);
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
  default:
    for (unsigned int i = 0; i < f.n; ++i)
      f.values[i] = s.Byte() % 8 == 0 ? s.Float() : static_cast<float>(s.Byte()) * 0.37f;
    return writer.WriteFloats(f.values, f.n, f.step) == S_OK;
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
  const int count = s.Byte() % 33;
  for (int i = 0; i < count; ++i)
  {
    Field f = NextField(s);
    if (WriteField(writer, s, f))
      fields.push_back(f);
  }
  unsigned char *raw = nullptr;
  unsigned int size = 0;
  Require(writer.GetCompactBuffer(raw, size) == S_OK && size == writer.Size());
  std::unique_ptr<unsigned char[]> stream(raw);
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  Script s{data, size};
  if (s.Byte() % 2 == 0)
    ReadMode(s);
  else
    WriteMode(s);
  return 0;
}
