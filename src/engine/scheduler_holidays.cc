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

// Settings are created whenever the pointer is found null, also after a
// caller has set it back to null; several threads making that test at the
// same moment create them once, and the lock orders the creation before
// every read of the pointer that follows it.
CSchedConfig* SchedulerWideSettings() {
  static std::mutex creation;
  std::lock_guard<std::mutex> lock(creation);
  if (CTaskConfig::s_pSchedConfig == nullptr) CTaskConfig::s_pSchedConfig = NewSchedulerWideSettings();
  return CTaskConfig::s_pSchedConfig;
}

}  // namespace

bool IsSchedulerWideHoliday(const CString& date) {
  return SchedulerWideSettings()->GetHolidayList().CheckDate(date) == 1;
}

strListDate SchedulerWideHolidays() { return SchedulerWideSettings()->GetHolidayList(); }

}  // namespace zrsched
