/*
 * Keeps bits in 32-bit words of a 1-based array.
 */
#include "RKMPolyBitSet.h"

RKMPolyBitSet::~RKMPolyBitSet() = default;

HRESULT RKMPolyBitSet::SetBeyond(int bit, bool value)
{
  if (bit < 0)
    return E_FAIL;
  // Bit 37 lies in word (37>>5)+1 = 2, at position 37&31 = 5.
  const int word = (bit >> 5) + 1;
  if (!m_words.GrowTo(word, 0))
    return E_FAIL;
  if (value)
    m_words[word] |= std::uint32_t(1) << (bit & 31);
  return S_OK;
}

void RKMPolyBitSet::Reset() { m_words.Fill(0); }

void RKMPolyBitSet::Clear() { m_words.Clear(); }
