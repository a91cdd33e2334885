#pragma once

// The search for the first occurrence of an intra-day repetition that the
// task's exclusions allow.

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/day_repetition.h"
#include "zrsched/task_config.h"

namespace zrsched {

// Occurrences the search passes over without testing them: for k, none
// when k is to be tested, else the next occurrence that may be (after k,
// every one in between passed over too).
using SkipOccurrence = std::function<std::optional<int64_t>(int64_t k)>;

// The first k >= first whose clock time the task's exclusions allow and
// that `skip` (when given) does not pass over; none once the occurrences go
// past `last` (a count of seconds within the 32-bit range). Gives the answer
// of testing every occurrence in turn, but steps over whole excluded days
// and spans, and, once a whole weekly cycle at one phase of the clock is
// seen excluded, tests only occurrences near clock changes until the phase
// moves.
std::optional<int64_t> FirstAllowedOccurrence(const CTaskConfig& task, const DayRepetition& repetition, int64_t first,
                                              int64_t last, const SkipOccurrence& skip = nullptr);

}  // namespace zrsched
