#pragma once

// The scheduler-wide holiday list, behind CTaskConfig::s_pSchedConfig.

#include "zrsched/cstring.h"

namespace zrsched {

// True if the scheduler-wide holiday list holds date exactly. The first
// call in the process creates the scheduler-wide settings unless a caller
// has set s_pSchedConfig already; a pointer that a caller sets later is the
// one read, and a null one holds no holidays.
bool IsSchedulerWideHoliday(const CString& date);

}  // namespace zrsched
