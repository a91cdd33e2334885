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

// The wall clock of the start the fields read: the reading less the
// standard offset of the period holding the start's instant. A reading a
// forward change skips names an instant just after the change, so it is
// read with the standard offset that follows: across a summer time's gap
// it is the one before it too, and a gap opened by a new standard offset
// keeps the start's time of day on the days after. -1 when no time can
// hold the start.
int64_t StartWallClock(const StartFields& start);

}  // namespace zrsched
