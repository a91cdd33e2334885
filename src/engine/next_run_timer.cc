#include "engine/start_time.h"

using zrsched::SecondsBetween;
using zrsched::StartFields;

namespace {

// The low 32 bits of a count of seconds: a time before now wraps to a large
// number, as the timer reports it.
unsigned AsTimerValue(int64_t seconds) { return static_cast<unsigned>(static_cast<uint64_t>(seconds)); }

unsigned OnceTimer(CTime start, CTime now) { return AsTimerValue(SecondsBetween(now, start)); }

// Seconds to the first occurrence start + k * period strictly after now.
unsigned DayRepeatTimer(CTime start, unsigned period, CTime now) {
  if (period == 0) return 1;
  if (now < start) return AsTimerValue(SecondsBetween(now, start));
  const uint64_t elapsed = static_cast<uint64_t>(SecondsBetween(start, now));
  return AsTimerValue(static_cast<int64_t>(period * (elapsed / period + 1) - elapsed));
}

// The occurrence on the start's day in the first whole period of months
// after now's month, counted across years; 32-bit arithmetic throughout.
unsigned MonthRepeatTimer(const StartFields& start, unsigned period, CTime now) {
  const CTime start_time = zrsched::StartTimeOf(start);
  if (now < start_time) return AsTimerValue(SecondsBetween(now, start_time));
  const int months = zrsched::MonthsAfterStart(start, now);
  if (period == 0) return 1;
  const uint32_t periods = static_cast<uint32_t>(months) / period + 1;
  const int month = static_cast<int32_t>(static_cast<uint32_t>(start.month) + period * periods);
  const CTime next = zrsched::MonthlyOccurrence(start, start.year, month);
  const int64_t remaining = SecondsBetween(now, next);
  return remaining == 0 ? 1 : AsTimerValue(remaining);
}

}  // namespace

unsigned CTaskConfig::GetTimer(unsigned type, CTime now) const {
  const StartFields start = zrsched::ReadStartFields(*this);
  switch (type) {
    case FREQ_ONCE: return OnceTimer(zrsched::StartTimeOf(start), now);
    case FREQ_DAY_REPEAT: return DayRepeatTimer(zrsched::StartTimeOf(start), Freq.GetSec(), now);
    case FREQ_MONTH_REPEAT: return MonthRepeatTimer(start, Freq.GetMois(), now);
    default: return 1;
  }
}
