#include <algorithm>
#include <optional>

#include "platform/time_zone.h"

namespace zrsched {

namespace {

constexpr int64_t kLookEvery = 2 * 86400;

// The first instant of (same, other] whose setting differs from the one at
// `same`, `other` being such an instant. REQUIRES: the clock changes once
// at most between them.
int64_t FirstOtherSetting(int64_t same, int64_t other) {
  const ClockSetting setting = SettledClockSettingAt(same);
  while (other - same > 1) {
    const int64_t middle = same + (other - same) / 2;
    (SettledClockSettingAt(middle) == setting ? same : other) = middle;
  }
  return other;
}

}  // namespace

ClockSetting SettledClockSettingAt(int64_t instant) {
  struct tm local;
  if (!SettledLocalClockFields(instant, &local)) return {};
  return {UtcOffsetOf(local, instant), local.tm_isdst > 0};
}

std::optional<int64_t> SettledClockChangeAfter(int64_t from, int64_t until) {
  const ClockSetting setting = SettledClockSettingAt(from);
  for (int64_t before = from; before < until;) {
    const int64_t after = std::min(before + kLookEvery, until);
    if (!(SettledClockSettingAt(after) == setting)) return FirstOtherSetting(before, after);
    before = after;
  }
  return std::nullopt;
}

std::optional<int64_t> SettledClockChangeBefore(int64_t at, int64_t since) {
  const ClockSetting setting = SettledClockSettingAt(at);
  for (int64_t after = at; after > since;) {
    const int64_t before = std::max(after - kLookEvery, since);
    if (!(SettledClockSettingAt(before) == setting)) return FirstOtherSetting(before, after);
    after = before;
  }
  return std::nullopt;
}

}  // namespace zrsched
