#pragma once

// The exclusion-aware next run of a repeating task, by kind of repetition:
// seconds from now to the first occurrence that the task's exclusions
// allow; 0 for a zero period or when none lies within the search's reach.

#include "zrsched/ctime.h"
#include "zrsched/task_config.h"

namespace zrsched {

// Every Freq.GetSec() seconds, on wall-clock times from the start.
int DayRepeatFreeTime(const CTaskConfig& task, CTime now);
// Every Freq.GetMois() months, on the start's day and time of day.
int MonthRepeatFreeTime(const CTaskConfig& task, CTime now);

}  // namespace zrsched
