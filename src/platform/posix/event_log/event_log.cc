/*
 * Implements the event-log reporting calls by sending each event to syslog. RegisterEventSourceA
 * hands out a handle from an OwnedHandles table holding the source's name. Message tables,
 * registered per source name, give each event id's format text. ReportEventA builds the entry
 * text, frames it as a syslog message with a priority, cuts it to size and sends it. Both tables
 * are allocated once and never destroyed, so they outlive static destructors.
 */
#include "platform/event_log.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fork_safe_mutex.h"
#include "platform/posix/event_log/event_text.h"
#include "platform/posix/system/owned_handles.h"
#include "platform/posix/system/syslog_sender.h"
#include "platform/win_errors.h"
#include "zrsched/frame.h"

namespace zrsched {
namespace {

// The limit applies to the whole framed syslog message, not only to the event text.
constexpr size_t kMaxEntry = 8192;
constexpr int kFacilityUser = 1;

// The syslog severity numbers used in the priority.
enum SyslogSeverity { kError = 3, kWarning = 4, kNotice = 5, kInformational = 6 };

struct EventSource {
  std::string name;
};

struct MessageTables {
  ForkSafeMutex lock{ForkLockLevel::kLeaf};
  std::map<std::string, EVENT_MESSAGE_LOOKUP> by_source;
};

MessageTables& Tables() {
  static auto* tables = new MessageTables;
  return *tables;
}

OwnedHandles<HANDLE, EventSource>& Sources() {
  static auto* sources = new OwnedHandles<HANDLE, EventSource>;
  return *sources;
}

// The lookup function is copied out under the lock, and EntryText calls it after the lock is
// released.
EVENT_MESSAGE_LOOKUP MessagesOf(const std::string& source) {
  MessageTables& tables = Tables();
  std::lock_guard<ForkSafeMutex> guard(tables.lock);
  auto found = tables.by_source.find(source);
  return found == tables.by_source.end() ? nullptr : found->second;
}

// Audit failures are sent as warnings and audit successes as notices. Every other type,
// information included, is informational.
int SeverityOf(WORD type) {
  switch (type) {
    case EVENTLOG_ERROR_TYPE:
      return kError;
    case EVENTLOG_WARNING_TYPE:
    case EVENTLOG_AUDIT_FAILURE:
      return kWarning;
    case EVENTLOG_AUDIT_SUCCESS:
      return kNotice;
    default:
      return kInformational;
  }
}

std::string TypeName(WORD type) {
  switch (type) {
    case EVENTLOG_ERROR_TYPE:
      return "error";
    case EVENTLOG_WARNING_TYPE:
      return "warning";
    case EVENTLOG_INFORMATION_TYPE:
      return "information";
    case EVENTLOG_AUDIT_SUCCESS:
      return "audit-success";
    case EVENTLOG_AUDIT_FAILURE:
      return "audit-failure";
    default:
      return "type-" + std::to_string(type);
  }
}

// Gives, for example, "[id=7 type=error] disk full", with any control characters made spaces.
std::string EntryText(const std::string& source, WORD type, DWORD event_id,
                      const std::vector<std::string_view>& strings) {
  EVENT_MESSAGE_LOOKUP lookup = MessagesOf(source);
  const char* message = lookup ? lookup(event_id) : nullptr;
  const std::string text = message ? InsertStrings(message, strings) : TextWithoutMessage(event_id, strings);
  return OnOneLine("[id=" + std::to_string(event_id) + " type=" + TypeName(type) + "] " + text);
}

}  // namespace
}  // namespace zrsched

// A later registration for the same name replaces the earlier one. A null lookup is stored too and
// is treated as no message table.
void RegisterEventMessageTable(LPCSTR source, EVENT_MESSAGE_LOOKUP lookup) {
  if (!source) return;
  zrsched::MessageTables& tables = zrsched::Tables();
  std::lock_guard<zrsched::ForkSafeMutex> guard(tables.lock);
  tables.by_source[source] = lookup;
}

HANDLE RegisterEventSourceA(LPCSTR server, LPCSTR source) {
  // Only the local machine is served: server must be null or empty, and the source name must not
  // be empty.
  if ((server && *server) || !source || !*source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return zrsched::Sources().Adopt(std::make_shared<zrsched::EventSource>(zrsched::EventSource{source}));
}

BOOL DeregisterEventSource(HANDLE event_log) {
  if (zrsched::Sources().Release(event_log)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL ReportEventA(HANDLE event_log, WORD type, WORD /*category*/, DWORD event_id, void* /*user_sid*/,
                  WORD string_count, DWORD /*data_size*/, LPCSTR* strings, void* /*raw_data*/) {
  std::shared_ptr<zrsched::EventSource> source = zrsched::Sources().Find(event_log);
  if (!source || (string_count && !strings)) {
    // A handle that is not found gives ERROR_INVALID_HANDLE; a found source with a null string
    // array gives ERROR_INVALID_PARAMETER.
    SetLastError(source ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::vector<std::string_view> inserted;
  // Null insertion strings become empty strings.
  for (WORD i = 0; i < string_count; ++i) inserted.emplace_back(strings[i] ? strings[i] : "");
  // For example, an error event gives 1 * 8 + 3 = 11.
  const int priority = zrsched::kFacilityUser * 8 + zrsched::SeverityOf(type);
  std::string message =
      zrsched::SyslogMessage(priority, source->name, zrsched::EntryText(source->name, type, event_id, inserted));
  // The message is cut to kMaxEntry bytes, whatever it ends with.
  if (message.size() > zrsched::kMaxEntry) message.resize(zrsched::kMaxEntry);
  const DWORD result = zrsched::SendToSyslog(zrsched::SyslogSocketPath(), message);
  if (result == ERROR_SUCCESS) return TRUE;
  SetLastError(result);
  return FALSE;
}
