// Damaged settings files through every store operation: each ends in
// time without a crash, and a change it answers success for reads back.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "store/store_test_support.h"
#include "zrsched/config_store.h"

namespace zrsched::testing {
namespace {

void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

class DamagedSettingsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    WriteSampleSettings();
    good_ = ReadFileBytes(SettingsPath());
  }

  // Makes bytes the settings file, with no log of earlier changes beside it.
  void InstallSettings(const std::string& bytes) {
    std::filesystem::remove(SettingsPath().string() + "-log");
    WriteFileBytes(SettingsPath(), bytes);
  }

  std::string good_;
};

// Each operation runs in a fork of this process, ended by an alarm if it hangs.
#ifndef _WIN32
constexpr unsigned kSecondsPerOperation = 10;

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

// Runs op in a child process: "" when it ended in time and kept its word,
// else what went wrong.
std::string RunInChild(const Operation& op) {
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
      InstallSettings(bytes);
      EXPECT_EQ(RunInChild(op), "") << op.name << " on " << damage.name;
    }
  }
}
#endif

// Damage a read meets fails it: a list or a read never answers "no tasks"
// or "no such task" for a file whose structure it could not follow. The
// file stays as it is for repair, and writes fail on it too. A file cut
// short shows it at open, its allocation table holding chains past its
// end: it is set aside and made afresh, like a file whose header does not
// read.
TEST_F(DamagedSettingsTest, ReadsThatMeetDamageFailAndAFileCutShortIsSetAside) {
#ifdef _WIN32
  GTEST_SKIP() << "the system's structured storage decides what a damaged allocation table does";
#endif
  const auto kept_aside = [&] {
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "Config")) {
      const std::string name = entry.path().filename().string();
      if (name.find(".damaged-") != std::string::npos) kept.push_back(ReadFileBytes(entry.path()));
    }
    return kept;
  };
  const uint32_t first_fat_sector = static_cast<unsigned char>(good_[0x4C]);
  std::string damaged_table = good_;
  for (size_t i = 0; i < 64; ++i) damaged_table[512 * (1 + first_fat_sector) + i] = static_cast<char>(0x5A + i);
  InstallSettings(damaged_table);
  EXPECT_EQ(ConfigGetAllTaskIDs(), nullptr);
  CTaskConfig task;
  for (const unsigned int id : {1u, 2u}) EXPECT_TRUE(ConfigReadTask(id, task) & 0x80000000u) << id;
  CTaskConfig third = SampleTask("third");
  EXPECT_TRUE(ConfigInsertTask(third) & 0x80000000u);
  EXPECT_TRUE(kept_aside().empty());
  EXPECT_EQ(ReadFileBytes(SettingsPath()), damaged_table);

  const std::string cut = good_.substr(0, good_.size() / 2);
  InstallSettings(cut);
  EXPECT_EQ(ConfigReadTask(1, task), 1u);  // the file made afresh has no tasks
  EXPECT_EQ(kept_aside(), std::vector<std::string>{cut});
  EXPECT_EQ(ConfigInsertTask(third), 1u);
}

// The directory entry of the last element named name (names in UTF-16).
size_t LastEntryNamed(const std::string& bytes, const std::string& name) {
  std::string wide;
  for (const char c : name) wide += std::string{c, '\0'};
  wide += std::string(2, '\0');
  size_t found = std::string::npos;
  for (size_t at = 512; at + 128 <= bytes.size(); at += 128) {
    if (bytes.compare(at, wide.size(), wide) == 0) found = at;
  }
  return found;
}

TEST_F(DamagedSettingsTest, TaskWhoseStreamIsDamagedCanStillBeRemoved) {
#ifdef _WIN32
  GTEST_SKIP() << "the system's structured storage decides whether a damaged element can be destroyed";
#endif
  struct Damage {
    const char* name;
    uint32_t size;   // the stream's size as its entry claims
    uint32_t start;  // its first sector
  };
  const Damage damages[] = {
      {"size past the stream's sectors", 0x00100000, 0},
      {"first sector outside the file", 28, 0x00FFFFFF},
  };
  for (const Damage& damage : damages) {
    std::string bytes = good_;
    const size_t entry = LastEntryNamed(bytes, "Freq");
    ASSERT_NE(entry, std::string::npos);
    Put32(bytes, entry + 0x78, damage.size);
    if (damage.start != 0) Put32(bytes, entry + 0x74, damage.start);
    InstallSettings(bytes);

    CTaskConfig task;
    ASSERT_NE(ConfigReadTask(2, task), 0u) << damage.name;
    EXPECT_EQ(ConfigDeleteTask(2), 0u) << damage.name;
    LONG* ids = ConfigGetAllTaskIDs();
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 0);
    ConfigRemoveAllIDs(ids);
    EXPECT_EQ(ConfigReadTask(1, task), 0u) << damage.name;
    EXPECT_EQ(task.GetName(), "first");
    CTaskConfig third = SampleTask("third");
    EXPECT_EQ(ConfigInsertTask(third), 3u) << damage.name;
  }
}

}  // namespace
}  // namespace zrsched::testing
