#pragma once

// When a task may run next, as the scheduling engine answers for its
// frequency: the first allowed occurrence of a repetition, the start of a
// task that runs once, or no time at all.

#include <cstdint>
#include <string>

#include "json_output.h"
#include "zrsched/task_config.h"

namespace zrcli {

struct NextRun {
  enum class Kind {
    kAt,         // at `at`, `seconds` from now
    kPassed,     // a task that runs once, whose start has passed
    kAtStartup,  // only at each start-up
    kNone,       // no frequency, or no allowed occurrence within the engine's search
  };
  Kind kind = Kind::kNone;
  int64_t seconds = 0;
  CTime at;
};

NextRun ComputeNextRun(CTaskConfig& task, CTime now);

// "13/12/2026 08:00:00 (in 3600 s)", "start passed", "at start-up", "none".
std::string NextRunText(const NextRun& next);
// {"time": ..., "epoch": ..., "seconds": ...}, or null with the reason
// under "next_run_reason".
void WriteNextRunJson(JsonWriter& json, const NextRun& next);

}  // namespace zrcli
