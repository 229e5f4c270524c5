/*
 * Appends text to a string member, ignoring null text; each operator<< formats a number with
 * std::to_chars into a stack buffer, terminates it, passes it to Write and returns the stream for
 * chaining.
 */
#include "RKMQNVOutput.h"

#include <charconv>

RKMQNVOutput::~RKMQNVOutput() = default;

void RKMQNVOutput::Write(const char *text)
{
  if (text)
    m_text += text;
}

RKMQNVOutput &RKMQNVOutput::operator<<(double value)
{
  // to_chars ignores the locale; 32 characters hold any shortest double.
  char text[32];
  // One byte is kept back from to_chars so the terminator written at r.ptr always fits.
  const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value);
  *r.ptr = '\0';
  Write(text);
  return *this;
}

RKMQNVOutput &RKMQNVOutput::operator<<(int value)
{
  char text[16];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value);
  *r.ptr = '\0';
  Write(text);
  return *this;
}
