// A settings file written by the Linux build (our compound file) reads the
// same in the Windows build (the system's structured storage), and back.
// scripts/test-windows.sh runs this test in the Linux build, then in the
// Windows build, then in the Linux build again, over one exchange folder
// named by ZRSCHED_EXCHANGE_DIR: each run reads the file the other build left
// there, then leaves its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/store_test_support.h"

namespace zrsched::testing {
namespace {

#ifdef _WIN32
constexpr const char* kThisBuild = "windows";
constexpr const char* kOtherBuild = "linux";
#else
constexpr const char* kThisBuild = "linux";
constexpr const char* kOtherBuild = "windows";
#endif

class SettingsExchange : public StoreTest {
 protected:
  static std::filesystem::path ExchangeFile(const char* build) {
    return std::filesystem::path(std::getenv("ZRSCHED_EXCHANGE_DIR")) / (std::string("from-") + build + ".par");
  }

  // Names and programs of the tasks, in the settings file's order.
  static std::vector<std::string> StoredTasks() {
    std::vector<std::string> tasks;
    LONG* ids = ConfigGetAllTaskIDs();
    for (LONG* id = ids; id && *id; ++id) {
      CTaskConfig task;
      EXPECT_EQ(ConfigReadTask(static_cast<unsigned int>(*id), task), 0u);
      tasks.push_back(std::string(task.GetName().GetString()) + " runs " + task.GetPath().GetString());
    }
    ConfigRemoveAllIDs(ids);
    return tasks;
  }
};

TEST_F(SettingsExchange, FileOfTheOtherBuildReadsTheSame) {
  if (!std::getenv("ZRSCHED_EXCHANGE_DIR")) GTEST_SKIP() << "run by scripts/test-windows.sh with ZRSCHED_EXCHANGE_DIR";
  if (std::filesystem::exists(ExchangeFile(kOtherBuild))) {
    std::filesystem::copy_file(ExchangeFile(kOtherBuild), SettingsPath());
    CSchedConfig scheduler;
    ASSERT_EQ(ConfigReadScheduler(scheduler), 0u);
    EXPECT_STREQ(scheduler.GetMailServer().GetString(), "mail.example.org");
    EXPECT_EQ(StoredTasks(), (std::vector<std::string>{"first runs C:\\Tools\\run.exe", "second runs C:\\Tools\\run.exe"}));
    std::filesystem::remove(SettingsPath());
  }
  WriteSampleSettings();
  std::filesystem::copy_file(SettingsPath(), ExchangeFile(kThisBuild), std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace zrsched::testing
