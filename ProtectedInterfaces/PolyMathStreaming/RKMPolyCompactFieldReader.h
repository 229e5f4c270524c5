#pragma once

#include "RKMExport.h"
#include "RKMSysTypes.h"

#include <cstdint>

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
  HRESULT ReadIndex(unsigned int n, unsigned int &i);
  /// A float delta-coded against ref, bit-exact.
  HRESULT ReadFloat(float ref, float &f);
  /// n values quantised on step, each returned as q·step + min in single precision. E_FAIL also
  /// when the stored min and max are not finite with min ≤ max, the step is not finite and
  /// positive, or (max − min) / step ≥ 2^32: no writer produces such a field.
  HRESULT ReadFloats(float *values, unsigned int n, float step);

private:
  /// Bits left after the read position.
  std::uint64_t Available() const;
  /// The next count bits, 1 ≤ count ≤ 56, without consuming them; count ≤ Available().
  std::uint64_t Peek(unsigned int count) const;
  void Skip(unsigned int count);
  HRESULT Fail();

  const unsigned char *m_buffer = nullptr;
  unsigned int m_size = 0;
  /// Index of the byte holding the next bit, at most m_size.
  unsigned int m_byte = 0;
  /// Bits already read in that byte, 0–7.
  unsigned int m_bitPos = 0;
  bool m_failed = false;
};
