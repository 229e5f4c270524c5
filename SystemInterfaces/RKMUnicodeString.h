#pragma once

#include <cstddef>
#include <string>

#include "RKMExport.h"

/// Text held as UTF-8 bytes, as the platform's file functions take it. The bytes are kept as given:
/// nothing is validated or normalised.
class RKM_EXPORT RKMUnicodeString
{
public:
  RKMUnicodeString() = default;
  /// A null text gives the empty string.
  RKMUnicodeString(const char *text) : m_text(text ? text : "") {}
  RKMUnicodeString(const std::string &text) : m_text(text) {}

  /// The UTF-8 bytes, zero-terminated; valid until the string changes or dies.
  const char *ConvertToChar() const { return m_text.c_str(); }
  /// The number of bytes, not of characters.
  std::size_t GetLength() const { return m_text.size(); }
  bool IsEmpty() const { return m_text.empty(); }

  bool operator==(const RKMUnicodeString &other) const { return m_text == other.m_text; }
  bool operator!=(const RKMUnicodeString &other) const { return m_text != other.m_text; }

private:
  std::string m_text;
};
