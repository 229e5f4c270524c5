#pragma once

#include "RKMExport.h"

#include <string>

/// A text sink for debug dumps. The library writes into it and prints nothing itself; by default the
/// text collects in a string, and a derived sink can send it elsewhere by overriding Write. Numbers are
/// written the same whatever the process locale.
class RKM_EXPORT RKMQNVOutput
{
public:
  RKMQNVOutput() = default;
  RKMQNVOutput(const RKMQNVOutput &) = default;
  RKMQNVOutput &operator=(const RKMQNVOutput &) = default;
  virtual ~RKMQNVOutput();

  /// Appends text; null writes nothing.
  virtual void Write(const char *text);

  RKMQNVOutput &operator<<(const char *text)
  {
    Write(text);
    return *this;
  }
  /// The shortest text that reads back as the same double ("nan", "inf" and "-inf" for those).
  RKMQNVOutput &operator<<(double value);
  RKMQNVOutput &operator<<(int value);

  /// What the default Write collected.
  const std::string &GetText() const { return m_text; }
  void Clear() { m_text.clear(); }

private:
  std::string m_text;
};
