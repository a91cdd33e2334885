#include <limits>

#include "engine/day_repetition.h"
#include "engine/free_time_search.h"
#include "engine/occurrence_search.h"
#include "engine/search_bound.h"
#include "platform/time_zone.h"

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

// The start of the local hour after t's: every instant from t up to it
// shows t's hour on t's day unless the clock changes in between, in which
// case only t itself is known to.
int64_t EndOfLocalHour(CTime t, const struct tm& local) {
  const CTime next_hour(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour + 1, 0, 0, -1);
  const CTime last_second = next_hour - CTimeSpan(1);
  struct tm last;
  const bool same_offset = next_hour > t && UtcOffsetOf(*last_second.GetLocalTm(&last), last_second.GetTime()) ==
                                                UtcOffsetOf(local, t.GetTime());
  return same_offset ? next_hour.GetTime() : int64_t{t.GetTime()} + 1;
}

// Passes over the occurrences that fall in the same local hour of the same
// day of the month as the skipped clock time, a whole hour of them at once.
SkipOccurrence SameHourAndDayAs(const DayRepetition& repetition, CTime occurrence) {
  struct tm skipped;
  occurrence.GetLocalTm(&skipped);
  return [&repetition, skipped](int64_t k) -> std::optional<int64_t> {
    const CTime at = repetition.Occurrence(k);
    struct tm local;
    at.GetLocalTm(&local);
    if (local.tm_hour != skipped.tm_hour || local.tm_mday != skipped.tm_mday) return std::nullopt;
    return std::max(k + 1, repetition.FirstOccurrenceFrom(EndOfLocalHour(at, local)));
  };
}

// A clock time may read an hour before its occurrence, so a search from
// the start can meet one before now: the search goes on past it.
int BeforeStart(const CTaskConfig& task, const DayRepetition& repetition, CTime now) {
  const CTime start = repetition.Start();
  if (task.Exclusion(start) == 0) return AnswerSeconds(SecondsBetween(now, start));
  const int64_t last = SearchEnd(start);
  std::optional<int64_t> k = FirstAllowedOccurrence(task, repetition, 1, last);
  while (k && repetition.ClockTime(*k) < now) {
    const int64_t shift = SecondsBetween(repetition.ClockTime(*k), repetition.Occurrence(*k));
    k = FirstAllowedOccurrence(task, repetition,
                               std::max(*k + 1, repetition.FirstOccurrenceFrom(int64_t{now.GetTime()} + shift)), last);
  }
  if (!k) return 0;
  return AnswerSeconds(SecondsBetween(now, repetition.ClockTime(*k)));
}

// The time of a count of seconds, none past what a time holds.
std::optional<CTime> RepresentableTime(int64_t seconds) {
  if (seconds > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return CTime(static_cast<__time32_t>(seconds));
}

int FromStartOn(const CTaskConfig& task, const DayRepetition& repetition, CTime now) {
  const int64_t period = repetition.Period();
  const int64_t elapsed = SecondsBetween(repetition.StartWallClock(), WallClock(now));
  const int64_t last = SearchEnd(now);
  std::optional<int64_t> k =
      FirstAllowedOccurrence(task, repetition, std::max<int64_t>(1, CeilDiv(elapsed, period)), last);
  if (!k) return 0;
  int64_t remaining = *k * period - elapsed;
  const std::optional<CTime> occurrence = RepresentableTime(int64_t{now.GetTime()} + remaining);
  if (!occurrence) return 0;
  const int64_t shift = remaining - SecondsBetween(WallClock(now), WallClock(*occurrence));
  if (NeedsSkippedHourTreatment(shift, *occurrence) && NoClockChangeBefore(now, *occurrence)) {
    k = FirstAllowedOccurrence(task, repetition, *k, last, SameHourAndDayAs(repetition, *occurrence));
    if (!k) return 0;
    remaining = *k * period - elapsed;
  }
  // With a start on the other side of a clock change than now, the skipped
  // hour's occurrence can read an hour away from its clock time, and the
  // shift would then point before now: the answer is the first allowed
  // occurrence that the shift leaves at or after now.
  if (remaining + shift < 0) {
    k = FirstAllowedOccurrence(task, repetition, CeilDiv(elapsed - shift, period), last);
    if (!k) return 0;
    remaining = *k * period - elapsed;
  }
  return AnswerSeconds(remaining + shift);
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
