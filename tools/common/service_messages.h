#pragma once

// The messages that the scheduler's programs post to the service's queue
// (queue 1). Their numbers are the programs' own, taken from the range that
// window messages leave to applications (0x8000 and up), so that they never
// mean anything else to a reader of the queue.

#include "zrsched/win_types.h"

namespace zrtools {

inline constexpr int kServiceQueue = 1;

enum ServiceMessage : UINT {
  // The configuration changed. wParam: the task that changed (added,
  // changed, removed or given a run), or 0 when more than one task may
  // have changed (the scheduler-wide settings, holidays included).
  kConfigChanged = 0x8001,
  // Start a task now, whatever its schedule. wParam: the task; lParam: the
  // user id of the account that asked, for the event log.
  kRunTaskNow = 0x8002,
  // Wakes the service so that it looks at its signals and its tasks that
  // ended; carries nothing.
  kWakeUp = 0x8003,
};

}  // namespace zrtools
