#pragma once

// What the service records as a task's last run (ConfigWriteTaskLRI): the
// time the run started, with a value that says how it went. The value is
// written when the run starts and again when it ends:
//   0 to 255   the task ended with that exit status
//   256 + N    the task was ended by signal N (265: SIGKILL, 271: SIGTERM)
//   -2         the run has started and not ended yet; it stays when the
//              service itself was killed while the task ran
//   -3         the task could not be started (see the event log)
// -1 is the library's own "no run recorded".

#include <string>

#include "zrsched/ctime.h"
#include "zrsched/win_types.h"

namespace zrschedd {

inline constexpr LONG kStillRunning = -2;
inline constexpr LONG kCouldNotStart = -3;
inline constexpr LONG kKilledBySignal = 256;

// The value of a run that ended with the wait status of waitpid.
LONG EndValue(int wait_status);

// "exit status 3", "killed by signal 9".
std::string EndText(LONG value);

// Records the run of task id; false when the store refused it.
bool RecordRun(unsigned id, CTime started, LONG value);

}  // namespace zrschedd
