#include "engine/occurrence_search.h"

#include <limits>

#include "engine/clock_changes.h"
#include "engine/excluded_run.h"
#include "engine/exclusion.h"
#include "engine/weekly_pattern.h"

namespace zrsched {

namespace {

// An excluded run lasts at most a day and the hour a clock change adds: a
// longer period never has an occurrence to step over.
constexpr int64_t kLongestExcludedRun = 90000;
// An occurrence whose phase differs from those on either side lies within
// the clock change's size (at most a few hours) of a change.
constexpr int64_t kNearClockChange = 3 * 3600;

class OccurrenceSearch {
 public:
  OccurrenceSearch(const CTaskConfig& task, const DayRepetition& repetition, int64_t last, const SkipOccurrence& skip)
      : task_(task), repetition_(repetition), last_(last), skip_(skip), pattern_(repetition.Period()) {}

  std::optional<int64_t> From(int64_t k) {
    while (repetition_.OccurrenceSeconds(k) <= last_) {
      if (skip_ && skip_(k)) {
        pattern_.Passed();
        ++k;
        continue;
      }
      // A clock time past what a time holds ends the search as its bound does.
      if (repetition_.ClockSeconds(k) > std::numeric_limits<int32_t>::max()) return std::nullopt;
      const std::optional<int64_t> phase = PhaseIfAnyProven(k);
      if (phase && pattern_.Proves(*phase) && repetition_.OccurrenceSeconds(k) > tested_until_) {
        const std::optional<int64_t> near_change = NearNextClockChange(k);
        if (!near_change) return std::nullopt;
        pattern_.Passed();
        k = *near_change;
        continue;
      }
      const CTime clock_time = repetition_.ClockTime(k);
      const ExclusionReason reason = WhyExcluded(task_, clock_time);
      if (reason == ExclusionReason::kAllowed) return k;
      const int64_t next = NextToTest(k, clock_time, reason);
      pattern_.Covered(k, next, reason == ExclusionReason::kHoliday ? std::nullopt : CommonPhase(k, next, phase));
      k = next;
    }
    return std::nullopt;
  }

 private:
  // Worked out only once some phase is proven: until then it is needed
  // only for occurrences excluded by their clock reading.
  std::optional<int64_t> PhaseIfAnyProven(int64_t k) const {
    if (!pattern_.ProvesAny()) return std::nullopt;
    return repetition_.Phase(k);
  }

  // The phase of occurrences k to next - 1, none when it changes among
  // them; between the two ends no second change can hide, as they lie
  // within about a day.
  std::optional<int64_t> CommonPhase(int64_t k, int64_t next, std::optional<int64_t> phase_of_k) const {
    const int64_t phase = phase_of_k ? *phase_of_k : repetition_.Phase(k);
    if (next > k + 1 && repetition_.Phase(next - 1) != phase) return std::nullopt;
    return phase;
  }

  int64_t NextToTest(int64_t k, CTime clock_time, ExclusionReason reason) const {
    if (repetition_.Period() >= kLongestExcludedRun) return k + 1;
    return repetition_.FirstReaching(k, ExcludedUntil(task_, clock_time, reason));
  }

  // Every occurrence at the current phase is excluded, and the phase holds
  // until the next clock change: the first occurrence near it at or after k
  // is the next to test, none past last.
  std::optional<int64_t> NearNextClockChange(int64_t k) {
    const int64_t from = repetition_.OccurrenceSeconds(k) - kNearClockChange;
    const std::optional<ClockChangeBracket> change = NextClockChange(from, last_ + kNearClockChange);
    if (!change) return std::nullopt;
    tested_until_ = change->after + kNearClockChange;
    return std::max(k, repetition_.FirstOccurrenceFrom(change->before - kNearClockChange));
  }

  const CTaskConfig& task_;
  const DayRepetition& repetition_;
  int64_t last_;
  const SkipOccurrence& skip_;
  WeeklyPattern pattern_;
  int64_t tested_until_ = std::numeric_limits<int64_t>::min();
};

}  // namespace

std::optional<int64_t> FirstAllowedOccurrence(const CTaskConfig& task, const DayRepetition& repetition, int64_t first,
                                              int64_t last, const SkipOccurrence& skip) {
  return OccurrenceSearch(task, repetition, last, skip).From(first);
}

}  // namespace zrsched
