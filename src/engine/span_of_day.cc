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

CTime OnTheHoursTestDay(int64_t second_of_day) { return OnTheHoursTestDay(0, 0, static_cast<unsigned>(second_of_day)); }

// The first second of the day whose time on the test day is at or after
// (or, when `strictly`, after) t; 86400 when there is none. The times of
// the seconds of a day only ever grow, even across a clock change.
int64_t FirstSecondReaching(CTime t, bool strictly) {
  int64_t low = 0;
  int64_t high = kSecondsPerDay;
  while (low < high) {
    const int64_t middle = low + (high - low) / 2;
    const CTime at = OnTheHoursTestDay(middle);
    const bool reaches = strictly ? at > t : at >= t;
    (reaches ? high : low) = reaches ? middle : middle + 1;
  }
  return low;
}

// On a test day with a clock change the span is found second by second of
// the day, by its times: [first reaching from, last not past to], or for a
// span crossing midnight everything but the seconds strictly between.
SpanOfDay SpanOnAChangingDay(CTime from, CTime to) {
  if (from == to) return SpanOfDay{0, 0};
  const int64_t first_in = FirstSecondReaching(from, false);
  const int64_t last_in = FirstSecondReaching(to, true) - 1;
  if (from < to) return first_in <= last_in ? SpanOfDay{first_in, last_in} : SpanOfDay{0, 0};
  return first_in > last_in ? SpanOfDay{first_in, last_in} : SpanOfDay{0, kSecondsPerDay - 1};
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

// A free second is the second itself, the one after the span's end, or
// on the next day its first second or the one after the span's end there.
int64_t SpanOfDay::NextFreeSecond(int64_t second_of_day) const {
  const int64_t after_end = std::clamp<int64_t>(to + 1, 0, kSecondsPerDay);
  int64_t candidates[] = {second_of_day, after_end, kSecondsPerDay, kSecondsPerDay + after_end};
  std::sort(std::begin(candidates), std::end(candidates));
  for (const int64_t candidate : candidates) {
    if (candidate >= second_of_day && !Holds(candidate % kSecondsPerDay)) return candidate;
  }
  return 2 * kSecondsPerDay;
}

SpanOfDay SecondsOfSpan(const ne_pas_entre& span) {
  // Equal ends exclude nothing, wherever they would lie.
  if (span.fromHour == span.toHour && span.fromMinute == span.toMinute && span.fromSecond == span.toSecond) {
    return SpanOfDay{0, 0};
  }
  const CTime from = OnTheHoursTestDay(span.fromHour, span.fromMinute, span.fromSecond);
  const CTime to = OnTheHoursTestDay(span.toHour, span.toMinute, span.toSecond);
  const CTime midnight = OnTheHoursTestDay(0, 0, 0);
  if (SecondsBetween(midnight, OnTheHoursTestDay(23, 59, 59)) != kSecondsPerDay - 1) {
    return SpanOnAChangingDay(from, to);
  }
  return SpanOfDay{SecondsBetween(midnight, from), SecondsBetween(midnight, to)};
}

}  // namespace zrsched
