/*
 * Tests whether a time is an occurrence of the task's monthly or intra-day repetition, both
 * counted from the start written in DateHour. A period of zero never matches.
 */
#include "engine/start_time.h"
#include "engine/wall_clock.h"

using zrsched::ReadStartFields;
using zrsched::StartFields;

int CTaskConfig::OKRepeterMois(CTime t) const {
  const unsigned period = Freq.GetMois();
  if (period == 0) return 0;
  const StartFields start = ReadStartFields(*this);
  const int months = zrsched::MonthsAfterStart(start, t);
  // Months before the start month, and months that are not a whole number of periods after it,
  // never match.
  if (months < 0 || static_cast<int64_t>(months) % period != 0) return 0;
  struct tm local;
  t.GetLocalTm(&local);
  // The day must match exactly, so a start on the 31st never matches in a shorter month.
  return local.tm_mday == start.day && local.tm_hour == start.hour && local.tm_min == start.minute &&
                 local.tm_sec == start.second
             ? 1
             : 0;
}

int CTaskConfig::OKRepeterJour(CTime t) const {
  const unsigned period = Freq.GetSec();
  if (period == 0) return 0;
  // The difference is taken between wall-clock counts and must be a whole number of periods.
  const int64_t elapsed = zrsched::WallClockAt(t.GetTime()) - zrsched::StartWallClock(ReadStartFields(*this));
  if (elapsed < 0) return 0;
  return elapsed % period == 0 ? 1 : 0;
}

int CTaskConfig::IsChaqueDemarage() const { return Freq.IsChaqueDemarage(); }
