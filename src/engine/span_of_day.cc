#include "engine/span_of_day.h"

#include <algorithm>

#include "engine/start_time.h"

namespace zrsched {

namespace {

// The hours test places every time of day on 1 January 1980, each member
// read as a signed field of a time.
CTime OnTheHoursTestDay(unsigned hour, unsigned minute, unsigned second) {
  return CTime(1980, 1, 1, static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second), -1);
}

}  // namespace

bool SpanOfDay::Holds(int64_t second_of_day) const {
  if (from == to) return false;
  if (from < to) return from <= second_of_day && second_of_day <= to;
  return !(to < second_of_day && second_of_day < from);
}

bool SpanOfDay::CoversTheWholeDay() const {
  if (from == to) return false;
  if (from < to) return from <= 0 && to >= kSecondsPerDay - 1;
  // No second lies strictly between the to-time and the from-time.
  return std::max<int64_t>(to + 1, 0) > std::min<int64_t>(from - 1, kSecondsPerDay - 1);
}

int64_t SpanOfDay::Length() const {
  if (from == to) return 0;
  const int64_t first = std::max<int64_t>(from, 0);
  const int64_t last = std::min<int64_t>(to, kSecondsPerDay - 1);
  if (from < to) return std::max<int64_t>(last - first + 1, 0);
  // Crossing midnight: the day less the seconds strictly between the ends.
  const int64_t free_from = std::max<int64_t>(to + 1, 0);
  const int64_t free_to = std::min<int64_t>(from - 1, kSecondsPerDay - 1);
  return kSecondsPerDay - std::max<int64_t>(free_to - free_from + 1, 0);
}

std::optional<SpanOfDay> SecondsOfSpan(const ne_pas_entre& span) {
  // Equal ends exclude nothing, wherever they would lie.
  if (span.fromHour == span.toHour && span.fromMinute == span.toMinute && span.fromSecond == span.toSecond) {
    return SpanOfDay{0, 0};
  }
  const CTime midnight = OnTheHoursTestDay(0, 0, 0);
  if (SecondsBetween(midnight, OnTheHoursTestDay(23, 59, 59)) != kSecondsPerDay - 1) return std::nullopt;
  return SpanOfDay{SecondsBetween(midnight, OnTheHoursTestDay(span.fromHour, span.fromMinute, span.fromSecond)),
                   SecondsBetween(midnight, OnTheHoursTestDay(span.toHour, span.toMinute, span.toSecond))};
}

}  // namespace zrsched
