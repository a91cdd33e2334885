#pragma once

// The message queues shared by the scheduler's processes: queue 0 belongs to
// the configuration program, 1 to the scheduler service, 2 to the launcher
// thread and 3 to the tray indicator. A message is three 32-bit words; any
// process may post to any queue, and messages are delivered oldest first. A
// queue holds at most 255 unread messages. Each queue is guarded by its own
// machine-wide mutex; no call holds it beyond its own work.

#include "zrsched/export.h"
#include "zrsched/win_types.h"

// Places the message at the end of the queue and wakes a waiting reader.
// 1 when placed; 0 when the queue number is not 0 to 3, the queue is not set
// up, or it already holds 255 unread messages (nothing is overwritten).
ZRSCHED_API int PostMessageToQueue(int queue, UINT message, UINT wParam, LONG lParam);

// Takes the oldest message out of the queue, waiting up to `timeout`
// milliseconds (INFINITE, 0xFFFFFFFF, for no limit) for one to arrive. 1 when
// a message was taken: each non-null pointer receives its word. 0 on timeout,
// for a queue number outside 0 to 3, when the queue is not set up, or when
// the wait found the queue's mutex abandoned by a process that died holding
// it; the pointers' targets are then left as they were. A 0 may also follow a
// wake-up whose message another reader took: the caller simply waits again.
ZRSCHED_API int GetNextMessageFromQueue(int queue, UINT* message, UINT* wParam, LONG* lParam, DWORD timeout);

// Empties the queue and clears its pending wake-up. A queue number outside
// 0 to 3 does nothing.
ZRSCHED_API void ResetMessageQueue(int queue);
