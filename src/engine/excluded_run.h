#pragma once

// How far an exclusion reaches: the end of the run of excluded instants
// that begins at an excluded moment, so that searches can step over a whole
// excluded day or span of the day instead of testing every occurrence in it.

#include "engine/exclusion.h"
#include "zrsched/ctime.h"
#include "zrsched/task_config.h"

namespace zrsched {

// REQUIRES: WhyExcluded(task, t) gave reason, not kAllowed.
// Returns a time after t such that the task is excluded at every instant
// from t up to it (the instant itself not included): the next local
// midnight for an excluded day, one second past the span's end for the
// excluded hours. When the run cannot be proven whole (a clock change inside
// it, span members outside their usual ranges) the result is t + 1.
CTime ExcludedUntil(const CTaskConfig& task, CTime t, ExclusionReason reason);

}  // namespace zrsched
