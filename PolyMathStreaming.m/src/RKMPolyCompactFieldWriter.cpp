#include "RKMPolyCompactFieldWriter.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Append stores a whole 64-bit accumulator starting at the byte being filled.
constexpr std::size_t kSlack = 7;
constexpr std::size_t kInitialCapacity = 64;

unsigned int IndexWidth(std::uint32_t n) { return n == 0 ? 1u : 32u - static_cast<unsigned int>(__builtin_clz(n)); }

std::uint32_t FloatBits(float f)
{
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

void StoreBigEndian(unsigned char *p, std::uint64_t v)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  std::memcpy(p, &v, sizeof v);
}

// c = trunc((hi − lo) / step) in single precision, as the reader recomputes it; false when the
// codes would not fit 32 bits or the conversion to unsigned would be undefined.
bool CodeRange(float lo, float hi, float step, std::uint32_t &c)
{
  if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi) || !(lo <= hi))
    return false;
  const float r = (hi - lo) / step;
  if (!(r < 4294967296.0f))
    return false;
  c = static_cast<std::uint32_t>(r);
  return true;
}
}

RKMPolyCompactFieldWriter::RKMPolyCompactFieldWriter()
{
  m_bytes = new (std::nothrow) unsigned char[kInitialCapacity];
  if (!m_bytes)
  {
    m_failed = true;
    return;
  }
  m_capacity = kInitialCapacity;
  m_bytes[0] = 0;
  m_size = 1;
}

RKMPolyCompactFieldWriter::RKMPolyCompactFieldWriter(const RKMPolyCompactFieldWriter &other) { CopyFrom(other); }

RKMPolyCompactFieldWriter &RKMPolyCompactFieldWriter::operator=(const RKMPolyCompactFieldWriter &other)
{
  if (this != &other)
  {
    Release();
    CopyFrom(other);
  }
  return *this;
}

RKMPolyCompactFieldWriter::~RKMPolyCompactFieldWriter() { Release(); }

void RKMPolyCompactFieldWriter::Release()
{
  delete[] m_bytes;
  m_bytes = nullptr;
  m_capacity = 0;
  m_size = 0;
  m_bitPos = 0;
}

void RKMPolyCompactFieldWriter::CopyFrom(const RKMPolyCompactFieldWriter &other)
{
  m_failed = other.m_failed;
  if (other.m_failed)
    return;
  const std::size_t capacity = static_cast<std::size_t>(other.m_size) + kSlack;
  m_bytes = new (std::nothrow) unsigned char[capacity];
  if (!m_bytes)
  {
    m_failed = true;
    return;
  }
  std::memcpy(m_bytes, other.m_bytes, other.m_size);
  m_capacity = capacity;
  m_size = other.m_size;
  m_bitPos = other.m_bitPos;
}

bool RKMPolyCompactFieldWriter::Reserve(std::uint64_t bits)
{
  if (m_failed)
    return false;
  // One call appends fewer than 2^38 bits and m_size < 2^32, so this cannot wrap.
  const std::uint64_t endBit = (static_cast<std::uint64_t>(m_size) - 1) * 8 + m_bitPos + bits;
  const std::uint64_t size = endBit / 8 + 1;
  if (size > UINT_MAX)
  {
    m_failed = true;
    return false;
  }
  const std::size_t needed = static_cast<std::size_t>(size) + kSlack;
  if (needed <= m_capacity)
    return true;
  std::size_t capacity = m_capacity * 2;
  if (capacity < needed)
    capacity = needed;
  unsigned char *grown = new (std::nothrow) unsigned char[capacity];
  if (!grown)
  {
    m_failed = true;
    return false;
  }
  std::memcpy(grown, m_bytes, m_size);
  delete[] m_bytes;
  m_bytes = grown;
  m_capacity = capacity;
  return true;
}

void RKMPolyCompactFieldWriter::Append(std::uint64_t value, unsigned int count)
{
  // The last byte's unused low bits are zero, so one OR places the field behind the bits already
  // there; bytes past the new end are stored as zeros, which keeps that true for the next field.
  unsigned char *p = m_bytes + m_size - 1;
  const std::uint64_t acc = (static_cast<std::uint64_t>(*p) << 56) | (value << (64 - m_bitPos - count));
  StoreBigEndian(p, acc);
  const unsigned int end = m_bitPos + count;
  m_size += end >> 3;
  m_bitPos = end & 7;
}

HRESULT RKMPolyCompactFieldWriter::WriteBits(unsigned char *bits, unsigned int count)
{
  if (m_failed)
    return E_OUTOFMEMORY;
  if (count == 0)
    return S_OK;
  if (!bits)
    return E_INVALIDARG;
  if (!Reserve(count))
    return E_OUTOFMEMORY;
  for (unsigned int done = 0; done < count;)
  {
    const unsigned int chunk = count - done < 56 ? count - done : 56;
    std::uint64_t value = 0;
    for (unsigned int k = 0; k < chunk; ++k)
      value = (value << 1) | (bits[done + k] != 0);
    Append(value, chunk);
    done += chunk;
  }
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::WriteBit(unsigned char b)
{
  if (!Reserve(1))
    return E_OUTOFMEMORY;
  Append(b != 0, 1);
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::WriteUInt(unsigned int x)
{
  if (!Reserve(32))
    return E_OUTOFMEMORY;
  Append(x, 32);
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::WriteFloat(float f)
{
  if (!Reserve(32))
    return E_OUTOFMEMORY;
  Append(FloatBits(f), 32);
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::WriteFloats(const float *values, unsigned int n)
{
  if (m_failed)
    return E_OUTOFMEMORY;
  if (n == 0)
    return S_OK;
  if (!values)
    return E_INVALIDARG;
  if (!Reserve(32 * static_cast<std::uint64_t>(n)))
    return E_OUTOFMEMORY;
  for (unsigned int k = 0; k < n; ++k)
    Append(FloatBits(values[k]), 32);
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::WriteIndex(unsigned int i, unsigned int n)
{
  if (m_failed)
    return E_OUTOFMEMORY;
  const unsigned int width = IndexWidth(n);
  if (width < 32 && i >> width != 0)
    return E_INVALIDARG;
  if (!Reserve(width))
    return E_OUTOFMEMORY;
  Append(i, width);
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::WriteFloat(float f, float ref)
{
  if (!Reserve(36))
    return E_OUTOFMEMORY;
  const std::uint32_t x = FloatBits(f) ^ FloatBits(ref);
  // Exponent first, then sign, then mantissa: neighbouring floats share the high bits of D.
  const std::uint32_t d = ((x >> 23) & 0xFFu) << 24 | (x >> 31) << 23 | (x & 0x7FFFFFu);
  const unsigned int p = d == 0 ? 32u : static_cast<unsigned int>(__builtin_clz(d));
  if (p >= 31)
  {
    Append(31u << 1 | (d & 1u), 6);
    return S_OK;
  }
  const unsigned int tail = 31 - p;
  Append(static_cast<std::uint64_t>(p) << tail | (d & ((1u << tail) - 1)), 5 + tail);
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::WriteFloats(const float *values, unsigned int n, float step)
{
  if (m_failed)
    return E_OUTOFMEMORY;
  if (n > 0 && !values)
    return E_INVALIDARG;
  float lo = 0.0f;
  float hi = 0.0f;
  if (n > 0)
  {
    lo = hi = values[0];
    for (unsigned int k = 0; k < n; ++k)
    {
      const float v = values[k];
      if (!std::isfinite(v))
        return E_INVALIDARG;
      if (v < lo)
        lo = v;
      if (v > hi)
        hi = v;
    }
  }
  std::uint32_t c = 0;
  if (!CodeRange(lo, hi, step, c))
    return E_INVALIDARG;
  const unsigned int width = IndexWidth(c);
  if (!Reserve(64 + static_cast<std::uint64_t>(n) * width))
    return E_OUTOFMEMORY;
  Append(FloatBits(lo), 32);
  Append(FloatBits(hi), 32);
  // lo ≤ v ≤ hi and rounding is monotone, so every code is at most c and fits the width.
  for (unsigned int k = 0; k < n; ++k)
    Append(static_cast<std::uint32_t>((values[k] - lo) / step), width);
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::GetCompactBuffer(unsigned char *&buffer, unsigned int &size) const
{
  buffer = nullptr;
  size = 0;
  if (m_failed)
    return E_OUTOFMEMORY;
  buffer = new (std::nothrow) unsigned char[m_size];
  if (!buffer)
    return E_OUTOFMEMORY;
  std::memcpy(buffer, m_bytes, m_size);
  size = m_size;
  return S_OK;
}
