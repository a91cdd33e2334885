#pragma once

// One year of a zone's clock rules, as the system states them (an offset
// from UTC, and the days on which daylight time begins and ends), turned
// into the two instants at which the clocks change that year.

#include <windows.h>

#include <cstdint>

namespace zrsched {

struct YearClockRules {
  long standard_offset;  // seconds east of UTC
  long daylight_offset;
  bool has_daylight;
  // Milliseconds since 1970 UTC. Daylight time runs from its start up to
  // its end, or, where the end comes first in the year (south of the
  // equator), from the start of the year to the end and from the start on.
  int64_t daylight_starts;
  int64_t daylight_ends;
};

// The rules of year under the system's description of that year's zone.
YearClockRules RulesOfYear(const TIME_ZONE_INFORMATION& zone, int year);

// Whether the clock shows daylight time at instant (seconds since 1970 UTC)
// under rules.
bool InDaylightTime(const YearClockRules& rules, int64_t instant);

}  // namespace zrsched
