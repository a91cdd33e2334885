#pragma once

// The wall clock that intra-day repetitions keep: an instant plus the
// daylight-saving amount in force at it (the amounts of clock_periods.h).
// A task's occurrences lie whole periods apart on it from its start's wall
// clock, so that both must be read the same way for a run to keep the
// start's time of day.

#include <cstdint>

#include "engine/start_time.h"

namespace zrsched {

// The wall clock of instant in the process's time zone as it is now.
int64_t WallClockAt(int64_t instant);

// The wall clock of the start the fields read: that of the instant the
// start names, or, for a reading a forward change skips, the reading taken
// with the clock in force before the change. -1 when no time can hold the
// start.
int64_t StartWallClock(const StartFields& start);

}  // namespace zrsched
