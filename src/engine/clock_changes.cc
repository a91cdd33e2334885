/*
 * Brackets the first change of local UTC offset or daylight flag by sampling the zone every two
 * days from `from` and comparing each sample with the setting at `from`.
 */
#include "engine/clock_changes.h"

#include <algorithm>
#include <limits>

#include "platform/time_zone.h"
#include "zrsched/ctime.h"

namespace zrsched {

namespace {

constexpr int64_t kStep = 2 * 86400;

struct ClockSetting {
  long utc_offset;
  int daylight;

  bool operator==(const ClockSetting&) const = default;
};

ClockSetting SettingAt(int64_t seconds) {
  const CTime t(static_cast<__time32_t>(seconds));
  struct tm local;
  t.GetLocalTm(&local);
  return {UtcOffsetOf(local, t.GetTime()), local.tm_isdst};
}

}  // namespace

std::optional<ClockChangeBracket> NextClockChange(int64_t from, int64_t until) {
  // Both bounds are kept within what a 32-bit time holds, since SettingAt casts its argument to
  // one.
  from = std::clamp<int64_t>(from, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  until = std::min<int64_t>(until, std::numeric_limits<int32_t>::max());
  const ClockSetting setting = SettingAt(from);
  for (int64_t before = from; before < until;) {
    // The last step stops at until, so a change inside a shorter final step is still found.
    const int64_t after = std::min(before + kStep, until);
    if (!(SettingAt(after) == setting)) return ClockChangeBracket{before, after};
    before = after;
  }
  return std::nullopt;
}

}  // namespace zrsched
