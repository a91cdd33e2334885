/*
 * Writes the service's entries to the event log by message id from the library's table. Id 100
 * carries free text built here, while the others take the task label or user name as insertion
 * strings. Every public function goes through Log, which turns empty strings into null pointers.
 */
#include "service_events.h"

#include <pwd.h>

#include "zrsched/frame.h"

namespace zrschedd {
namespace {

enum MessageId : DWORD {
  kText = 100,
  kTaskStarting = 101,
  kInitializationFailed = 106,
  kServiceStarting = 107,
  kServiceStopping = 110,
  kTaskStartedByUser = 114,
};

// An entry without insertion strings passes none. A third insertion string is never supplied.
void Log(unsigned short type, DWORD id, const std::string& first = "", const std::string& second = "") {
  LogEvent(type, id, first.empty() ? nullptr : first.c_str(), second.empty() ? nullptr : second.c_str(), nullptr);
}

std::string UserName(unsigned uid) {
  const struct passwd* entry = getpwuid(uid);
  // A uid with no password entry still gets a readable name: 1000 gives "uid 1000".
  return entry != nullptr ? entry->pw_name : "uid " + std::to_string(uid);
}

}  // namespace

std::string TaskLabel(unsigned id, const CTaskConfig& task) {
  return std::to_string(id) + " (" + task.GetName().Str() + ")";
}

void LogServiceStarting() { Log(EVENTLOG_INFORMATION_TYPE, kServiceStarting); }

void LogServiceStopping() { Log(EVENTLOG_INFORMATION_TYPE, kServiceStopping); }

void LogServiceFailed(const std::string& why) {
  // Two entries: the fixed failure message first, then the reason as text, prefixed with the
  // program's name.
  Log(EVENTLOG_ERROR_TYPE, kInitializationFailed);
  Log(EVENTLOG_ERROR_TYPE, kText, "zrschedd: " + why);
}

void LogTaskStarting(const std::string& label) { Log(EVENTLOG_INFORMATION_TYPE, kTaskStarting, label); }

void LogTaskStartedBy(const std::string& label, unsigned uid) {
  Log(EVENTLOG_INFORMATION_TYPE, kTaskStartedByUser, label, UserName(uid));
}

void LogTaskNotStarted(const std::string& label, const std::string& why) {
  Log(EVENTLOG_ERROR_TYPE, kText, "Task " + label + " could not start: " + why);
}

void LogTaskEnded(const std::string& label, const std::string& how, bool failed) {
  // A run that ended with a nonzero value is logged as a warning rather than as information, so
  // the "LogOnlyErrors" filter does not drop it.
  Log(failed ? EVENTLOG_WARNING_TYPE : EVENTLOG_INFORMATION_TYPE, kText, "Task " + label + " ended: " + how);
}

void LogRunSkipped(const std::string& label) {
  Log(EVENTLOG_WARNING_TYPE, kText, "Task " + label + " is still running: this run is skipped");
}

void LogEntrySetAside(const std::string& what) { Log(EVENTLOG_WARNING_TYPE, kText, "zrschedd: " + what); }

}  // namespace zrschedd
