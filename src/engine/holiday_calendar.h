#pragma once

// A holiday list read once for a search that tests many dates against it:
// each entry that the date text of a day can equal, as the day's number,
// so that a date is looked up by a binary search and a run of consecutive
// holidays is stepped over at once.

#include <cstdint>
#include <vector>

#include "zrsched/schedule_records.h"

namespace zrsched {

class HolidayCalendar {
 public:
  explicit HolidayCalendar(const strListDate& list);

  // How many consecutive days, from the day (counted from 1 January 1970)
  // on, the list holds: 0 when it does not hold the day.
  int64_t DaysFrom(int64_t day) const;

 private:
  // Sorted day numbers, each with the number of the day after its run of
  // consecutive holidays.
  std::vector<int64_t> days_;
  std::vector<int64_t> run_ends_;
};

}  // namespace zrsched
