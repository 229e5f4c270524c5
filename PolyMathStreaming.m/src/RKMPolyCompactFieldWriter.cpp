/*
 * Builds a bit stream, most significant bit first, in a growing byte array that it owns. m_size
 * counts whole bytes plus the partly filled current byte, which holds m_bitPos used bits. Each
 * write first reserves room for all its bits and only then appends, so kSlack spare bytes always
 * remain past the end for whole-word stores. Running out of memory or going past a 32-bit size
 * sets a sticky failure. Batch writers check all their input before reserving, so rejected input
 * writes nothing. GetCompactBuffer hands the bytes out as a separate copy.
 */
#include "RKMPolyCompactFieldWriter.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Append stores a whole 64-bit accumulator starting at the byte being filled.
constexpr std::size_t kSlack = 7;
// Small first allocation; Reserve doubles it as fields arrive.
constexpr std::size_t kInitialCapacity = 64;
// A field of up to 56 bits adds at most 7 bytes, after which Append still needs kSlack bytes.
constexpr std::size_t kFastRoom = 7 + kSlack;

std::uint32_t FloatBits(float f)
{
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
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

// Size 1 with byte 0 cleared stands for the empty current byte that the first field starts in. If
// the allocation fails, the writer starts out failed.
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
  UpdateFastLimit();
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
  m_fastLimit = 0;
}

void RKMPolyCompactFieldWriter::UpdateFastLimit()
{
  m_fastLimit = 0;
  if (m_failed || m_capacity < kFastRoom)
    return;
  // Below UINT_MAX − 7 a field of 7 bytes cannot take the size past what Size() reports.
  const std::size_t byRoom = m_capacity - kFastRoom + 1;
  const std::size_t bySize = static_cast<std::size_t>(UINT_MAX) - 7;
  m_fastLimit = byRoom < bySize ? byRoom : bySize;
}

void RKMPolyCompactFieldWriter::CopyFrom(const RKMPolyCompactFieldWriter &other)
{
  // A failed source copies only its flag.
  m_failed = other.m_failed;
  if (other.m_failed)
    return;
  // The copy allocates just the used size plus slack, not the other writer's capacity.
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
  UpdateFastLimit();
}

bool RKMPolyCompactFieldWriter::Reserve(std::uint64_t bits)
{
  if (m_failed)
    return false;
  // One call appends fewer than 2^38 bits and m_size < 2^32, so this cannot wrap.
  const std::uint64_t endBit = (static_cast<std::uint64_t>(m_size) - 1) * 8 + m_bitPos + bits;
  // Example: m_size 1, bitPos 0 and 32 bits give endBit 32 and size 5, that is four full bytes and
  // a new empty current byte, so 12 bytes are needed.
  const std::uint64_t size = endBit / 8 + 1;
  if (size > UINT_MAX)
  {
    m_failed = true;
    m_fastLimit = 0;
    return false;
  }
  const std::size_t needed = static_cast<std::size_t>(size) + kSlack;
  if (needed <= m_capacity)
    return true;
  // Capacity doubles, or jumps straight to what is needed when doubling falls short.
  std::size_t capacity = m_capacity * 2;
  if (capacity < needed)
    capacity = needed;
  unsigned char *grown = new (std::nothrow) unsigned char[capacity];
  if (!grown)
  {
    m_failed = true;
    m_fastLimit = 0;
    return false;
  }
  // Only the used bytes carry over; the spare bytes past them are scratch.
  std::memcpy(grown, m_bytes, m_size);
  delete[] m_bytes;
  m_bytes = grown;
  m_capacity = capacity;
  UpdateFastLimit();
  return true;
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
    // Each bits byte becomes one bit, nonzero meaning 1, and the first bit goes highest in each
    // chunk of at most 56. For example, {1, 0, 1} appends 5 with width 3.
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
  // Reserve fails on a writer that has already failed, so these writers need no separate check.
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
  Cursor c = Position();
  for (unsigned int k = 0; k < n; ++k)
    c.Append(FloatBits(values[k]), 32);
  SetPosition(c);
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::WriteIndexGrowing(unsigned int i, unsigned int n)
{
  if (m_failed)
    return E_OUTOFMEMORY;
  const unsigned int width = IndexWidth(n);
  // The index must fit the width; for example, width 3 admits 0 to 7 and rejects 8. At width 32
  // the test is skipped, because shifting by 32 is undefined.
  if (width < 32 && i >> width != 0)
    return E_INVALIDARG;
  if (!Reserve(width))
    return E_OUTOFMEMORY;
  Append(i, width);
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::WriteIndices(const unsigned int *values, unsigned int count, unsigned int n)
{
  if (m_failed)
    return E_OUTOFMEMORY;
  if (count == 0)
    return S_OK;
  if (!values)
    return E_INVALIDARG;
  const unsigned int width = IndexWidth(n);
  if (width < 32)
  {
    unsigned int high = 0;
    for (unsigned int k = 0; k < count; ++k)
      high |= values[k] >> width;
    if (high != 0)
      return E_INVALIDARG;
  }
  if (!Reserve(static_cast<std::uint64_t>(count) * width))
    return E_OUTOFMEMORY;
  // The cursor keeps the position in a local variable for the loop and is stored back once at the
  // end.
  Cursor c = Position();
  for (unsigned int k = 0; k < count; ++k)
    c.Append(values[k], width);
  SetPosition(c);
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::WriteFloatGrowing(float f, float ref)
{
  // 36 bits is the longest delta field, matching the reader's longest prefix case.
  if (!Reserve(36))
    return E_OUTOFMEMORY;
  AppendDelta(f, ref);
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
  // With n = 0, lo and hi stay 0 and the 64-bit header is still written, which the reader expects.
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
  Cursor cursor = Position();
  for (unsigned int k = 0; k < n; ++k)
    cursor.Append(static_cast<std::uint32_t>((values[k] - lo) / step), width);
  SetPosition(cursor);
  return S_OK;
}

HRESULT RKMPolyCompactFieldWriter::GetCompactBuffer(unsigned char *&buffer, unsigned int &size) const
{
  buffer = nullptr;
  size = 0;
  if (m_failed)
    return E_OUTOFMEMORY;
  // The caller owns the returned array, allocated with new[], and it includes the partly filled
  // last byte.
  buffer = new (std::nothrow) unsigned char[m_size];
  if (!buffer)
    return E_OUTOFMEMORY;
  std::memcpy(buffer, m_bytes, m_size);
  size = m_size;
  return S_OK;
}
