#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "store/store_test_support.h"
#include "support/child_process.h"
#include "zrsched/config_store.h"
#include "zrsched/message_box.h"

namespace zrsched {
namespace {

using testing::ReadFileBytes;

class ProcessSharingTest : public testing::StoreTest {
 protected:
  std::string Settings() const { return g_szZEDORIR.Str(); }
  std::string LastRun() const { return g_sLastRunDat.Str(); }
  static std::string Helper(const char* name) { return std::string(ZRSCHED_TEST_BIN_DIR) + "/" + name; }
};

TEST_F(ProcessSharingTest, TwoProcessesInsertingAtOnceGetDistinctNumbers) {
  constexpr int kPerProcess = 25;
  ChildProcess first(Helper("insert_tasks_child"), {Settings(), LastRun(), std::to_string(kPerProcess)});
  ChildProcess second(Helper("insert_tasks_child"), {Settings(), LastRun(), std::to_string(kPerProcess)});
  std::vector<unsigned long> numbers;
  for (ChildProcess* child : {&first, &second}) {
    for (std::string line = child->ReadLine(); !line.empty(); line = child->ReadLine()) {
      numbers.push_back(std::stoul(line));
    }
    EXPECT_EQ(child->Wait(), 0);
  }
  std::sort(numbers.begin(), numbers.end());
  std::vector<unsigned long> expected(2 * kPerProcess);
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = i + 1;
  EXPECT_EQ(numbers, expected);
}

TEST_F(ProcessSharingTest, FileHeldByAnotherProcessIsNeverReplaced) {
  CTaskConfig task;
  ASSERT_EQ(ConfigInsertTask(task), 1u);
  const std::string before = ReadFileBytes(SettingsPath());
  ChildProcess holder(Helper("hold_settings_child"), {Settings()});
  ASSERT_EQ(holder.ReadLine(), "held");

  CSchedConfig config;
  EXPECT_EQ(ConfigReadScheduler(config), 1u);
  EXPECT_EQ(ConfigWriteScheduler(config), 1u);
  EXPECT_EQ(ConfigInsertTask(task), 1u);
  EXPECT_EQ(ConfigReadTask(1, task), 1u);
  EXPECT_EQ(ConfigGetAllTaskIDs(), nullptr);
  SetMessageBoxHandler([](const char*, unsigned int) { return IDOK; });
  EXPECT_EQ(DumpTree(), 0u);  // cannot open the file: nothing to dump
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(ReadFileBytes(SettingsPath()), before);

  holder.Kill();
  holder.Wait();
  EXPECT_EQ(ConfigInsertTask(task), 2u);
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "Config")) {
    EXPECT_EQ(entry.path().string().find(".damaged-"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace zrsched
