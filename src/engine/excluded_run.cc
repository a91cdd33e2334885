#include "engine/excluded_run.h"

#include <cstdint>

#include "engine/start_time.h"

namespace zrsched {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

struct tm LocalFieldsOf(CTime t) {
  struct tm local;
  t.GetLocalTm(&local);
  return local;
}

int64_t SecondOfDay(const struct tm& local) { return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec; }

bool SameDate(const struct tm& a, const struct tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

// The local date only changes forwards over [from, until) unless the clock
// goes back across midnight; a clock put back by less than the time of day
// at `from` stays within from's date.
CTime NextLocalDay(CTime t) {
  const struct tm local = LocalFieldsOf(t);
  const CTime midnight(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday + 1, 0, 0, 0, -1);
  const struct tm last = LocalFieldsOf(midnight - CTimeSpan(1));
  const int64_t clock_put_back = local.tm_gmtoff - last.tm_gmtoff;
  const bool whole_day = midnight > t && SameDate(local, last) && clock_put_back <= SecondOfDay(local);
  return whole_day ? midnight : t + CTimeSpan(1);
}

int64_t SecondOfDay(unsigned hour, unsigned minute, unsigned second) {
  return int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
}

bool InUsualRanges(unsigned hour, unsigned minute, unsigned second) { return hour < 24 && minute < 60 && second < 60; }

// One second past the span's end, at the first to-time after t: the same
// day when t is not later in the day than the to-time, else the next day.
// Without a clock change in between, the clock moves from t's time of day
// forwards to the to-time, inside the span all along.
CTime AfterExcludedSpan(const ne_pas_entre& span, CTime t) {
  const CTime one_second_on = t + CTimeSpan(1);
  if (!InUsualRanges(span.fromHour, span.fromMinute, span.fromSecond) ||
      !InUsualRanges(span.toHour, span.toMinute, span.toSecond))
    return one_second_on;
  const struct tm local = LocalFieldsOf(t);
  const int64_t span_end = SecondOfDay(span.toHour, span.toMinute, span.toSecond);
  const int day_after = SecondOfDay(local) <= span_end ? 0 : 1;
  const CTime until(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday + day_after, static_cast<int>(span.toHour),
                    static_cast<int>(span.toMinute), static_cast<int>(span.toSecond) + 1, -1);
  const CTime last = until - CTimeSpan(1);
  const bool whole_span = until > t && SecondsBetween(t, until) <= kSecondsPerDay &&
                          LocalFieldsOf(last).tm_gmtoff == local.tm_gmtoff && span.CheckOutHour(last) == 1;
  return whole_span ? until : one_second_on;
}

}  // namespace

CTime ExcludedUntil(const CTaskConfig& task, CTime t, ExclusionReason reason) {
  return reason == ExclusionReason::kExcludedHours ? AfterExcludedSpan(task.Exclus.Hours, t) : NextLocalDay(t);
}

}  // namespace zrsched
