/*
 * Turns a holiday list into sorted, distinct day numbers, keeping only entries that are real
 * "dd/mm/yyyy" dates, and stores for each day the end of its run of consecutive days. DaysFrom
 * then needs one binary search and one array read.
 */
#include "engine/holiday_calendar.h"

#include <algorithm>
#include <optional>

namespace zrsched {

namespace {

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
int64_t DayNumber(int64_t year, int64_t month, int64_t day) {
  // January and February count as the end of the previous year, so a leap day is the last day of
  // its year. (153 * 0 + 2) / 5 makes 1 March day 0.
  year -= month <= 2 ? 1 : 0;
  // Rounds the division down for negative years.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // Traced for 1 January 1970: year 1969, era 4, year_of_era 369, day_of_year 306, day_of_era
  // 135080, result 0.
  return era * 146097 + day_of_era - 719468;
}

bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int64_t DaysInMonth(int64_t year, int64_t month) {
  constexpr int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<int64_t> Digits(const char* text, int count) {
  int64_t value = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The day whose date text is the entry: "dd/mm/yyyy" of a real date. Every
// local date a time holds (1901 to 2038) has that form, so no other entry
// can equal a date text.
std::optional<int64_t> DayOfEntry(const CString& entry) {
  // A year text starting with '0' is rejected, since no date a time holds has one.
  if (entry.GetLength() != 10 || entry[2] != '/' || entry[5] != '/' || entry[6] == '0') return std::nullopt;
  const char* text = entry.GetString();
  const std::optional<int64_t> day = Digits(text, 2);
  const std::optional<int64_t> month = Digits(text + 3, 2);
  const std::optional<int64_t> year = Digits(text + 6, 4);
  // Digits refuses any sign or space, so an entry such as " 1/01/2020" is skipped.
  if (!day || !month || !year || *month < 1 || *month > 12) return std::nullopt;
  if (*day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
  return DayNumber(*year, *month, *day);
}

}  // namespace

HolidayCalendar::HolidayCalendar(const strListDate& list) {
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    if (const std::optional<int64_t> day = DayOfEntry(list.GetNext(pos))) days_.push_back(*day);
  }
  std::sort(days_.begin(), days_.end());
  // Duplicates go first, because the run test below compares neighbours for a difference of
  // exactly one.
  days_.erase(std::unique(days_.begin(), days_.end()), days_.end());
  run_ends_.resize(days_.size());
  // Walks backwards so that run_ends_[i + 1] is already set when i reads it. For days 10, 11, 12
  // and 20, run_ends_ is 13, 13, 13, 21.
  for (size_t i = days_.size(); i-- > 0;) {
    const bool run_goes_on = i + 1 < days_.size() && days_[i + 1] == days_[i] + 1;
    run_ends_[i] = run_goes_on ? run_ends_[i + 1] : days_[i] + 1;
  }
}

int64_t HolidayCalendar::DaysFrom(int64_t day) const {
  const auto found = std::lower_bound(days_.begin(), days_.end(), day);
  if (found == days_.end() || *found != day) return 0;
  // With the runs above, DaysFrom(11) is 13 - 11 = 2, and DaysFrom(13) is 0.
  return run_ends_[static_cast<size_t>(found - days_.begin())] - day;
}

}  // namespace zrsched
