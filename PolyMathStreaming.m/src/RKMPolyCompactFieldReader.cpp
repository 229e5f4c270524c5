/*
 * Reads fields back from a bit stream in the caller's buffer, most significant bit first, without
 * copying the buffer. The fields are single bits, raw 32-bit integers and floats, indices whose
 * width comes from the writer's IndexWidth, delta-coded floats, and step-quantised float arrays
 * that are preceded by their lo and hi. The position is a byte index plus a bit offset within that
 * byte. Any short read calls Fail, whose flag stays set until SetFromCompactBuffer is called
 * again, and makes Available report 0.
 */
#include "RKMPolyCompactFieldReader.h"

#include <cmath>
#include <cstring>

namespace
{
// memcpy reinterprets the 32 bits as a float without breaking aliasing rules.
float BitsFloat(std::uint32_t b)
{
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// Must match the writer's test exactly: the code width depends on it.
bool CodeRange(float lo, float hi, float step, std::uint32_t &c)
{
  // The negated comparisons also reject NaN, since every comparison with NaN is false.
  if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi) || !(lo <= hi))
    return false;
  // Example: lo 1, hi 2, step 0.25 gives r = 4 and c = 4, so codes 0 to 4 need the width
  // IndexWidth(4).
  const float r = (hi - lo) / step;
  // A float of 2^32 or more has no defined conversion to a 32-bit unsigned value.
  if (!(r < 4294967296.0f))
    return false;
  c = static_cast<std::uint32_t>(r);
  return true;
}
}

RKMPolyCompactFieldReader::~RKMPolyCompactFieldReader() = default;

HRESULT RKMPolyCompactFieldReader::SetFromCompactBuffer(const unsigned char *buffer, unsigned int size)
{
  m_byte = 0;
  m_bitPos = 0;
  m_failed = false;
  m_fastEnd = 0;
  // A null buffer is accepted only with size 0, which reads as an empty stream.
  if (!buffer && size > 0)
  {
    m_buffer = nullptr;
    m_size = 0;
    return E_INVALIDARG;
  }
  m_buffer = buffer;
  m_size = size;
  // 8-byte loads that start below m_fastEnd stay inside the buffer. For example, size 10 gives 3,
  // and a load at byte 2 ends at byte 9.
  m_fastEnd = size >= 8 ? size - 7 : 0;
  return S_OK;
}

std::uint64_t RKMPolyCompactFieldReader::Available() const
{
  if (m_failed)
    return 0;
  // Example: size 4, byte 1, bitPos 3 gives 3 · 8 − 3 = 21 bits left.
  return static_cast<std::uint64_t>(m_size - m_byte) * 8 - m_bitPos;
}

std::uint64_t RKMPolyCompactFieldReader::Peek(unsigned int count) const
{
  // m_bitPos + count ≤ 63, so eight bytes hold the field; near the end only the bytes that exist
  // are loaded, the missing ones standing as zeros below the field.
  const unsigned char *p = m_buffer + m_byte;
  const unsigned int left = m_size - m_byte;
  std::uint64_t acc = 0;
  if (left >= 8)
  {
    std::memcpy(&acc, p, sizeof acc);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The swap puts the first buffer byte in the top bits, so that fields come out most
    // significant bit first.
    acc = __builtin_bswap64(acc);
#endif
  }
  else
  {
    for (unsigned int k = 0; k < left; ++k)
      acc |= static_cast<std::uint64_t>(p[k]) << (56 - 8 * k);
  }
  // Shifting left drops the bits already consumed, and shifting right leaves count bits. For
  // example, bitPos 3 with count 5 returns bits 3 to 7 of the first byte.
  return (acc << m_bitPos) >> (64 - count);
}

HRESULT RKMPolyCompactFieldReader::Fail()
{
  m_failed = true;
  // Clearing m_fastEnd stops the fast index loop from running after a failure.
  m_fastEnd = 0;
  return E_FAIL;
}

HRESULT RKMPolyCompactFieldReader::ReadBit(unsigned char &b)
{
  // The output is zeroed first, so a failed read always leaves 0.
  b = 0;
  if (Available() < 1)
    return Fail();
  b = static_cast<unsigned char>(Peek(1));
  Skip(1);
  return S_OK;
}

HRESULT RKMPolyCompactFieldReader::ReadUInt(unsigned int &x)
{
  x = 0;
  if (Available() < 32)
    return Fail();
  x = static_cast<unsigned int>(Peek(32));
  Skip(32);
  return S_OK;
}

HRESULT RKMPolyCompactFieldReader::ReadFloat(float &f)
{
  f = 0.0f;
  if (Available() < 32)
    return Fail();
  f = BitsFloat(static_cast<std::uint32_t>(Peek(32)));
  Skip(32);
  return S_OK;
}

HRESULT RKMPolyCompactFieldReader::ReadFloats(float *values, unsigned int n)
{
  if (m_failed)
    return E_FAIL;
  if (n > 0 && !values)
    return E_INVALIDARG;
  // The whole array's length is checked before any value is stored.
  if (Available() < 32 * static_cast<std::uint64_t>(n))
    return Fail();
  for (unsigned int k = 0; k < n; ++k)
  {
    values[k] = BitsFloat(static_cast<std::uint32_t>(Peek(32)));
    Skip(32);
  }
  return S_OK;
}

HRESULT RKMPolyCompactFieldReader::ReadIndexNearEnd(unsigned int n, unsigned int &i)
{
  i = 0;
  const unsigned int width = RKMPolyCompactFieldWriter::IndexWidth(n);
  if (Available() < width)
    return Fail();
  i = static_cast<unsigned int>(Peek(width));
  Skip(width);
  return S_OK;
}

HRESULT RKMPolyCompactFieldReader::ReadIndices(unsigned int n, unsigned int *values, unsigned int count)
{
  if (m_failed)
    return E_FAIL;
  if (count == 0)
    return S_OK;
  if (!values)
    return E_INVALIDARG;
  const unsigned int width = RKMPolyCompactFieldWriter::IndexWidth(n);
  if (Available() < static_cast<std::uint64_t>(count) * width)
    return Fail();
  // The position lives in locals while the stores into values, which may alias it, go on.
  const unsigned char *const buffer = m_buffer;
  const unsigned int fastEnd = m_fastEnd;
  unsigned int byte = m_byte;
  unsigned int bitPos = m_bitPos;
  unsigned int k = 0;
  // This loop runs only while a full 8-byte window lies inside the buffer. Example of the advance:
  // bitPos 5 and width 12 give end 17, so the byte moves on by 2 and bitPos becomes 1.
  for (; k < count && byte < fastEnd; ++k)
  {
    values[k] = static_cast<unsigned int>(Load8(buffer + byte, bitPos) >> (64 - width));
    const unsigned int end = bitPos + width;
    byte += end >> 3;
    bitPos = end & 7;
  }
  // The position goes back into the members before the tail, because Peek and Skip work on them.
  m_byte = byte;
  m_bitPos = bitPos;
  for (; k < count; ++k)
  {
    values[k] = static_cast<unsigned int>(Peek(width));
    Skip(width);
  }
  return S_OK;
}

HRESULT RKMPolyCompactFieldReader::ReadFloatNearEnd(float ref, float &f)
{
  f = 0.0f;
  const std::uint64_t available = Available();
  if (available < 6)
    return Fail();
  // A 5-bit prefix p sets the field length: 31 gives 6 bits, and any other value gives 5 + (31 −
  // p). For example, p = 29 gives 7 bits, and p = 0 gives 36, the length the writer reserves.
  const unsigned int p = static_cast<unsigned int>(Peek(5));
  const unsigned int count = p == 31 ? 6 : 5 + (31 - p);
  if (available < count)
    return Fail();
  // The field is passed left-aligned in the top bits of the 64-bit word.
  f = DecodeDelta(ref, Peek(count) << (64 - count));
  return S_OK;
}

HRESULT RKMPolyCompactFieldReader::ReadFloats(float *values, unsigned int n, float step)
{
  if (m_failed)
    return E_FAIL;
  if (n > 0 && !values)
    return E_INVALIDARG;
  const std::uint64_t available = Available();
  if (available < 64)
    return Fail();
  // The position before lo and hi is saved, so that a rejected array leaves the stream where it
  // was, although still marked failed.
  const unsigned int byte = m_byte;
  const unsigned int bitPos = m_bitPos;
  const float lo = BitsFloat(static_cast<std::uint32_t>(Peek(32)));
  Skip(32);
  const float hi = BitsFloat(static_cast<std::uint32_t>(Peek(32)));
  Skip(32);
  std::uint32_t c = 0;
  // The code range is recomputed with the writer's own test, so both sides get the same width.
  const bool valid = CodeRange(lo, hi, step, c);
  const unsigned int width = RKMPolyCompactFieldWriter::IndexWidth(c);
  if (!valid || available - 64 < static_cast<std::uint64_t>(n) * width)
  {
    m_byte = byte;
    m_bitPos = bitPos;
    return Fail();
  }
  for (unsigned int k = 0; k < n; ++k)
  {
    // Decoding is code · step + lo. For example, code 2 with step 0.25 and lo 1 gives 1.5.
    values[k] = static_cast<float>(static_cast<std::uint32_t>(Peek(width))) * step + lo;
    Skip(width);
  }
  return S_OK;
}
