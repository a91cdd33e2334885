#include "engine/clock_periods.h"

#include <optional>

namespace zrsched {

namespace {

// Daylight time lasts years at most (war time lasted three and a half).
constexpr int64_t kLongestDaylightTime = 5 * 366 * 86400;
// Where a period of daylight time has no standard time on either side, it
// is taken to read an hour ahead.
constexpr int64_t kOneHour = 3600;

// The amount of a period with setting, holding `inside`, whose change into
// it is `begins` when known.
int64_t DaylightAmount(const ClockSetting& setting, int64_t inside, std::optional<int64_t> begins) {
  if (!setting.daylight) return 0;
  if (begins) {
    const ClockSetting before = SettledClockSettingAt(*begins - 1);
    if (!before.daylight) return setting.utc_offset - before.utc_offset;
  }
  if (const std::optional<int64_t> ends = SettledClockChangeAfter(inside, inside + kLongestDaylightTime)) {
    const ClockSetting after = SettledClockSettingAt(*ends);
    if (!after.daylight) return setting.utc_offset - after.utc_offset;
  }
  return kOneHour;
}

// The change into the setting at instant, looked for as far back as the
// amount needs it (a period of standard time has none to look for).
std::optional<int64_t> ChangeInto(const ClockSetting& setting, int64_t instant) {
  const int64_t look_back = setting.daylight ? kLongestDaylightTime : kLongestJump;
  return SettledClockChangeBefore(instant, instant - look_back);
}

}  // namespace

int64_t DaylightAmountAt(int64_t instant) {
  const ClockSetting setting = SettledClockSettingAt(instant);
  return DaylightAmount(setting, instant, ChangeInto(setting, instant));
}

ClockPeriod ClockPeriodHolding(int64_t instant) {
  const ClockSetting setting = SettledClockSettingAt(instant);
  const std::optional<int64_t> begins = ChangeInto(setting, instant);
  const int64_t amount = DaylightAmount(setting, instant, begins);
  const bool change_near = begins && instant - *begins < kLongestJump;
  return {begins.value_or(instant), setting, amount, change_near ? DaylightAmountAt(*begins - 1) : amount};
}

ClockPeriod ClockPeriodAfter(const ClockPeriod& before, int64_t change) {
  const ClockSetting setting = SettledClockSettingAt(change);
  return {change, setting, DaylightAmount(setting, change, change), before.daylight_amount};
}

}  // namespace zrsched
