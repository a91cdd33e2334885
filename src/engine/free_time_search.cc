#include "engine/free_time_search.h"

#include <exception>

#include "engine/exclusion.h"

// A search that fails (for want of memory while testing a candidate)
// answers -1 rather than letting the failure reach the caller.
int CTaskConfig::GetAddedFreeTime(int type, CTime now) const {
  const unsigned kind = static_cast<unsigned>(type);
  if (kind != FREQ_DAY_REPEAT && kind != FREQ_MONTH_REPEAT) return 0;
  try {
    // Every search would run to its end and answer 0.
    if (zrsched::ExcludesEveryMoment(*this)) return 0;
    return kind == FREQ_DAY_REPEAT ? zrsched::DayRepeatFreeTime(*this, now) : zrsched::MonthRepeatFreeTime(*this, now);
  } catch (const std::exception&) {
    return -1;
  }
}
