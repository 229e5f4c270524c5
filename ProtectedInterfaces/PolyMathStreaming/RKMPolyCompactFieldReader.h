#pragma once

#include "RKMExport.h"
#include "RKMPolyCompactFieldWriter.h"
#include "RKMSysTypes.h"

#include <cstdint>
#include <cstring>

/// Reads back a bit stream built by RKMPolyCompactFieldWriter from a caller's buffer, which is
/// neither copied nor owned and must outlive the reads. The calls must mirror the writer's, with
/// the same side arguments.
///
/// Each read returns S_OK when the stream holds the bits it needs. Otherwise (a cut or corrupt
/// stream) it returns E_FAIL, consumes nothing, sets a scalar output to 0 and leaves an array
/// output untouched; the reader then stays failed, every read returning E_FAIL, until
/// SetFromCompactBuffer. No read ever touches a byte outside [buffer, buffer + size).
/// E_INVALIDARG (a null array with n > 0) consumes nothing and does not fail the reader.
class RKM_EXPORT RKMPolyCompactFieldReader
{
public:
  RKMPolyCompactFieldReader() = default;
  RKMPolyCompactFieldReader(const RKMPolyCompactFieldReader &other) = default;
  RKMPolyCompactFieldReader &operator=(const RKMPolyCompactFieldReader &other) = default;
  virtual ~RKMPolyCompactFieldReader();

  /// Attaches buffer and rewinds to its first bit, clearing a failure; S_OK. A null buffer with
  /// size > 0: E_INVALIDARG and the reader is left empty (every read fails).
  HRESULT SetFromCompactBuffer(const unsigned char *buffer, unsigned int size);

  HRESULT ReadBit(unsigned char &b);
  HRESULT ReadUInt(unsigned int &x);
  HRESULT ReadFloat(float &f);
  /// n raw floats.
  HRESULT ReadFloats(float *values, unsigned int n);
  /// An index on L(n) bits (one bit for n = 0). A stream may hold indices in [n, 2^L(n)): they
  /// are returned as stored, so a caller indexing with i must check i < n itself.
  HRESULT ReadIndex(unsigned int n, unsigned int &i)
  {
    // Inline so that a caller's loop of small fields costs no call away from the buffer's end.
    if (m_byte < m_fastEnd)
    {
      const unsigned int width = RKMPolyCompactFieldWriter::IndexWidth(n);
      i = static_cast<unsigned int>(Load8(m_buffer + m_byte, m_bitPos) >> (64 - width));
      Skip(width);
      return S_OK;
    }
    return ReadIndexNearEnd(n, i);
  }
  /// count indices, each as ReadIndex(n, ·) reads it; on E_FAIL values is untouched.
  /// E_INVALIDARG for null values with count > 0.
  HRESULT ReadIndices(unsigned int n, unsigned int *values, unsigned int count);
  /// A float delta-coded against ref, bit-exact.
  HRESULT ReadFloat(float ref, float &f)
  {
    if (m_byte < m_fastEnd)
    {
      f = DecodeDelta(ref, Load8(m_buffer + m_byte, m_bitPos));
      return S_OK;
    }
    return ReadFloatNearEnd(ref, f);
  }
  /// n values quantised on step, each returned as q·step + min in single precision. E_FAIL also
  /// when the stored min and max are not finite with min ≤ max, the step is not finite and
  /// positive, or (max − min) / step ≥ 2^32: no writer produces such a field.
  HRESULT ReadFloats(float *values, unsigned int n, float step);

private:
  /// Bits left after the read position.
  std::uint64_t Available() const;
  /// The next count bits, 1 ≤ count ≤ 56, without consuming them; count ≤ Available().
  std::uint64_t Peek(unsigned int count) const;
  HRESULT ReadIndexNearEnd(unsigned int n, unsigned int &i);
  HRESULT ReadFloatNearEnd(float ref, float &f);
  HRESULT Fail();

  void Skip(unsigned int count)
  {
    const unsigned int end = m_bitPos + count;
    m_byte += end >> 3;
    m_bitPos = end & 7;
  }
  /// The 64 − bitPos bits after the first bitPos bits of p[0..7], left-aligned.
  static std::uint64_t Load8(const unsigned char *p, unsigned int bitPos)
  {
    std::uint64_t acc;
    std::memcpy(&acc, p, sizeof acc);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    acc = __builtin_bswap64(acc);
#endif
    return acc << bitPos;
  }
  /// Consumes the delta code at the head of bits (left-aligned, at least 36 valid bits) and
  /// rebuilds the float from ref.
  float DecodeDelta(float ref, std::uint64_t bits)
  {
    const unsigned int p = static_cast<unsigned int>(bits >> 59);
    const unsigned int count = p == 31 ? 6 : 5 + (31 - p);
    const std::uint32_t field = static_cast<std::uint32_t>(bits >> (64 - count));
    Skip(count);
    const std::uint32_t d = p == 31 ? (field & 1u) : (1u << (31 - p)) | (field & ((1u << (31 - p)) - 1));
    const std::uint32_t x = (d >> 24) << 23 | ((d >> 23) & 1u) << 31 | (d & 0x7FFFFFu);
    std::uint32_t rb;
    std::memcpy(&rb, &ref, sizeof rb);
    rb ^= x;
    float f;
    std::memcpy(&f, &rb, sizeof f);
    return f;
  }

  const unsigned char *m_buffer = nullptr;
  unsigned int m_size = 0;
  /// Index of the byte holding the next bit, at most m_size.
  unsigned int m_byte = 0;
  /// Bits already read in that byte, 0–7.
  unsigned int m_bitPos = 0;
  /// While m_byte is below this, eight bytes can be loaded from it; 0 on a failed reader.
  unsigned int m_fastEnd = 0;
  bool m_failed = false;
};
