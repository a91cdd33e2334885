#include "engine/day_repetition.h"

#include "engine/excluded_run.h"

namespace zrsched {

DayRepetition::DayRepetition(const StartFields& start, int64_t period)
    : start_(StartTimeOf(start)), start_wall_(StartTimeOf(start, 0)), period_(period) {}

int64_t DayRepetition::Shift(int64_t k) const {
  return SecondsBetween(start_wall_, WallClock(Occurrence(k))) - k * period_;
}

CTime DayRepetition::ClockTime(int64_t k) const { return start_ + CTimeSpan(k * period_ - Shift(k)); }

// Between two occurrences with the same shift there is no clock change (the
// occurrences skipped here lie within about a day, and clocks change at
// most once in a day), so their clock times are evenly spaced by the
// period and every one before the returned k lies before `until`.
int64_t DayRepetition::FirstReaching(int64_t k, CTime until) const {
  const int64_t steps = CeilDiv(SecondsBetween(ClockTime(k), until), period_);
  if (steps <= 1) return k + 1;
  if (Shift(k + steps - 1) != Shift(k)) return k + 1;
  return k + steps;
}

std::optional<int64_t> FirstAllowedOccurrence(const CTaskConfig& task, const DayRepetition& repetition,
                                              int64_t first, int64_t last, const SkipOccurrence& skip) {
  for (int64_t k = first; repetition.OccurrenceSeconds(k) <= last;) {
    if (skip && skip(k)) {
      ++k;
      continue;
    }
    const CTime clock_time = repetition.ClockTime(k);
    const ExclusionReason reason = WhyExcluded(task, clock_time);
    if (reason == ExclusionReason::kAllowed) return k;
    k = repetition.FirstReaching(k, ExcludedUntil(task, clock_time, reason));
  }
  return std::nullopt;
}

}  // namespace zrsched
