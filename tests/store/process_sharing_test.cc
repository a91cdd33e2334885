#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frame/globals.h"
#include "platform/kernel_objects.h"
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

// A process that keeps what it read of the file sees every change another
// process makes, however many sessions lie between and whatever they move:
// streams that leave the mini stream, entries and sectors freed and taken
// again, and every few rounds a task kept, so that the directory and the
// mini stream grow. The second process is a fork of this one.
#ifndef _WIN32
TEST_F(ProcessSharingTest, ReaderSeesWhatAnotherProcessChanged) {
  for (const char* name : {"one", "two", "three"}) {
    CTaskConfig task = testing::SampleTask(name);
    ASSERT_LT(ConfigInsertTask(task), 0x80000000u);
  }
  for (int round = 0; round < 40; ++round) {
    for (unsigned int id = 1; id <= 3; ++id) {
      CTaskConfig task;
      ASSERT_EQ(ConfigReadTask(id, task), 0u) << round;
    }
    const std::string renamed = "renamed " + std::to_string(round);
    const pid_t child = fork();
    if (child == 0) {
      // Many sessions, some large, so that the log is emptied now and then.
      CTaskConfig task = testing::SampleTask(renamed.c_str());
      task.SetArgLine(CString(std::string(1000 + 100 * round, 'a').c_str()));
      bool ok = ConfigModifyTask(2, task) == 0;
      for (int i = 0; i < 3 && ok; ++i) {
        const bool keep = i == 0 && round % 4 == 0;
        CTaskConfig extra = testing::SampleTask(keep ? "kept" : "extra");
        const unsigned int id = ConfigInsertTask(extra);
        ok = id < 0x80000000u && (keep || ConfigDeleteTask(id) == 0);
      }
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
    CTaskConfig task;
    ASSERT_EQ(ConfigReadTask(2, task), 0u) << round;
    EXPECT_EQ(task.GetName(), renamed.c_str());
    EXPECT_EQ(task.GetArgLine().GetLength(), 1000 + 100 * round);
    for (unsigned int id : {1u, 3u}) {
      ASSERT_EQ(ConfigReadTask(id, task), 0u) << round;
      EXPECT_EQ(task.GetName(), id == 1 ? "one" : "three") << round;
    }
    LONG* ids = ConfigGetAllTaskIDs();
    ASSERT_NE(ids, nullptr);
    int kept = 0;
    for (LONG* id = ids; *id; ++id) {
      if (*id <= 3) continue;
      ASSERT_EQ(ConfigReadTask(static_cast<unsigned int>(*id), task), 0u) << round;
      EXPECT_EQ(task.GetName(), "kept") << round;
      ++kept;
    }
    ConfigRemoveAllIDs(ids);
    EXPECT_EQ(kept, round / 4 + 1) << round;
  }
}
#endif

#ifndef _WIN32
// A store user killed inside an operation leaves the read/write mutex
// abandoned a moment before its hold on the settings file is gone: the
// next caller, holding the mutex, waits for the dying process rather than
// failing. A reader in a loop, while writers are killed at random moments,
// meets no failure.
TEST_F(ProcessSharingTest, ReaderMeetsNoFailureWhileWritersAreKilled) {
  if (!g_hReadWriteMutex) g_hReadWriteMutex = CreateMutexA(nullptr, FALSE, "Global\\Korrimat_Read_Write_Mutex");
  ASSERT_NE(g_hReadWriteMutex, nullptr);
  for (const char* name : {"one", "two"}) {
    CTaskConfig task = testing::SampleTask(name);
    ASSERT_LT(ConfigInsertTask(task), 0x80000000u);
  }
  const std::filesystem::path tally = root_ / "tally";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    int reads = 0, failures = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      CTaskConfig task;
      failures += ConfigReadTask(2, task) != 0 || task.GetName() != "two";
      LONG* ids = ConfigGetAllTaskIDs();
      failures += !ids || ids[0] != 1 || ids[1] != 2;
      ConfigRemoveAllIDs(ids);
      reads += 2;
    }
    std::ofstream(tally) << reads << " " << failures;
    _exit(0);
  }
  std::mt19937 random(26);
  int kills = 0;
  for (int round = 0; std::chrono::steady_clock::now() < deadline; ++round) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      for (int i = 0;; ++i) {
        CTaskConfig task = testing::SampleTask("one");
        task.SetArgLine(CString(std::to_string(round * 1000 + i).c_str()));
        task.LastRunValue = i;
        ConfigModifyTask(1, task);
        ConfigWriteTaskLRI(1, task);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    ++kills;
  }
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  int reads = 0, failures = -1;
  std::ifstream(tally) >> reads >> failures;
  RecordProperty("kills", kills);
  RecordProperty("reads", reads);
  RecordProperty("false_failures", failures);
  std::cout << kills << " writers killed, " << reads << " reads, " << failures << " failed\n";
  EXPECT_GT(kills, 20);
  EXPECT_GT(reads, 100);
  EXPECT_EQ(failures, 0);
}
#endif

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
