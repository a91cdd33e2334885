#include "engine/occurrence_search.h"

#include <limits>

#include "engine/clock_changes.h"
#include "engine/excluded_run.h"
#include "engine/exclusion.h"
#include "engine/holiday_calendar.h"
#include "engine/span_of_day.h"
#include "engine/weekly_pattern.h"

namespace zrsched {

namespace {

// Why an occurrence is excluded, and for a week day or a holiday how many
// whole days from its date on are excluded with it.
struct Verdict {
  ExclusionReason reason;
  int64_t days;
};

class OccurrenceSearch {
 public:
  OccurrenceSearch(const CTaskConfig& task, const DayRepetition& repetition, int64_t last, const SkipOccurrence& skip)
      : task_(task),
        repetition_(repetition),
        last_(last),
        skip_(skip),
        span_(SecondsOfSpan(task.Exclus.Hours)),
        pattern_(repetition.Period()) {}

  std::optional<int64_t> From(int64_t k) {
    while (repetition_.OccurrenceSeconds(k) <= last_) {
      if (const std::optional<int64_t> after_skipped = skip_ ? skip_(k) : std::nullopt) {
        pattern_.Passed();
        k = *after_skipped;
        continue;
      }
      // A clock time past what a time holds ends the search as its bound does.
      const int64_t clock_seconds = repetition_.ClockSeconds(k);
      if (clock_seconds > std::numeric_limits<int32_t>::max()) return std::nullopt;
      const CTime clock_time(static_cast<__time32_t>(clock_seconds));
      struct tm local;
      clock_time.GetLocalTm(&local);
      // Worked out before the test only once some phase is proven.
      const std::optional<int64_t> phase =
          pattern_.ProvesAny() ? std::optional<int64_t>(repetition_.Phase(k, clock_time, local)) : std::nullopt;
      if (phase && pattern_.Proves(*phase) && repetition_.OccurrenceSeconds(k) > tested_until_) {
        const std::optional<int64_t> near_change = NearNextClockChange(k);
        if (!near_change) return std::nullopt;
        pattern_.Passed();
        k = *near_change;
        continue;
      }
      const Verdict verdict = Test(clock_time, local);
      if (verdict.reason == ExclusionReason::kAllowed) return k;
      const int64_t next = NextToTest(k, clock_time, verdict);
      pattern_.Covered(k, next,
                       verdict.reason == ExclusionReason::kHoliday
                           ? std::nullopt
                           : CommonPhase(k, next, phase ? *phase : repetition_.Phase(k, clock_time, local)));
      k = next;
    }
    return std::nullopt;
  }

 private:
  // An excluded run lasts its days or the span's length, and at most what
  // a clock put back adds: a longer period has no occurrence inside it to
  // step over.
  int64_t NextToTest(int64_t k, CTime clock_time, const Verdict& verdict) const {
    const bool by_hours = verdict.reason == ExclusionReason::kExcludedHours;
    const int64_t longest_run =
        (by_hours ? (span_ ? span_->Length() : 0) : verdict.days * kSecondsPerDay) + kLargestShift;
    if (repetition_.Period() > longest_run) return k + 1;
    return repetition_.FirstReaching(k, ExcludedUntil(span_, clock_time, verdict.reason, verdict.days));
  }

  // The exclusion test, in its order: the hours by the span worked out
  // once, the holidays looked up in a calendar made at the search's first
  // holiday test.
  Verdict Test(CTime clock_time, const struct tm& local) {
    if (task_.Exclus.CheckOutDay(static_cast<unsigned>(local.tm_wday + 1)) == 1) {
      return {ExclusionReason::kExcludedWeekDay, ExcludedWeekDaysFrom(local)};
    }
    const bool in_span = span_ ? span_->Holds(SecondOfDay(local)) : task_.Exclus.CheckOutHour(clock_time) == 1;
    if (in_span) return {ExclusionReason::kExcludedHours, 1};
    if (!holidays_) holidays_.emplace(ApplicableHolidays(task_));
    const int64_t holidays = holidays_->DaysFrom(local);
    return {holidays > 0 ? ExclusionReason::kHoliday : ExclusionReason::kAllowed, holidays};
  }

  // Consecutive excluded week days from the local date's on (fewer than
  // seven: a task with every week day excluded is never searched).
  int64_t ExcludedWeekDaysFrom(const struct tm& local) const {
    int64_t days = 1;
    while (days < 7 && task_.Exclus.CheckOutDay(static_cast<unsigned>((local.tm_wday + days) % 7 + 1)) == 1) ++days;
    return days;
  }

  // The phase of occurrences k to next - 1, none when a clock change near
  // any of them may set one apart.
  std::optional<int64_t> CommonPhase(int64_t k, int64_t next, int64_t phase) const {
    if (next == k + 1) return phase;
    const bool change_near = NextClockChange(repetition_.OccurrenceSeconds(k) - kLargestShift,
                                             repetition_.OccurrenceSeconds(next - 1) + kLargestShift)
                                 .has_value();
    return change_near ? std::nullopt : std::optional<int64_t>(phase);
  }

  // Every occurrence at the current phase is excluded, and the phase holds
  // until the next clock change: the first occurrence near it at or after k
  // is the next to test, none past last.
  std::optional<int64_t> NearNextClockChange(int64_t k) {
    const int64_t from = repetition_.OccurrenceSeconds(k) - kLargestShift;
    const std::optional<ClockChangeBracket> change = NextClockChange(from, last_ + kLargestShift);
    if (!change) return std::nullopt;
    tested_until_ = change->after + kLargestShift;
    return std::max(k, repetition_.FirstOccurrenceFrom(change->before - kLargestShift));
  }

  const CTaskConfig& task_;
  const DayRepetition& repetition_;
  int64_t last_;
  const SkipOccurrence& skip_;
  const std::optional<SpanOfDay> span_;
  WeeklyPattern pattern_;
  std::optional<HolidayCalendar> holidays_;
  int64_t tested_until_ = std::numeric_limits<int64_t>::min();
};

}  // namespace

std::optional<int64_t> FirstAllowedOccurrence(const CTaskConfig& task, const DayRepetition& repetition, int64_t first,
                                              int64_t last, const SkipOccurrence& skip) {
  return OccurrenceSearch(task, repetition, last, skip).From(first);
}

}  // namespace zrsched
