#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

#include <cstddef>
#include <cstdint>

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
  HRESULT WriteIndex(unsigned int i, unsigned int n);
  /// f delta-coded against ref: 6 bits when f and ref have the same bits or differ only in the last
  /// mantissa bit, at most 36 bits; the reader rebuilds f's bits exactly.
  HRESULT WriteFloat(float f, float ref);
  /// The n values quantised on step: their min and max as raw floats, then for each value
  /// trunc((v − min) / step) on L(c) bits, c = trunc((max − min) / step), all in single precision.
  /// A value is read back within one step below itself (plus the rounding of q·step + min).
  /// n = 0 writes min = max = 0 and no code. E_INVALIDARG, nothing written, for null values with
  /// n > 0, a step not finite and positive, a value not finite, or (max − min) / step ≥ 2^32.
  HRESULT WriteFloats(const float *values, unsigned int n, float step);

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
  /// Appends the low count bits of value, 1 ≤ count ≤ 56, after a successful Reserve.
  void Append(std::uint64_t value, unsigned int count);
  void Release();
  void CopyFrom(const RKMPolyCompactFieldWriter &other);

  unsigned char *m_bytes = nullptr;
  /// Allocated bytes; kept at least m_size + 7 so that Append stores eight bytes at once.
  std::size_t m_capacity = 0;
  unsigned int m_size = 0;
  /// Bits already used in the last byte, 0–7.
  unsigned int m_bitPos = 0;
  bool m_failed = false;
};
