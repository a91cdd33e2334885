#pragma once

// The start of a task as its DateHour reads, and the clock arithmetic that
// every scheduling member shares.

#include <cstdint>

#include "zrsched/ctime.h"
#include "zrsched/task_config.h"

namespace zrsched {

// The six start-time fields of DateHour, month 1-12 as written (not
// normalised).
struct StartFields {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
};

StartFields ReadStartFields(const CTaskConfig& task);

// The start fields as a time: the earliest instant showing them, or, for a
// reading a forward change skips, the reading taken with the offset before
// the change.
CTime StartTimeOf(const StartFields& start);

// Month sums are kept in 64 bits: a period of months near the 32-bit limit
// added to the start month would overflow otherwise.
struct YearMonth {
  int64_t year;
  int64_t month;
};

// A month number above 11 carried into the year: month 12 becomes month 0
// of the next year, which a time normalises back to December, and month 13
// January of the next year.
YearMonth CarryMonths(int64_t year, int64_t month);

// The start's day and time of day in month `month` of `year`, the month
// carried first, the day normalised as mktime does (31 April is 1 May); the
// time -1 when no time can hold it.
CTime MonthlyOccurrence(const StartFields& start, int64_t year, int64_t month);

// Months from the start month to the local month of t, counted across
// years; negative when t's month lies before the start month.
int MonthsAfterStart(const StartFields& start, CTime t);

// Seconds of a span from one time to another, daylight changes included.
inline int64_t SecondsBetween(CTime from, CTime to) { return (to - from).GetTotalSeconds(); }

// numerator / denominator rounded up. REQUIRES: denominator > 0.
inline int64_t CeilDiv(int64_t numerator, int64_t denominator) {
  return numerator / denominator + (numerator % denominator > 0 ? 1 : 0);
}

}  // namespace zrsched
