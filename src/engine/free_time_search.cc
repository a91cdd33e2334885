#include "engine/free_time_search.h"

#include <exception>

// A search that fails (for want of memory while testing a candidate)
// answers -1 rather than letting the failure reach the caller.
int CTaskConfig::GetAddedFreeTime(int type, CTime now) const {
  try {
    switch (type) {
      case FREQ_DAY_REPEAT: return zrsched::DayRepeatFreeTime(*this, now);
      case FREQ_MONTH_REPEAT: return zrsched::MonthRepeatFreeTime(*this, now);
      default: return 0;
    }
  } catch (const std::exception&) {
    return -1;
  }
}
