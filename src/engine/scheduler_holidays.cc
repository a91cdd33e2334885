#include "engine/scheduler_holidays.h"

#include <mutex>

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

// Creation happens once per process even when several threads make their
// first test at the same moment; the once-flag also orders the creation
// before every later read of the pointer.
CSchedConfig* SchedulerWideSettings() {
  static std::once_flag created;
  std::call_once(created, [] {
    if (CTaskConfig::s_pSchedConfig == nullptr) CTaskConfig::s_pSchedConfig = NewSchedulerWideSettings();
  });
  return CTaskConfig::s_pSchedConfig;
}

}  // namespace

bool IsSchedulerWideHoliday(const CString& date) {
  CSchedConfig* settings = SchedulerWideSettings();
  if (settings == nullptr) return false;
  return settings->GetHolidayList().CheckDate(date) == 1;
}

}  // namespace zrsched
