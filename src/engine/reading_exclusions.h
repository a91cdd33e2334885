#pragma once

// The task's exclusions as the intra-day search meets them: on local clock
// readings, counts of seconds read as a UTC clock, whose day and second of
// the day follow from the count alone. A whole run of excluded readings is
// passed at once: the rest of a run of excluded week days or of holidays,
// or the rest of the excluded span of the day.

#include <cstdint>
#include <optional>

#include "engine/holiday_calendar.h"
#include "engine/span_of_day.h"
#include "zrsched/task_config.h"

namespace zrsched {

class ReadingExclusions {
 public:
  explicit ReadingExclusions(const CTaskConfig& task);

  // The first reading at or after `reading` that the exclusions may allow:
  // `reading` itself when the task may run then, as Exclusion answers,
  // else the end of the run of excluded readings it lies in.
  // REQUIRES: the task does not exclude every moment (ExcludesEveryMoment).
  int64_t FirstWorthTesting(int64_t reading);

 private:
  int64_t ExcludedWeekDaysFrom(int64_t week_day) const;

  const CTaskConfig& task_;
  // Whether each week day, 0 for Sunday, is excluded.
  bool week_day_excluded_[7];
  const SpanOfDay span_;
  // Read at the first holiday test, as the exclusion test reads them.
  std::optional<HolidayCalendar> holidays_;
};

}  // namespace zrsched
