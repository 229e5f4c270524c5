#pragma once

#include "RKMExport.h"
#include "RKMSegmentedArray.h"
#include "RKMSysTypes.h"

#include <cstdint>

/// Growable set of bits numbered from 0: bit b lives in 32-bit word b / 32 at bit b mod 32; the words sit
/// in chunks of 256 and never move.
class RKM_EXPORT RKMPolyBitSet
{
public:
  RKMPolyBitSet() = default;
  RKMPolyBitSet(const RKMPolyBitSet &) = delete;
  RKMPolyBitSet &operator=(const RKMPolyBitSet &) = delete;
  ~RKMPolyBitSet();

  /// Sets (value true) or clears bit b. A bit beyond the last word first appends zero words up to the
  /// one holding it. S_OK; E_FAIL for b < 0, or when memory runs out (the set then unchanged).
  HRESULT Set(int bit, bool value)
  {
    // A negative bit turns into a huge unsigned word number: one comparison bounds both ends.
    const unsigned word = static_cast<unsigned>(bit) >> 5;
    if (word < static_cast<unsigned>(m_words.Size()))
    {
      std::uint32_t &w = m_words[static_cast<int>(word) + 1];
      const std::uint32_t mask = std::uint32_t(1) << (bit & 31);
      w = value ? (w | mask) : (w & ~mask);
      return S_OK;
    }
    return SetBeyond(bit, value);
  }
  /// False for b < 0 and for a bit beyond the words.
  bool Test(int bit) const
  {
    const unsigned word = static_cast<unsigned>(bit) >> 5;
    if (word >= static_cast<unsigned>(m_words.Size()))
      return false;
    return ((m_words[static_cast<int>(word) + 1] >> (bit & 31)) & 1u) != 0;
  }
  /// Zeroes every word and keeps them.
  void Reset();
  /// Releases every word.
  void Clear();
  /// The number of words held; bits 0 … 32·GetNbWords() − 1 are stored.
  int GetNbWords() const { return m_words.Size(); }

private:
  HRESULT SetBeyond(int bit, bool value);

  RKMSegmentedArray<std::uint32_t, 8> m_words;
};
