#include "engine/reading_exclusions.h"

#include "engine/exclusion.h"

namespace zrsched {

namespace {

constexpr int kDaysPerWeek = 7;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// Week days numbered as the week-day test numbers them less one: 0 is
// Sunday. 1 January 1970 was a Thursday.
int64_t WeekDayOf(int64_t day) { return (day % kDaysPerWeek + kDaysPerWeek + 4) % kDaysPerWeek; }

}  // namespace

ReadingExclusions::ReadingExclusions(const CTaskConfig& task)
    : task_(task), span_(SecondsOfSpan(task.Exclus.Hours)) {
  for (int day = 0; day < kDaysPerWeek; ++day) {
    week_day_excluded_[day] = task.Exclus.CheckOutDay(static_cast<unsigned>(day + 1)) == 1;
  }
}

int64_t ReadingExclusions::FirstWorthTesting(int64_t reading) {
  const int64_t day = FloorDiv(reading, kSecondsPerDay);
  const int64_t midnight = day * kSecondsPerDay;
  const int64_t second_of_day = reading - midnight;
  const int64_t excluded_week_days = ExcludedWeekDaysFrom(WeekDayOf(day));
  if (excluded_week_days > 0) return midnight + excluded_week_days * kSecondsPerDay;
  if (span_.Holds(second_of_day)) return midnight + span_.NextFreeSecond(second_of_day);
  if (!holidays_) holidays_.emplace(ApplicableHolidays(task_));
  const int64_t holidays = holidays_->DaysFrom(day);
  return holidays > 0 ? midnight + holidays * kSecondsPerDay : reading;
}

// Consecutive excluded week days from this one on (fewer than seven: a task
// with every week day excluded is never searched).
int64_t ReadingExclusions::ExcludedWeekDaysFrom(int64_t week_day) const {
  int64_t days = 0;
  while (days < kDaysPerWeek && week_day_excluded_[(week_day + days) % kDaysPerWeek]) ++days;
  return days;
}

}  // namespace zrsched
