#pragma once

// The scheduler-wide holiday list, behind CTaskConfig::s_pSchedConfig.

#include "zrsched/cstring.h"
#include "zrsched/schedule_records.h"

namespace zrsched {

// True if the scheduler-wide holiday list holds date exactly. Whenever
// s_pSchedConfig is null, the scheduler-wide settings are created and read
// from the settings file first; a pointer that a caller sets is the one
// read.
bool IsSchedulerWideHoliday(const CString& date);

// A copy of the scheduler-wide holiday list, the settings created first as
// above.
strListDate SchedulerWideHolidays();

}  // namespace zrsched
