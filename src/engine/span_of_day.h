#pragma once

// The excluded span of the day as the hours test compares it: its ends as
// seconds from midnight, members out of their usual ranges normalised as a
// time's fields are (00:00:00-24:00:00 ends at the next midnight,
// -1:00:00 is an hour before this one). The hours test places the span and
// the time of day tested on one day; on a day without a clock change a
// time of day lies in the span exactly when its second of the day does, so
// a search works the span out once and tests seconds of the day.

#include <cstdint>
#include <ctime>
#include <optional>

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
};

// The second of the day of local fields.
inline int64_t SecondOfDay(const struct tm& local) { return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec; }

// None when the span cannot be laid on the seconds of a day: the day the
// hours test places it on has a clock change.
std::optional<SpanOfDay> SecondsOfSpan(const ne_pas_entre& span);

}  // namespace zrsched
