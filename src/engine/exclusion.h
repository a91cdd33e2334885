#pragma once

// Why a task must not run at a moment: the whole local day is excluded (its
// week day, or a holiday), or its time of day lies in the excluded span.

#include <ctime>

#include "zrsched/cstring.h"
#include "zrsched/ctime.h"
#include "zrsched/task_config.h"

namespace zrsched {

enum class ExclusionReason { kAllowed, kExcludedWeekDay, kExcludedHours, kHoliday };

// The tests of CTaskConfig::Exclusion in their order, the first hit giving
// its reason.
ExclusionReason WhyExcluded(const CTaskConfig& task, CTime t);

// The holiday list that applies to the task, as a copy: its own, or the
// scheduler-wide one when GlobalHolidaysFlag is set.
strListDate ApplicableHolidays(const CTaskConfig& task);

// True when no moment can pass: every week day is excluded, or the excluded
// span covers the whole day.
bool ExcludesEveryMoment(const CTaskConfig& task);

// "dd/mm/yyyy" of local fields.
CString DateText(const struct tm& local);

}  // namespace zrsched
