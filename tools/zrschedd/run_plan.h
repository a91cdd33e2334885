#pragma once

// When the service starts a task, from the scheduling engine's answers as
// the zrsched program reads them (so that `zrsched task list` shows what
// the service will do):
// - a repeating task at its next allowed occurrence; an occurrence that is
//   due now (a monthly task's "run at once" answer while the occurrence of
//   this month has not run) at once;
// - a task that runs once at its start, if that is still to come;
// - a task that runs at start-up when the service starts, once for each
//   start of the machine (so a restart of the service does not repeat it);
// - an inactive task never.

#include <optional>

#include "zrsched/task_config.h"

namespace zrschedd {

// The time at which the task is next due (at or before now when it is due
// already), or nothing when it is not due at any time.
std::optional<CTime> NextStart(CTaskConfig& task, CTime now);

// Whether the service, starting now, starts the task for the start-up of the
// machine that began at boot.
bool StartsAtStartup(CTaskConfig& task, CTime boot);

// When this machine started.
CTime BootTime();

}  // namespace zrschedd
