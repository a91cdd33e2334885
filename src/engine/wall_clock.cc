#include "engine/wall_clock.h"

#include <ctime>

#include "engine/clock_periods.h"
#include "platform/time_zone.h"

namespace zrsched {

namespace {

// Seconds of the start's fields read as a UTC clock.
int64_t ReadingOf(const StartFields& start) {
  struct tm fields = {};
  fields.tm_year = start.year - 1900;
  fields.tm_mon = start.month - 1;
  fields.tm_mday = start.day;
  fields.tm_hour = start.hour;
  fields.tm_min = start.minute;
  fields.tm_sec = start.second;
  return SecondsOfUtcFields(fields);
}

}  // namespace

int64_t WallClockAt(int64_t instant) {
  SettleLocalZone();
  return instant + DaylightAmountAt(instant);
}

int64_t StartWallClock(const StartFields& start) {
  const int64_t instant = StartTimeOf(start).GetTime();
  if (instant == -1) return instant;
  SettleLocalZone();
  const ClockPeriod period = ClockPeriodHolding(instant);
  // A reading the clock skips names the instant it would have had with the
  // offset before the jump, so its wall clock is that of the time before.
  const bool shown = instant + period.setting.utc_offset == ReadingOf(start);
  return instant + (shown ? period.daylight_amount : period.amount_before);
}

}  // namespace zrsched
