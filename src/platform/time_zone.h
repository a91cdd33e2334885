#pragma once

// The process's time zone as the calendar code sees it: the local clock
// fields of an instant and the instant of a reading that states its
// daylight flag, answered by the system, beside the arithmetic of UTC clock
// fields, which needs no zone at all.

#include <cstdint>
#include <ctime>
#include <optional>

namespace zrsched {

// Takes up any change of the process's time zone (its setting, or the
// system's own zone) since the last look. Looking costs more than a
// conversion, so a group of conversions that belong together looks once.
void SettleLocalZone();

// The local clock fields of instant (seconds since 1970 UTC) in the zone
// last taken up, tm_isdst, tm_wday and tm_yday included; false when the
// system cannot convert it, leaving *local unspecified.
bool SettledLocalClockFields(int64_t instant, struct tm* local);

// The local clock fields of instant in the process's time zone as it is now.
inline bool LocalClockFields(int64_t instant, struct tm* local) {
  SettleLocalZone();
  return SettledLocalClockFields(instant, local);
}

// The instant at which the local clock shows fields (carried as mktime
// carries them), read as standard time when tm_isdst is 0 and as daylight
// time when it is 1; -1 when the system finds none.
int64_t InstantOfFlaggedReading(const struct tm& fields);

// The earliest instant whose local clock, in the zone last taken up, shows
// the normalised reading wanted (with the daylight flag stated, when one
// is); none when no instant does, as for a reading in a skipped hour.
std::optional<int64_t> EarliestInstantShowing(const struct tm& wanted, std::optional<bool> daylight = std::nullopt);

// A reading in a skipped hour, read with the UTC offset in force before the
// change: the clock shows it advanced by the length of the jump. -1 when
// the system cannot convert the time before it.
int64_t ReadWithOffsetBefore(const struct tm& wanted);

// The setting of the local clock over a stretch of time: its offset from
// UTC, in seconds east, and whether the zone counts it as daylight time.
struct ClockSetting {
  long utc_offset = 0;
  bool daylight = false;

  bool operator==(const ClockSetting&) const = default;
};

// The setting at instant in the zone last taken up; the zero setting where
// the system cannot convert the instant.
ClockSetting SettledClockSettingAt(int64_t instant);

// The zone's transitions, in the zone last taken up: the first instant
// after `from` and not after `until` whose setting differs from the one at
// `from`; none when the clock keeps it all along. Clocks never change twice
// within two days, so the zone is looked at every two days and the change
// narrowed down to the second.
std::optional<int64_t> SettledClockChangeAfter(int64_t from, int64_t until);

// The change into the setting in force at `at`: the first instant of it,
// looked for back to `since` (since < at); none when the setting holds from
// `since` on.
std::optional<int64_t> SettledClockChangeBefore(int64_t at, int64_t since);

// Seconds since 1970 of fields read as a UTC clock, out-of-range months
// carried into the year and other fields counted on from there.
int64_t SecondsOfUtcFields(const struct tm& fields);

// The UTC clock fields of instant, tm_wday and tm_yday included, tm_isdst
// 0; false when the year does not fit in tm_year.
bool UtcClockFields(int64_t instant, struct tm* fields);

// The offset from UTC, in seconds east, that the local clock fields of
// instant show.
long UtcOffsetOf(const struct tm& local, int64_t instant);

}  // namespace zrsched
