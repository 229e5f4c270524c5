#pragma once

#include <vector>

// What the test trace provider records, in the log TraceProviderLog() gives; read it while nothing traces.
extern "C"
{
  struct TraceProviderRecord
  {
    int fromObjectTrace; // 1: CreateObjectTraceEventFunction, 0: CreateStackTraceEventFunction
    int open;            // 1: an event was opened, 0: one was closed
    int type;
    long handle; // the number of the event opened or closed; -1: closed before, 0: a call outside the protocol
    char name[48];
  };

  typedef std::vector<TraceProviderRecord> *(*TraceProviderLogFn)();
}
