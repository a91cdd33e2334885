#pragma once

// The excluded span of the day as the hours test compares it. The test
// places the span's ends and the time of day tested on one day, 1 January
// 1980, so whether a time of day lies in the span depends on its second of
// the day alone, and a search works the span out once and tests seconds of
// the day.
//
// The ends are seconds from the test day's midnight, members out of their
// usual ranges normalised as a time's fields are (00:00:00-24:00:00 ends at
// the next midnight, -1:00:00 is an hour before this one). Where the zone
// changes its clock on the test day, the seconds of the day from the change
// on lie `shift` seconds further from midnight than they read.

#include <cstdint>

#include "zrsched/schedule_records.h"

namespace zrsched {

inline constexpr int64_t kSecondsPerDay = 86400;

struct SpanOfDay {
  int64_t from = 0;
  int64_t to = 0;
  int64_t split = kSecondsPerDay;
  int64_t shift = 0;

  // Whether the second of the day lies in the span, as the hours test
  // answers: both ends included, a span whose from-time is later than its
  // to-time crossing midnight.
  bool Holds(int64_t second_of_day) const;
  // Every second of the day lies in the span.
  bool CoversTheWholeDay() const;
  // The first second at or after second_of_day, counted from the same
  // midnight (so past 86399 on the next day), that the span leaves free.
  // REQUIRES: !CoversTheWholeDay().
  int64_t NextFreeSecond(int64_t second_of_day) const;

 private:
  // The seconds that may begin a stretch of free seconds: the day's first,
  // the change's, and those just after the span's end, read either side of
  // the change.
  void FreeStretchStarts(int64_t (&starts)[4]) const;
};

SpanOfDay SecondsOfSpan(const ne_pas_entre& span);

}  // namespace zrsched
