// Damaged settings files through every store operation: each ends in
// time without a crash, and a change it answers success for reads back.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "store/store_test_support.h"
#include "zrsched/config_store.h"

namespace zrsched::testing {
namespace {

constexpr unsigned kSecondsPerOperation = 10;

void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// With tasks 1 and 2 stored, no operation here answers 1 for success.
bool IsFailure(unsigned int result) { return result == 1 || (result & 0x80000000u) != 0; }

CString ReadName(unsigned int id, bool* read) {
  CTaskConfig task;
  *read = ConfigReadTask(id, task) == 0;
  return task.GetName();
}

// An operation on a damaged file; false when it answered success for a
// change that a read then does not show.
struct Operation {
  const char* name;
  std::function<bool()> run_and_check;
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"insert",
       [] {
         CTaskConfig task = SampleTask("third");
         const unsigned int id = ConfigInsertTask(task);
         bool read = false;
         return IsFailure(id) || ReadName(id, &read) == "third" || !read;
       }},
      {"modify",
       [] {
         CTaskConfig task = SampleTask("renamed");
         bool read = false;
         return IsFailure(ConfigModifyTask(1, task)) || ReadName(1, &read) == "renamed" || !read;
       }},
      {"delete",
       [] {
         bool read = false;
         return IsFailure(ConfigDeleteTask(1)) || (ReadName(1, &read), !read);
       }},
      {"write scheduler",
       [] {
         CSchedConfig config;
         config.SetMailServer("smtp.example.org");
         if (IsFailure(ConfigWriteScheduler(config))) return true;
         CSchedConfig read;
         return ConfigReadScheduler(read) != 0 || read.GetMailServer() == "smtp.example.org";
       }},
      {"read task", [] { bool read = false; return (ReadName(1, &read), true); }},
      {"read scheduler", [] { CSchedConfig config; return (ConfigReadScheduler(config), true); }},
      {"list", [] { ConfigRemoveAllIDs(ConfigGetAllTaskIDs()); return true; }},
  };
  return operations;
}

class DamagedSettingsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    CSchedConfig config;
    config.SetMailServer("mail.example.org");
    ASSERT_EQ(ConfigWriteScheduler(config), 0u);
    for (const char* name : {"first", "second"}) {
      CTaskConfig task = SampleTask(name);
      ASSERT_LT(ConfigInsertTask(task), 0x80000000u);
    }
    good_ = ReadFileBytes(SettingsPath());
  }

  // Runs op on a file of those bytes in a child process: "" when it ended
  // in time and kept its word, else what went wrong.
  std::string RunOn(const std::string& bytes, const Operation& op) {
    std::filesystem::remove(SettingsPath().string() + "-log");
    WriteFileBytes(SettingsPath(), bytes);
    const pid_t child = fork();
    if (child == 0) {
      alarm(kSecondsPerOperation);
      _exit(op.run_and_check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return "could not run";
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? "did not end" : "crashed";
    return WEXITSTATUS(status) == 0 ? "" : "answered success for a change it did not store";
  }

  std::string good_;
};

TEST_F(DamagedSettingsTest, EveryOperationEndsAndKeepsItsWord) {
  struct Damage {
    std::string name;
    std::function<void(std::string&)> apply;
  };
  std::vector<Damage> damages = {
      {"huge mini allocation table", [](std::string& b) { Put32(b, 0x40, 0x7FFFFFFF); }},
      {"huge allocation table", [](std::string& b) { Put32(b, 0x2C, 0x7FFFFFFF); }},
      {"mini table past the end", [](std::string& b) { Put32(b, 0x3C, 0x00FFFFFF); }},
      {"directory past the end", [](std::string& b) { Put32(b, 0x30, 0x00FFFFFF); }},
      {"allocation table loops", [](std::string& b) { Put32(b, 512 + 4 * 2, 2); }},
      {"cut after the header", [](std::string& b) { b.resize(512); }},
      {"cut in the middle", [](std::string& b) { b.resize(b.size() / 2); }},
  };
  // A few bytes changed anywhere, as a failing disk or a stray write does.
  std::mt19937 random(20261213);
  for (int i = 0; i < 60; ++i) {
    std::vector<std::pair<size_t, char>> changes;
    for (int j = 0; j < 3; ++j) {
      changes.emplace_back(random() % good_.size(), static_cast<char>(random()));
    }
    damages.push_back({"random damage " + std::to_string(i), [changes](std::string& b) {
                         for (const auto& [at, value] : changes) b[at] = value;
                       }});
  }
  for (const Damage& damage : damages) {
    std::string bytes = good_;
    damage.apply(bytes);
    for (const Operation& op : Operations()) {
      EXPECT_EQ(RunOn(bytes, op), "") << op.name << " on " << damage.name;
    }
  }
}

}  // namespace
}  // namespace zrsched::testing
