#pragma once

// The scheduler-wide holiday list, behind CTaskConfig::s_pSchedConfig.

#include "zrsched/cstring.h"

namespace zrsched {

// True if the scheduler-wide holiday list holds date exactly. Whenever
// s_pSchedConfig is null, the scheduler-wide settings are created and read
// from the settings file first; a pointer that a caller sets is the one
// read.
bool IsSchedulerWideHoliday(const CString& date);

}  // namespace zrsched
