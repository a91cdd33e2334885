#include "run_plan.h"

#include <time.h>

#include "next_run.h"

namespace zrschedd {

std::optional<CTime> NextStart(CTaskConfig& task, CTime now) {
  const zrcli::NextRun next = zrcli::ComputeNextRun(task, now);
  if (next.kind == zrcli::NextRun::Kind::kAt || next.kind == zrcli::NextRun::Kind::kDueNow) return next.at;
  return std::nullopt;
}

// A task that never ran holds the library's never-run time, long before
// any boot.
bool StartsAtStartup(CTaskConfig& task, CTime boot) {
  return task.GetIsActive() == 1 && task.GetFreq().IsChaqueDemarage() == 1 && task.LastRunTime < boot;
}

CTime BootTime() {
  struct timespec up {};
  clock_gettime(CLOCK_BOOTTIME, &up);
  return CTime(static_cast<__time32_t>(time(nullptr) - up.tv_sec));
}

}  // namespace zrschedd
