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
  // A start no time can hold is read as such a time reads.
  if (instant == -1) return instant;
  SettleLocalZone();
  const int64_t standard_offset = SettledClockSettingAt(instant).utc_offset - DaylightAmountAt(instant);
  return ReadingOf(start) - standard_offset;
}

}  // namespace zrsched
