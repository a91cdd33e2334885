#include "platform/time_zone.h"

namespace zrsched {
namespace {

bool SameClockReading(const struct tm& a, const struct tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
         a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// The UTC offsets in force within a day either side of a clock reading
// cover every offset an instant showing that reading can have, since no
// zone changes its clocks twice within two days.
constexpr int64_t kOffsetProbeDistance = 90000;

}  // namespace

std::optional<int64_t> EarliestInstantShowing(const struct tm& wanted, std::optional<bool> daylight) {
  const int64_t reading = SecondsOfUtcFields(wanted);
  std::optional<int64_t> earliest;
  std::optional<long> tried_offset;
  for (const int64_t probe : {reading - kOffsetProbeDistance, reading, reading + kOffsetProbeDistance}) {
    struct tm around;
    if (!SettledLocalClockFields(probe, &around)) continue;
    const long offset = UtcOffsetOf(around, probe);
    if (offset == tried_offset) continue;
    tried_offset = offset;
    const int64_t candidate = reading - offset;
    struct tm shown;
    if (!SettledLocalClockFields(candidate, &shown) || !SameClockReading(shown, wanted)) continue;
    if (daylight && (shown.tm_isdst > 0) != *daylight) continue;
    if (!earliest || candidate < *earliest) earliest = candidate;
  }
  return earliest;
}

int64_t ReadWithOffsetBefore(const struct tm& wanted) {
  const int64_t reading = SecondsOfUtcFields(wanted);
  const int64_t before = reading - kOffsetProbeDistance;
  struct tm around;
  if (!SettledLocalClockFields(before, &around)) return -1;
  return reading - UtcOffsetOf(around, before);
}

}  // namespace zrsched
