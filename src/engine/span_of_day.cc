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

// The first second of the test day whose time lies `shift` further from
// midnight than it reads. REQUIRES: the last second of the day does.
int64_t FirstShifted(CTime midnight, int64_t shift) {
  int64_t low = 0;
  int64_t high = kSecondsPerDay - 1;
  while (low < high) {
    const int64_t middle = low + (high - low) / 2;
    const bool shifted = SecondsBetween(midnight, OnTheHoursTestDay(middle)) == middle + shift;
    (shifted ? high : low) = shifted ? middle : middle + 1;
  }
  return low;
}

}  // namespace

bool SpanOfDay::Holds(int64_t second_of_day) const {
  if (from == to) return false;
  const int64_t at = second_of_day >= split ? second_of_day + shift : second_of_day;
  if (from < to) return from <= at && at <= to;
  return !(to < at && at < from);
}

void SpanOfDay::FreeStretchStarts(int64_t (&starts)[4]) const {
  starts[0] = 0;
  starts[1] = std::min(split, kSecondsPerDay);
  starts[2] = std::clamp<int64_t>(to + 1, 0, kSecondsPerDay);
  starts[3] = std::clamp<int64_t>(to + 1 - shift, 0, kSecondsPerDay);
}

bool SpanOfDay::CoversTheWholeDay() const {
  int64_t starts[4];
  FreeStretchStarts(starts);
  return std::all_of(std::begin(starts), std::end(starts),
                     [this](int64_t second) { return second == kSecondsPerDay || Holds(second); });
}

int64_t SpanOfDay::NextFreeSecond(int64_t second_of_day) const {
  int64_t starts[4];
  FreeStretchStarts(starts);
  int64_t first_free = Holds(second_of_day) ? 2 * kSecondsPerDay : second_of_day;
  for (const int64_t start : starts) {
    for (const int64_t candidate : {start, kSecondsPerDay + start}) {
      if (candidate >= second_of_day && candidate < first_free && !Holds(candidate % kSecondsPerDay)) {
        first_free = candidate;
      }
    }
  }
  return first_free;
}

SpanOfDay SecondsOfSpan(const ne_pas_entre& span) {
  // Equal ends exclude nothing, wherever they would lie.
  if (span.fromHour == span.toHour && span.fromMinute == span.toMinute && span.fromSecond == span.toSecond) {
    return SpanOfDay{};
  }
  const CTime midnight = OnTheHoursTestDay(0, 0, 0);
  SpanOfDay seconds;
  seconds.from = SecondsBetween(midnight, OnTheHoursTestDay(span.fromHour, span.fromMinute, span.fromSecond));
  seconds.to = SecondsBetween(midnight, OnTheHoursTestDay(span.toHour, span.toMinute, span.toSecond));
  seconds.shift = SecondsBetween(midnight, OnTheHoursTestDay(kSecondsPerDay - 1)) - (kSecondsPerDay - 1);
  if (seconds.shift != 0) seconds.split = FirstShifted(midnight, seconds.shift);
  return seconds;
}

}  // namespace zrsched
