#pragma once

// When a task runs next, from the scheduling engine's answers, and why a
// task has no next run. The engine answers in seconds from now; two of its
// answers need the task's last run to be read right:
// - a repetition whose occurrence is exactly now is due now;
// - a monthly task whose occurrence of this month has passed is answered
//   "1 second" (run at once) for the rest of the month: that occurrence is
//   due now while the task has not run since, and once it has run the next
//   run is the next occurrence.

#include <cstdint>
#include <string>
#include <vector>

#include "json_output.h"
#include "zrsched/task_config.h"

namespace zrcli {

struct NextRun {
  enum class Kind {
    kAt,         // at `at`, `seconds` from now
    kDueNow,     // the occurrence at `at` (now or earlier) has not run yet
    kPassed,     // a task that runs once, whose start has passed
    kAtStartup,  // only at each start-up
    kInactive,   // the task is disabled
    kNever,      // no run is allowed: `reason` says why
  };
  Kind kind = Kind::kNever;
  int64_t seconds = 0;
  CTime at;
  std::string reason;
};

NextRun ComputeNextRun(CTaskConfig& task, CTime now);

// The next `count` runs from now, the first as ComputeNextRun gives it; fewer
// when the task runs fewer times.
std::vector<NextRun> ComputeNextRuns(CTaskConfig& task, CTime now, unsigned count);

// Why a repeating task can never run, or "" when it can: checked when a
// task is added or changed.
std::string WhyNeverRuns(CTaskConfig& task, CTime now);

// Whether the task has a last-run record (a task that never ran holds the
// library's never-run time).
bool HasRun(const CTaskConfig& task);

// "13/12/2026 08:00:00 (in 1 h)", "due now (since 15/05/2006 10:00:00)",
// "start passed", "at start-up", "inactive", "never: every week day is
// excluded".
std::string NextRunText(const NextRun& next);
// "next_run": {"time", "epoch", "seconds", "due_now"}, or null with the
// reason under "next_run_reason".
void WriteNextRunJson(JsonWriter& json, const NextRun& next);
// The same object, for one run of a list.
void WriteRunObject(JsonWriter& json, const NextRun& next);

}  // namespace zrcli
