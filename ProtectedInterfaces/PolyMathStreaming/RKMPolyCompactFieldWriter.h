#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

/// Builds a dense bit stream in memory: fields are packed most significant bit first with no
/// alignment, no tags and no lengths, so an RKMPolyCompactFieldReader must make the same calls in
/// the same order with the same side arguments (index ranges, reference floats, steps, counts).
/// L(n), the index width, is the bit length of n (1 for n = 0).
///
/// Every write returns S_OK when its bits were appended. A write that cannot grow the byte array
/// returns E_OUTOFMEMORY and so does every later write: the writer stays failed rather than hand
/// out a stream with a field missing. A write refused with E_INVALIDARG appends nothing and the
/// writer stays usable.
class RKM_EXPORT RKMPolyCompactFieldWriter
{
public:
  /// An empty stream: one zero byte (Size() = 1).
  RKMPolyCompactFieldWriter();
  /// The copy owns its own bytes; when they cannot be allocated the copy is failed (Size() = 0).
  RKMPolyCompactFieldWriter(const RKMPolyCompactFieldWriter &other);
  /// As the copy constructor; when the bytes cannot be allocated this writer is failed and empty.
  RKMPolyCompactFieldWriter &operator=(const RKMPolyCompactFieldWriter &other);
  virtual ~RKMPolyCompactFieldWriter();

  /// 1 bit; any non-zero b writes 1.
  HRESULT WriteBit(unsigned char b);
  /// 32 bits.
  HRESULT WriteUInt(unsigned int x);
  /// The 32 IEEE-754 bits of f, whatever they are (NaN payloads included).
  HRESULT WriteFloat(float f);
  /// n raw floats (32·n bits); E_INVALIDARG for null values with n > 0.
  HRESULT WriteFloats(const float *values, unsigned int n);
  /// i on L(n) bits. i is meant to lie in [0, n), but any i < 2^L(n) is written (and read back);
  /// E_INVALIDARG, nothing written, for i ≥ 2^L(n). n = 0 writes one bit, i being 0 or 1.
  HRESULT WriteIndex(unsigned int i, unsigned int n)
  {
    // Inline so that a caller's loop of small fields costs no call while the array has room.
    const unsigned int width = IndexWidth(n);
    if (m_size < m_fastLimit && (width == 32 || i >> width == 0))
    {
      Append(i, width);
      return S_OK;
    }
    return WriteIndexGrowing(i, n);
  }
  /// count indices, each as WriteIndex(values[k], n) writes it. E_INVALIDARG, nothing written, for
  /// null values with count > 0 or any value ≥ 2^L(n).
  HRESULT WriteIndices(const unsigned int *values, unsigned int count, unsigned int n);
  /// f delta-coded against ref: 6 bits when f and ref have the same bits or differ only in the last
  /// mantissa bit, at most 36 bits; the reader rebuilds f's bits exactly.
  HRESULT WriteFloat(float f, float ref)
  {
    if (m_size < m_fastLimit)
    {
      AppendDelta(f, ref);
      return S_OK;
    }
    return WriteFloatGrowing(f, ref);
  }
  /// The n values quantised on step: their min and max as raw floats, then for each value
  /// trunc((v − min) / step) on L(c) bits, c = trunc((max − min) / step), all in single precision.
  /// A value is read back within one step below itself (plus the rounding of q·step + min).
  /// n = 0 writes min = max = 0 and no code. E_INVALIDARG, nothing written, for null values with
  /// n > 0, a step not finite and positive, a value not finite, or (max − min) / step ≥ 2^32.
  HRESULT WriteFloats(const float *values, unsigned int n, float step);

  /// L(n): the bit length of n, 1 for n = 0.
  static unsigned int IndexWidth(std::uint32_t n)
  {
    // __builtin_clz(0) is undefined.
    return n == 0 ? 1u : 32u - static_cast<unsigned int>(__builtin_clz(n));
  }

  /// Bytes in the stream, the one being filled included: ⌊bits / 8⌋ + 1; 0 once failed for want of
  /// memory at construction or copy.
  unsigned int Size() const { return m_size; }
  /// size ← Size() and buffer ← a new[] copy of the stream (the caller deletes it with delete[]);
  /// S_OK. On a failed writer, or when the copy cannot be allocated: buffer null, size 0,
  /// E_OUTOFMEMORY.
  HRESULT GetCompactBuffer(unsigned char *&buffer, unsigned int &size) const;

private:
  /// Appends count bits given one per byte, any non-zero byte being a 1.
  HRESULT WriteBits(unsigned char *bits, unsigned int count);
  /// Makes room for bits more bits; false (and the writer failed) when it cannot.
  bool Reserve(std::uint64_t bits);
  HRESULT WriteIndexGrowing(unsigned int i, unsigned int n);
  HRESULT WriteFloatGrowing(float f, float ref);
  void Release();
  void CopyFrom(const RKMPolyCompactFieldWriter &other);
  /// Keeps m_fastLimit in step with the capacity and the failure state.
  void UpdateFastLimit();

  /// The write position. Loops over many fields copy it into a local, since the byte stores may
  /// alias any member and would otherwise send the position back to memory after every field.
  struct Cursor
  {
    unsigned char *bytes;
    unsigned int size;
    unsigned int bitPos;
    /// The byte being filled in the top 8 bits, the rest zero: the stream's tail kept in a
    /// register, so a field does not wait for the store of the one before it.
    std::uint64_t tail;

    /// Appends the low count bits of value, 1 ≤ count ≤ 56, once room is made.
    void Append(std::uint64_t value, unsigned int count)
    {
      // Bytes past the new end are stored as zeros, which keeps the unused low bits of the last
      // byte zero for the next field.
      std::uint64_t acc = tail | (value << (64 - bitPos - count));
      std::uint64_t out = acc;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      out = __builtin_bswap64(out);
#endif
      std::memcpy(bytes + size - 1, &out, sizeof out);
      const unsigned int end = bitPos + count;
      const unsigned int full = end >> 3;
      size += full;
      bitPos = end & 7;
      // end ≤ 63, so the shift stays below 64; keep only the byte now being filled.
      tail = (acc << (8 * full)) & 0xFF00000000000000ull;
    }

    /// Appends the delta code of f against ref, at most 36 bits, once room is made.
    void AppendDelta(float f, float ref)
    {
      std::uint32_t fb, rb;
      std::memcpy(&fb, &f, sizeof fb);
      std::memcpy(&rb, &ref, sizeof rb);
      const std::uint32_t x = fb ^ rb;
      // Exponent first, then sign, then mantissa: neighbouring floats share the high bits of D.
      const std::uint32_t d = ((x >> 23) & 0xFFu) << 24 | (x >> 31) << 23 | (x & 0x7FFFFFu);
      const unsigned int p = d == 0 ? 32u : static_cast<unsigned int>(__builtin_clz(d));
      if (p >= 31)
      {
        Append(31u << 1 | (d & 1u), 6);
        return;
      }
      const unsigned int tail = 31 - p;
      Append(static_cast<std::uint64_t>(p) << tail | (d & ((1u << tail) - 1)), 5 + tail);
    }
  };

  Cursor Position() const { return {m_bytes, m_size, m_bitPos, static_cast<std::uint64_t>(m_bytes[m_size - 1]) << 56}; }
  void SetPosition(const Cursor &c)
  {
    m_size = c.size;
    m_bitPos = c.bitPos;
  }
  void Append(std::uint64_t value, unsigned int count)
  {
    Cursor c = Position();
    c.Append(value, count);
    SetPosition(c);
  }
  void AppendDelta(float f, float ref)
  {
    Cursor c = Position();
    c.AppendDelta(f, ref);
    SetPosition(c);
  }

  unsigned char *m_bytes = nullptr;
  /// Allocated bytes; kept at least m_size + 7 so that Append stores eight bytes at once.
  std::size_t m_capacity = 0;
  /// While m_size is below this, a field of up to 56 bits fits without growing and without
  /// passing 2^32 − 1 bytes; 0 on a failed writer, so no inline write goes ahead.
  std::size_t m_fastLimit = 0;
  unsigned int m_size = 0;
  /// Bits already used in the last byte, 0–7.
  unsigned int m_bitPos = 0;
  bool m_failed = false;
};
