#include "engine/day_repetition.h"

namespace zrsched {

namespace {

// The clock reading of t as a count of seconds.
int64_t ClockReading(CTime t) {
  struct tm local;
  return int64_t{t.GetTime()} + t.GetLocalTm(&local)->tm_gmtoff;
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
  for (const KnownAdvance& known : known_advances_) {
    if (known.utc_offset == local.tm_gmtoff && known.daylight == local.tm_isdst) return known.advance;
  }
  const int64_t advance = SecondsBetween(t, WallClock(t));
  known_advances_.push_back({local.tm_gmtoff, local.tm_isdst, advance});
  return advance;
}

int64_t DayRepetition::Shift(int64_t k) const {
  const CTime occurrence = Occurrence(k);
  return SecondsBetween(start_wall_, occurrence) + DaylightAdvance(occurrence) - k * period_;
}

// Between two occurrences with the same shift there is no clock change (the
// occurrences skipped here lie within about a day, and clocks change at
// most once in a day), so their clock times are evenly spaced by the
// period and every one before the returned k lies before `until`.
int64_t DayRepetition::FirstReaching(int64_t k, CTime until) const {
  const int64_t steps = CeilDiv(SecondsBetween(ClockTime(k), until), period_);
  if (steps <= 1) return k + 1;
  if (Shift(k + steps - 1) != Shift(k)) return k + 1;
  return k + steps;
}

int64_t DayRepetition::FirstOccurrenceFrom(int64_t seconds) const {
  return std::max<int64_t>(1, CeilDiv(seconds - start_.GetTime(), period_));
}

int64_t DayRepetition::Phase(int64_t k) const { return ClockReading(ClockTime(k)) - start_reading_ - k * period_; }

}  // namespace zrsched
