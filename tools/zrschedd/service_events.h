#pragma once

// The service's entries in the event log, from the library's message table.
// Information entries are dropped while "LogOnlyErrors" is set.

#include <string>

#include "zrsched/task_config.h"

namespace zrschedd {

// How the entries name a task: "7 (Nightly backup)".
std::string TaskLabel(unsigned id, const CTaskConfig& task);

void LogServiceStarting();                                                         // 107
void LogServiceStopping();                                                         // 110
void LogServiceFailed(const std::string& why);                                     // 106, and the reason in 100
void LogTaskStarting(const std::string& label);                                    // 101
void LogTaskStartedBy(const std::string& label, unsigned uid);                     // 114
void LogTaskNotStarted(const std::string& label, const std::string& why);          // 100, error
void LogTaskEnded(const std::string& label, const std::string& how, bool failed);  // 100
void LogRunSkipped(const std::string& label);                                      // 100, warning
void LogEntrySetAside(const std::string& what);                                    // 100, warning

}  // namespace zrschedd
