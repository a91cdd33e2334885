#include "engine/day_repetition.h"

#include <algorithm>

#include "platform/time_zone.h"

namespace zrsched {

namespace {

// The clock reading of t as a count of seconds.
int64_t ClockReading(CTime t) {
  struct tm local;
  return int64_t{t.GetTime()} + UtcOffsetOf(*t.GetLocalTm(&local), t.GetTime());
}

}  // namespace

DayRepetition::DayRepetition(const StartFields& start, int64_t period)
    : start_(StartTimeOf(start)),
      start_wall_(StartTimeOf(start, 0)),
      start_reading_(ClockReading(start_)),
      period_(period) {}

int64_t DayRepetition::DaylightAdvance(CTime t) const {
  struct tm local;
  t.GetLocalTm(&local);
  const long utc_offset = UtcOffsetOf(local, t.GetTime());
  for (const KnownAdvance& known : known_advances_) {
    if (known.utc_offset == utc_offset && known.daylight == local.tm_isdst) return known.advance;
  }
  const int64_t advance = SecondsBetween(t, WallClock(t));
  known_advances_.push_back({utc_offset, local.tm_isdst, advance});
  return advance;
}

int64_t DayRepetition::Shift(int64_t k) const {
  const CTime occurrence = Occurrence(k);
  return SecondsBetween(start_wall_, occurrence) + DaylightAdvance(occurrence) - k * period_;
}

int64_t DayRepetition::FirstWithOtherShift(int64_t k, int64_t last) const {
  if (last <= k) return k + 1;
  const int64_t shift = Shift(k);
  if (Shift(last) == shift) return last + 1;
  int64_t same = k;
  int64_t other = last;
  while (other - same > 1) {
    const int64_t middle = same + (other - same) / 2;
    (Shift(middle) == shift ? same : other) = middle;
  }
  return other;
}

// Clock times with k's shift follow k's at whole periods, so all of them
// before `until` lie in the run. In a run longer than twice the largest
// shift, every occurrence from kLargestShift after its start to
// kLargestShift before its end has its clock time inside it, whatever the
// clock does in between; only those near the start need the shift.
int64_t DayRepetition::FirstReaching(int64_t k, CTime until) const {
  const int64_t from = ClockSeconds(k);
  const int64_t to = until.GetTime();
  if (to - from > 2 * kLargestShift) {
    const int64_t near_start_end = FirstOccurrenceFrom(from + kLargestShift);
    const int64_t other_shift = FirstWithOtherShift(k, near_start_end - 1);
    if (other_shift < near_start_end) return other_shift;
    return std::max(k + 1, FirstOccurrenceFrom(to - kLargestShift));
  }
  const int64_t steps = CeilDiv(to - from, period_);
  if (steps <= 1) return k + 1;
  return std::min(k + steps, FirstWithOtherShift(k, k + steps - 1));
}

int64_t DayRepetition::FirstOccurrenceFrom(int64_t seconds) const {
  return std::max<int64_t>(1, CeilDiv(seconds - start_.GetTime(), period_));
}

int64_t DayRepetition::Phase(int64_t k, CTime clock_time, const struct tm& local) const {
  return int64_t{clock_time.GetTime()} + UtcOffsetOf(local, clock_time.GetTime()) - start_reading_ - k * period_;
}

}  // namespace zrsched
