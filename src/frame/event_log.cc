#include <atomic>

#include "frame/message_table.h"
#include "platform/event_log.h"
#include "zrsched/frame.h"
#include "zrsched/host_settings.h"

namespace {

constexpr const char* kEventSource = "ZIRivurirez";

// Registered at the first entry and kept for the life of the process; a
// failed registration is tried again at the next entry. Two threads that
// register at once each get a handle and the last one stored stays in use.
std::atomic<HANDLE> g_event_source{nullptr};

HANDLE EventSource() {
  HANDLE source = g_event_source.load();
  if (source) return source;
  RegisterEventMessageTable(kEventSource, zrsched::EventMessageText);
  source = RegisterEventSourceA(nullptr, kEventSource);
  if (source) g_event_source.store(source);
  return source;
}

}  // namespace

void LogEvent(unsigned short type, DWORD id, const char* s1, const char* s2, const char* s3) {
  if (Interface_GetOnlyErrors() != 0 && type == EVENTLOG_INFORMATION_TYPE) return;
  LPCSTR strings[3];
  WORD count = 0;
  for (const char* s : {s1, s2, s3}) {
    if (s) strings[count++] = s;
  }
  HANDLE source = EventSource();
  if (!source) return;
  ReportEventA(source, type, 0, id, nullptr, count, 0, strings, nullptr);
}
