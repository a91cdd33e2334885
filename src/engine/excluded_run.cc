#include "engine/excluded_run.h"

#include <algorithm>
#include <optional>

#include "engine/span_of_day.h"
#include "engine/start_time.h"
#include "platform/time_zone.h"

namespace zrsched {

namespace {

struct tm LocalFieldsOf(CTime t) {
  struct tm local;
  t.GetLocalTm(&local);
  return local;
}

bool SameDate(const struct tm& a, const struct tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

// The local midnight `days` days after t's date: the earliest instant whose
// clock shows it, or where the clock jumps over it.
CTime MidnightAfter(const struct tm& local, int64_t days) {
  return CTime(local.tm_year + 1900, local.tm_mon + 1, static_cast<int>(local.tm_mday + days), 0, 0, 0, -1);
}

// Every instant before the midnight after the last day shows one of the
// days, and from t on the date only goes forwards, unless the clock is put
// back across midnight on t's own date to the day before; a clock put back
// on a later day lands on a day of the run.
CTime AfterExcludedDays(CTime t, int64_t days) {
  const struct tm local = LocalFieldsOf(t);
  const CTime first_midnight = MidnightAfter(local, 1);
  const CTime last_second_of_first_day = first_midnight - CTimeSpan(1);
  const struct tm last_of_first_day = LocalFieldsOf(last_second_of_first_day);
  const int64_t clock_put_back =
      UtcOffsetOf(local, t.GetTime()) - UtcOffsetOf(last_of_first_day, last_second_of_first_day.GetTime());
  const bool first_day_whole =
      first_midnight > t && SameDate(local, last_of_first_day) && clock_put_back <= SecondOfDay(local);
  if (!first_day_whole) return t + CTimeSpan(1);
  if (days <= 1) return first_midnight;
  return std::max(first_midnight, MidnightAfter(local, days));
}

long UtcOffsetAt(CTime t) { return UtcOffsetOf(LocalFieldsOf(t), t.GetTime()); }

// The first instant after t and before until whose UTC offset differs from
// t's, or until when there is none. The two lie within about a day, and
// clocks change at most once in that time.
CTime FirstClockChangeBefore(CTime t, CTime until) {
  const long offset = UtcOffsetAt(t);
  if (UtcOffsetAt(until - CTimeSpan(1)) == offset) return until;
  int64_t same = t.GetTime();
  int64_t other = int64_t{until.GetTime()} - 1;
  while (other - same > 1) {
    const int64_t middle = same + (other - same) / 2;
    (UtcOffsetAt(CTime(static_cast<__time32_t>(middle))) == offset ? same : other) = middle;
  }
  return CTime(static_cast<__time32_t>(other));
}

// One second past the span's end, at the first to-time after t: the same
// day when t is not later in the day than the to-time, else the next day.
// Up to a clock change the clock moves from t's time of day forwards to the
// to-time, inside the span all along; past one it may read elsewhere, so
// the run ends there and the search looks again.
CTime AfterExcludedSpan(const std::optional<SpanOfDay>& span, CTime t) {
  const CTime one_second_on = t + CTimeSpan(1);
  if (!span) return one_second_on;
  const struct tm local = LocalFieldsOf(t);
  const int day_after = SecondOfDay(local) <= span->to ? 0 : 1;
  const int64_t span_end = std::clamp<int64_t>(span->to, -1, kSecondsPerDay - 1);
  const CTime until(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday + day_after, 0, 0,
                    static_cast<int>(span_end + 1), -1);
  if (!(until > t) || SecondsBetween(t, until) > kSecondsPerDay + 3600) return one_second_on;
  return FirstClockChangeBefore(t, until);
}

}  // namespace

CTime ExcludedUntil(const std::optional<SpanOfDay>& span, CTime t, ExclusionReason reason, int64_t days) {
  return reason == ExclusionReason::kExcludedHours ? AfterExcludedSpan(span, t) : AfterExcludedDays(t, days);
}

}  // namespace zrsched
