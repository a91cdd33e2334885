#include "engine/day_repetition.h"
#include "engine/free_time_search.h"
#include "engine/occurrence_search.h"
#include "engine/search_bound.h"

namespace zrsched {

namespace {

constexpr int kMarch = 3;
constexpr int64_t kOneHour = 3600;

int LocalMonth(CTime t) {
  struct tm local;
  return t.GetLocalTm(&local)->tm_mon + 1;
}

// The occurrence's clock time falls where the clock jumps forward between
// now and the occurrence (the shift is negative). In March the shift in
// either direction gets this treatment.
bool NeedsSkippedHourTreatment(int64_t shift, CTime occurrence) {
  return shift < 0 || (shift != 0 && LocalMonth(occurrence) == kMarch);
}

// No clock change lies between now and an hour before the occurrence.
bool NoClockChangeBefore(CTime now, CTime occurrence) {
  const CTime hour_before = occurrence - CTimeSpan(kOneHour);
  return SecondsBetween(now, hour_before) == SecondsBetween(WallClock(now), WallClock(hour_before));
}

// Passes over the occurrences that fall in the same local hour of the same
// day of the month as the skipped clock time.
SkipOccurrence SameHourAndDayAs(const DayRepetition& repetition, CTime occurrence) {
  struct tm skipped;
  occurrence.GetLocalTm(&skipped);
  return [&repetition, skipped](int64_t k) {
    struct tm local;
    repetition.Occurrence(k).GetLocalTm(&local);
    return local.tm_hour == skipped.tm_hour && local.tm_mday == skipped.tm_mday;
  };
}

int BeforeStart(const CTaskConfig& task, const DayRepetition& repetition, CTime now) {
  const CTime start = repetition.Start();
  if (task.Exclusion(start) == 0) return static_cast<int>(SecondsBetween(now, start));
  const std::optional<int64_t> k = FirstAllowedOccurrence(task, repetition, 1, SearchEnd(start));
  if (!k) return 0;
  return static_cast<int>(SecondsBetween(now, repetition.ClockTime(*k)));
}

int FromStartOn(const CTaskConfig& task, const DayRepetition& repetition, CTime now) {
  const int64_t period = repetition.Period();
  const int64_t elapsed = SecondsBetween(repetition.StartWallClock(), WallClock(now));
  const int64_t last = SearchEnd(now);
  std::optional<int64_t> k =
      FirstAllowedOccurrence(task, repetition, std::max<int64_t>(1, CeilDiv(elapsed, period)), last);
  if (!k) return 0;
  int64_t remaining = *k * period - elapsed;
  const CTime occurrence = now + CTimeSpan(remaining);
  const int64_t shift = remaining - SecondsBetween(WallClock(now), WallClock(occurrence));
  if (NeedsSkippedHourTreatment(shift, occurrence) && NoClockChangeBefore(now, occurrence)) {
    k = FirstAllowedOccurrence(task, repetition, *k, last, SameHourAndDayAs(repetition, occurrence));
    if (!k) return 0;
    remaining = *k * period - elapsed;
  }
  return static_cast<int>(remaining + shift);
}

}  // namespace

int DayRepeatFreeTime(const CTaskConfig& task, CTime now) {
  const int64_t period = static_cast<int32_t>(task.Freq.GetSec());
  if (period <= 0) return 0;
  const DayRepetition repetition(ReadStartFields(task), period);
  if (now < repetition.Start()) return BeforeStart(task, repetition, now);
  return FromStartOn(task, repetition, now);
}

}  // namespace zrsched
