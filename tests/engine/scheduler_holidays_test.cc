#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "engine_test_support.h"
#include "frame/globals.h"
#include "support/temp_state_dir.h"
#include "zrsched/config_store.h"
#include "zrsched/sched_config.h"

using namespace engine_test;

namespace {

// The settings file and last-run file of a scheduler root inside a fresh
// state directory, for the life of the object.
class ScopedSchedulerRoot {
 public:
  ScopedSchedulerRoot() {
    std::filesystem::create_directory(std::filesystem::path(state_.path()) / "Config");
    g_szZEDORIR = CString(state_.path().c_str()) + "\\Config\\ZrSched.par";
    g_sLastRunDat = CString(state_.path().c_str()) + "\\Config\\LastRun.dat";
  }

 private:
  TempStateDir state_;
};

strListDate Holidays(std::initializer_list<const char*> dates) {
  strListDate list;
  for (const char* date : dates) list.AddTail(date);
  return list;
}

CTaskConfig TaskWithGlobalHolidays() {
  CTaskConfig task;
  task.Exclus = NothingExcluded();
  task.GlobalHolidaysFlag = 1;
  return task;
}

// The checks below run in a fresh copy of the test program (the threadsafe
// death-test style), so that each makes the process's first test of the
// scheduler-wide holidays; each gives its exit code.

// 0 when every thread saw the same, single settings object, read from an
// empty settings file (no holidays).
int FirstTestsFromManyThreads() {
  ScopedTz zone("UTC");
  ScopedSchedulerRoot root;
  if (CTaskConfig::s_pSchedConfig != nullptr) return 2;
  const CTaskConfig task = TaskWithGlobalHolidays();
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
    if (settings == nullptr || settings != seen[0]) return 1;
  }
  return seen[0]->GetHolidayList().GetCount() == 0 ? 0 : 3;
}

TEST(SchedulerWideHolidays, CreatedOnceAtTheFirstTestOfAnyThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(FirstTestsFromManyThreads()), ::testing::ExitedWithCode(0), "");
}

// Writes 14/07/2006 as the scheduler-wide holiday list; 0 when task, which
// uses that list, then finds the day excluded.
int WriteOneHolidayAndSeeIt(CSchedConfig& written, const CTaskConfig& task) {
  written.SetHolidayList(Holidays({"14/07/2006"}));
  if (ConfigWriteScheduler(written) != 0) return 2;
  return task.Exclusion(Local("14/07/2006 10:00:00")) == 1 ? 0 : 3;
}

// 0 when the holidays of the settings file apply, read once: a list written
// after the first test is not seen.
int ReadOnceFromTheSettingsFile() {
  ScopedTz zone("UTC");
  ScopedSchedulerRoot root;
  CSchedConfig written;
  const CTaskConfig task = TaskWithGlobalHolidays();
  if (const int failed = WriteOneHolidayAndSeeIt(written, task)) return failed;
  written.SetHolidayList(Holidays({"14/07/2006", "15/08/2006"}));
  if (ConfigWriteScheduler(written) != 0) return 4;
  return task.Exclusion(Local("15/08/2006 10:00:00")) == 0 ? 0 : 1;
}

TEST(SchedulerWideHolidays, ReadOnceFromTheSettingsFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(ReadOnceFromTheSettingsFile()), ::testing::ExitedWithCode(0), "");
}

// 0 when a caller's own settings, set before the first test, are the ones
// used and the settings file is not read.
int CallersSettingsSetFirst() {
  ScopedTz zone("UTC");
  ScopedSchedulerRoot root;
  CSchedConfig in_file;
  in_file.SetHolidayList(Holidays({"15/08/2006"}));
  if (ConfigWriteScheduler(in_file) != 0) return 2;
  static CSchedConfig settings;
  settings.SetHolidayList(Holidays({"14/07/2006"}));
  CTaskConfig::s_pSchedConfig = &settings;
  const CTaskConfig task = TaskWithGlobalHolidays();
  const bool own_list = task.Exclusion(Local("14/07/2006 10:00:00")) == 1 &&
                        task.Exclusion(Local("15/08/2006 10:00:00")) == 0;
  return own_list && CTaskConfig::s_pSchedConfig == &settings ? 0 : 1;
}

TEST(SchedulerWideHolidays, CallersSettingsSetFirstAreKept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(CallersSettingsSetFirst()), ::testing::ExitedWithCode(0), "");
}

// 0 when a pointer set back to null is created again at the next test,
// read afresh from the settings file.
int CreatedAgainAfterSetBackToNull() {
  ScopedTz zone("UTC");
  ScopedSchedulerRoot root;
  CSchedConfig written;
  const CTaskConfig task = TaskWithGlobalHolidays();
  if (const int failed = WriteOneHolidayAndSeeIt(written, task)) return failed;
  // The caller that drops the pointer takes the settings over.
  const std::unique_ptr<CSchedConfig> dropped(CTaskConfig::s_pSchedConfig);
  CTaskConfig::s_pSchedConfig = nullptr;
  written.SetHolidayList(Holidays({"15/08/2006"}));
  if (ConfigWriteScheduler(written) != 0) return 4;
  const bool read_again = task.Exclusion(Local("15/08/2006 10:00:00")) == 1 &&
                          task.Exclusion(Local("14/07/2006 10:00:00")) == 0;
  return read_again && CTaskConfig::s_pSchedConfig != nullptr ? 0 : 1;
}

TEST(SchedulerWideHolidays, CreatedAgainAfterSetBackToNull) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(CreatedAgainAfterSetBackToNull()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
