// The tests' trace provider (libPolyDebugStackTrace.so): numbers the events and logs each open and close.

#include "RKMPolyDebugStackTrace.h"
#include "TraceProviderLog.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

// An event handed to callers: handle is its 1-based position in g_events, and open stays true
// until a close call clears it.
struct RKMPolyDebugStackTraceEvent
{
  long handle;
  bool open;
};

namespace
{
std::mutex g_mutex;
std::vector<TraceProviderRecord> g_log;
// A deque keeps pointers to earlier elements valid across push_back, so events already returned to
// callers stay readable.
std::deque<RKMPolyDebugStackTraceEvent> g_events; // never freed: a second close reads a closed event

// A name with no event opens a new event; an event with no name closes it; any other mix is logged
// with handle 0 and returns nullptr.
RKMPolyDebugStackTraceEvent *Handle(int fromObjectTrace, const char *name, RKMPolyDebugStackTraceEvent *event, int type)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  TraceProviderRecord r{fromObjectTrace, name && !event, type, 0, {}};
  if (r.open)
  {
    // Handles count from 1, so the third event opened gets handle 3.
    g_events.push_back({static_cast<long>(g_events.size()) + 1, true});
    r.handle = g_events.back().handle;
    // At most 47 bytes are copied and r.name was zero-filled by {}, so the name always ends in a
    // zero.
    std::strncpy(r.name, name, sizeof r.name - 1);
  }
  else if (event && !name)
    r.handle = event->open ? event->handle : -1, event->open = false;
  g_log.push_back(r);
  // Only opens hand back an event; closes return nullptr.
  return r.open ? &g_events.back() : nullptr;
}
} // namespace

#define EXPORTED extern "C" __attribute__((visibility("default")))
EXPORTED RKMPolyDebugStackTraceEvent *CreateStackTraceEventFunction(const char *name,
                                                                    RKMPolyDebugStackTraceEvent *event, int type)
{
  return Handle(0, name, event, type);
}
EXPORTED RKMPolyDebugStackTraceEvent *CreateObjectTraceEventFunction(const char *name,
                                                                     RKMPolyDebugStackTraceEvent *event, int type)
{
  return Handle(1, name, event, type);
}
EXPORTED std::vector<TraceProviderRecord> *TraceProviderLog() { return &g_log; }
