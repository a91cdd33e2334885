#pragma once

// The excluded span of the day as the hours test compares it: its ends as
// seconds from midnight, members out of their usual ranges normalised as a
// time's fields are (00:00:00-24:00:00 ends at the next midnight,
// -1:00:00 is an hour before this one). The hours test places the span and
// the time of day tested on one day, so whether a time of day lies in the
// span depends on its second of the day alone; a search works the span out
// once and tests seconds of the day.

#include <cstdint>
#include <ctime>

#include "zrsched/schedule_records.h"

namespace zrsched {

inline constexpr int64_t kSecondsPerDay = 86400;

struct SpanOfDay {
  int64_t from;
  int64_t to;

  // Whether the second of the day lies in the span, as the hours test
  // answers: both ends included, a span whose from-time is later than its
  // to-time crossing midnight.
  bool Holds(int64_t second_of_day) const;
  // Every second of the day lies in the span.
  bool CoversTheWholeDay() const;
  // How many seconds of the day lie in the span.
  int64_t Length() const;
  // The first second at or after second_of_day, counted from the same
  // midnight (so past 86399 on the next day), that the span leaves free.
  // REQUIRES: !CoversTheWholeDay().
  int64_t NextFreeSecond(int64_t second_of_day) const;
};

// The second of the day of local fields.
inline int64_t SecondOfDay(const struct tm& local) { return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec; }

SpanOfDay SecondsOfSpan(const ne_pas_entre& span);

}  // namespace zrsched
