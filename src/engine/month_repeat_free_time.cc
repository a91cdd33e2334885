#include <optional>

#include "engine/free_time_search.h"
#include "engine/search_bound.h"
#include "engine/start_time.h"

namespace zrsched {

namespace {

// A month that a time cannot hold (after January 2038) ends the search.
bool Representable(CTime occurrence) { return occurrence.GetTime() != -1; }

// The first occurrence month base + j * period (j = 1, 2, ...) that the
// task's exclusions allow, within the search's months.
std::optional<CTime> FirstAllowedMonth(const CTaskConfig& task, const StartFields& start, YearMonth base,
                                       int64_t period) {
  for (int64_t j = 1; j * period <= kSearchMonths; ++j) {
    const CTime occurrence = MonthlyOccurrence(start, base.year, base.month + j * period);
    if (!Representable(occurrence)) break;
    if (task.Exclusion(occurrence) == 0) return occurrence;
  }
  return std::nullopt;
}

int BeforeStart(const CTaskConfig& task, const StartFields& start, int64_t period, CTime now) {
  const CTime start_time = StartTimeOf(start);
  if (task.Exclusion(start_time) == 0) return AnswerSeconds(SecondsBetween(now, start_time));
  const std::optional<CTime> occurrence = FirstAllowedMonth(task, start, {start.year, start.month}, period);
  return occurrence ? AnswerSeconds(SecondsBetween(now, *occurrence)) : 0;
}

// From the first whole number of periods that reaches now's month; an
// occurrence earlier in now's month than now means "run at once" (1). A
// period so long that its first occurrence lies past what a time holds
// answers as the search's end does.
int FromStartOn(const CTaskConfig& task, const StartFields& start, int64_t period, CTime now) {
  const int64_t months = MonthsAfterStart(start, now);
  const int64_t periods = months <= period ? 1 : CeilDiv(months, period);
  const YearMonth first = CarryMonths(start.year, start.month + period * periods);
  CTime occurrence = MonthlyOccurrence(start, first.year, first.month);
  if (!Representable(occurrence)) return 0;
  if (task.Exclusion(occurrence) == 1) {
    const std::optional<CTime> allowed = FirstAllowedMonth(task, start, first, period);
    if (!allowed) return 0;
    occurrence = *allowed;
  }
  const int64_t remaining = SecondsBetween(now, occurrence);
  return remaining < 1 ? 1 : AnswerSeconds(remaining);
}

}  // namespace

int MonthRepeatFreeTime(const CTaskConfig& task, CTime now) {
  const int64_t period = static_cast<int32_t>(task.Freq.GetMois());
  if (period <= 0) return 0;
  const StartFields start = ReadStartFields(task);
  if (now < StartTimeOf(start)) return BeforeStart(task, start, period, now);
  return FromStartOn(task, start, period, now);
}

}  // namespace zrsched
