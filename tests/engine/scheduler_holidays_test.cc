#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "engine_test_support.h"
#include "zrsched/sched_config.h"

using namespace engine_test;

namespace {

// Runs in a fresh copy of the test program (the threadsafe death-test
// style), so that this is the process's first test of the scheduler-wide
// holidays. Exits 0 when every thread saw the same, single settings object.
void FirstTestsFromManyThreads() {
  ScopedTz zone("UTC");
  if (CTaskConfig::s_pSchedConfig != nullptr) std::exit(2);
  CTaskConfig task;
  task.Exclus = NothingExcluded();
  task.GlobalHolidaysFlag = 1;
  std::vector<std::thread> threads;
  std::vector<CSchedConfig*> seen(8, nullptr);
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&task, &seen, i] {
      if (task.Exclusion(Local("14/07/2006 10:00:00")) != 0) return;
      seen[i] = CTaskConfig::s_pSchedConfig;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (CSchedConfig* settings : seen) {
    if (settings == nullptr || settings != seen[0]) std::exit(1);
  }
  std::exit(seen[0]->GetHolidayList().GetCount() == 0 ? 0 : 3);
}

TEST(SchedulerWideHolidays, CreatedOnceAtTheFirstTestOfAnyThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FirstTestsFromManyThreads(), ::testing::ExitedWithCode(0), "");
}

// A caller's own settings, set before the first test, are the ones used.
void CallersSettingsSetFirst() {
  ScopedTz zone("UTC");
  static CSchedConfig settings;
  strListDate holidays;
  holidays.AddTail("14/07/2006");
  settings.SetHolidayList(holidays);
  CTaskConfig::s_pSchedConfig = &settings;
  CTaskConfig task;
  task.Exclus = NothingExcluded();
  task.GlobalHolidaysFlag = 1;
  const bool excluded = task.Exclusion(Local("14/07/2006 10:00:00")) == 1;
  std::exit(excluded && CTaskConfig::s_pSchedConfig == &settings ? 0 : 1);
}

TEST(SchedulerWideHolidays, CallersSettingsSetFirstAreKept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CallersSettingsSetFirst(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
