#include "engine/scheduler_holidays.h"

#include <memory>
#include <mutex>

#include "platform/fork_safe_mutex.h"
#include "zrsched/config_store.h"
#include "zrsched/sched_config.h"
#include "zrsched/task_config.h"

namespace zrsched {

namespace {

// The settings made with their defaults and filled once from the settings
// file, whatever the read answers: what it does not reach keeps its default,
// so a file that cannot be read leaves the holiday list empty.
CSchedConfig* NewSchedulerWideSettings() {
  CSchedConfig* settings = new CSchedConfig();
  ConfigReadScheduler(*settings);
  return settings;
}

ForkSafeMutex g_creation{ForkLockLevel::kLeaf};

// Settings are created whenever the pointer is found null, also after a
// caller has set it back to null. The settings file is read without the
// lock, so that a fork never waits for a read of the store; of several
// threads that find the pointer null at the same moment, the first to
// finish sets it, and the lock orders that before every read of the
// pointer that follows it.
CSchedConfig* SchedulerWideSettings() {
  {
    std::lock_guard<ForkSafeMutex> lock(g_creation);
    if (CTaskConfig::s_pSchedConfig != nullptr) return CTaskConfig::s_pSchedConfig;
  }
  std::unique_ptr<CSchedConfig> made(NewSchedulerWideSettings());
  std::lock_guard<ForkSafeMutex> lock(g_creation);
  if (CTaskConfig::s_pSchedConfig == nullptr) CTaskConfig::s_pSchedConfig = made.release();
  return CTaskConfig::s_pSchedConfig;
}

}  // namespace

bool IsSchedulerWideHoliday(const CString& date) {
  return SchedulerWideSettings()->GetHolidayList().CheckDate(date) == 1;
}

strListDate SchedulerWideHolidays() { return SchedulerWideSettings()->GetHolidayList(); }

}  // namespace zrsched
