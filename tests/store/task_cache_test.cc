// A process keeps the tasks it read and answers from them while the store's
// board shows they still hold. Whatever changed the files, and however, a
// read from what is kept must answer what a read of the files answers.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "frame/globals.h"
#include "platform/kernel_objects.h"
#include "store/cache/store_changes.h"
#include "store/cache/tasks.h"
#include "store/store_frame.h"
#include "store/store_test_support.h"
#include "store/task_storage.h"
#include "zrsched/config_store.h"

namespace zrsched {
namespace {

using testing::ReadFileBytes;
using testing::SampleTask;
using testing::WriteFileBytes;

// Every field a read sets, as one text.
std::string Describe(CTaskConfig task) {
  std::ostringstream text;
  const FREQUENCE& freq = task.GetFreq();
  text << task.GetName().Str() << "|" << task.GetPath().Str() << "|" << task.GetArgLine().Str() << "|"
       << task.GetDir().Str() << "|" << task.GetIsActive() << "|" << task.GetDateHour().Str() << "|"
       << task.GetWaitFinish() << "|" << task.GetScrName().Str() << "|" << task.GetGlobalHolidaysFlag() << "|"
       << freq.onceFlag << "," << freq.dayRepeat.hours << "," << freq.monthRepeat.months << "|"
       << task.LastRunTime.GetTime() << "|" << task.LastRunValue;
  return text.str();
}

class TaskCacheTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A board of this test's own, apart from other test programs running
    // at the same time.
    CloseStoreChanges();
    OpenStoreChanges();
    ProcessTaskCache().Clear();
  }

  static unsigned int Insert(const char* name, const char* arguments = "") {
    CTaskConfig task = SampleTask(name);
    task.SetArgLine(arguments);
    const unsigned int id = ConfigInsertTask(task);
    EXPECT_LT(id, 0x80000000u);
    EXPECT_EQ(ConfigWriteTaskLRI(id, task), 0u);
    return id;
  }

  static void Modify(unsigned int id, const char* name, const char* arguments) {
    CTaskConfig task = SampleTask(name);
    task.SetArgLine(arguments);
    ASSERT_EQ(ConfigModifyTask(id, task), 0u);
  }

  // The task as read now, from what the process keeps when it may answer.
  static std::string Read(unsigned int id) {
    CTaskConfig task;
    if (ConfigReadTask(id, task) != 0) return "<failed>";
    return Describe(task);
  }

  // The task as a read of the files gives it.
  static std::string ReadAfresh(unsigned int id) {
    ProcessTaskCache().Clear();
    return Read(id);
  }

  static std::vector<LONG> List() {
    std::vector<LONG> numbers;
    LONG* ids = ConfigGetAllTaskIDs();
    for (LONG* id = ids; id && *id; ++id) numbers.push_back(*id);
    ConfigRemoveAllIDs(ids);
    return numbers;
  }

  // Reads the tasks and the list so that the process keeps them, makes the
  // change, and checks that what is then answered is what the files give.
  static void ExpectKeptAgreesAfter(const std::function<void()>& change, std::initializer_list<unsigned int> ids) {
    for (const unsigned int id : ids) Read(id);
    List();
    change();
    std::vector<std::string> kept;
    for (const unsigned int id : ids) kept.push_back(Read(id));
    const std::vector<LONG> kept_list = List();
    size_t at = 0;
    for (const unsigned int id : ids) EXPECT_EQ(kept[at++], ReadAfresh(id)) << "task " << id;
    ProcessTaskCache().Clear();
    EXPECT_EQ(kept_list, List());
  }

#ifndef _WIN32
  // Runs change in a child process, which inherits what this one keeps.
  static void InAnotherProcess(const std::function<void()>& change) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      change();
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
#endif
};

TEST_F(TaskCacheTest, ReadsAgreeWithTheFilesAfterThisProcessChangesThem) {
  const unsigned int first = Insert("first", "-a");
  const unsigned int second = Insert("second", "-b");
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"modify", [&] { Modify(first, "renamed", "-c"); }},
      {"last run", [&] {
         CTaskConfig task;
         task.LastRunValue = 99;
         ASSERT_EQ(ConfigWriteTaskLRI(second, task), 0u);
       }},
      {"scheduler settings", [&] {
         CSchedConfig config;
         config.SetMailServer("mail.example.org");
         ASSERT_EQ(ConfigWriteScheduler(config), 0u);
       }},
      {"delete", [&] { ASSERT_EQ(ConfigDeleteTask(first), 0u); }},
      {"made again by modify", [&] { Modify(first, "again", "-d"); }},
      {"insert", [&] { Insert("third"); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    ExpectKeptAgreesAfter(change, {first, second});
  }
  EXPECT_EQ(List(), (std::vector<LONG>{1, 2, 3}));
}

// Empty holidays leave the caller's: a read from what is kept too.
TEST_F(TaskCacheTest, AReadAppliesOnlyWhatTheStorageHoldsOverTheCallersTask) {
  const unsigned int id = Insert("first");
  for (const char* read : {"from the file", "from what is kept"}) {
    SCOPED_TRACE(read);
    CTaskConfig task;
    task.SetFeteDate("25/12/2027;01/01/2028;");
    const int holidays = task.GetExclus().Fetes.GetCount();
    ASSERT_GT(holidays, 0);
    ASSERT_EQ(ConfigReadTask(id, task), 0u);
    EXPECT_EQ(task.GetExclus().Fetes.GetCount(), holidays);
    EXPECT_EQ(task.GetName(), "first");
  }
  EXPECT_NE(ProcessTaskCache().Find(id), nullptr);
}

TEST_F(TaskCacheTest, AChangeDropsOnlyItsTaskUntilTheBoardForgetsIt) {
  const unsigned int first = Insert("first");
  const unsigned int second = Insert("second");
  Read(first);
  Modify(second, "second", "-x");
  Read(second);
  EXPECT_NE(ProcessTaskCache().Find(first), nullptr) << "a change of another task drops nothing else";

  // More changes than the board remembers, made by another process: what
  // was kept can no longer be vouched for.
  const unsigned int kMoreThanRemembered = 70;
  BoardView view = ViewStoreChanges();
  for (unsigned int i = 0; i < kMoreThanRemembered; ++i) {
    BeginStoreChange();
    view = PublishStoreChange(StoreChange{ChangeKind::kTaskValues, second});
  }
  ProcessTaskCache().Follow(view);
  EXPECT_EQ(ProcessTaskCache().Find(first), nullptr);
  EXPECT_EQ(Read(first), ReadAfresh(first));
}

TEST_F(TaskCacheTest, AReadMeetingAnotherOpenerFailsAsAReadOfTheFileDoes) {
  const unsigned int id = Insert("first");
  Read(id);
  List();
  ComPtr<IStorage> held = OpenRoot();
  ASSERT_TRUE(held);
  CTaskConfig task;
  EXPECT_EQ(ConfigReadTask(id, task), 1u);
  EXPECT_EQ(ConfigGetAllTaskIDs(), nullptr);
  held = {};
  EXPECT_EQ(ConfigReadTask(id, task), 0u);
}

#ifndef _WIN32
TEST_F(TaskCacheTest, ReadsAgreeWithTheFilesAfterAnotherProcessChangesThem) {
  const unsigned int first = Insert("first", "-a");
  const unsigned int second = Insert("second", "-b");
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"modify through the library", [&] { Modify(first, "renamed", "-c"); }},
      {"delete, then made again under the same number by modify",
       [&] {
         ASSERT_EQ(ConfigDeleteTask(second), 0u);
         Modify(second, "reborn", "");
       }},
      {"a writer killed before it published",
       [&] {
         RunStoreOperation([&] {
           BeginStoreChange();
           CTaskConfig task = SampleTask("unpublished");
           ModifyTask(first, task);
           _exit(0);  // holding the mutex, as a killed writer would
           return kStoreSuccess;
         });
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    ExpectKeptAgreesAfter([&] { InAnotherProcess(change); }, {first, second});
  }
  EXPECT_EQ(Read(first).substr(0, 12), "unpublished|");
  EXPECT_EQ(Read(second).substr(0, 7), "reborn|");
}

// A program that writes the files without the library, and leaves them the
// same size with the same time of last change, is still seen.
TEST_F(TaskCacheTest, FilesPutBackBehindTheBoardAreReadAfresh) {
  const unsigned int id = Insert("aaaa", "-a");
  const std::string settings_before = ReadFileBytes(SettingsPath());
  Modify(id, "bbbb", "-b");
  ASSERT_EQ(Read(id).substr(0, 5), "bbbb|");
  struct stat after;
  ASSERT_EQ(stat(SettingsPath().c_str(), &after), 0);
  ASSERT_EQ(static_cast<size_t>(after.st_size), settings_before.size());

  WriteFileBytes(SettingsPath(), settings_before);
  const struct timespec times[2] = {after.st_atim, after.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, SettingsPath().c_str(), times, 0), 0);
  EXPECT_EQ(Read(id).substr(0, 5), "aaaa|");
}

// The board is lost with every process that held it (a restart): a new
// one vouches for nothing kept under the old.
TEST_F(TaskCacheTest, ANewBoardVouchesForNothingKeptBefore) {
  const unsigned int id = Insert("first");
  Read(id);
  const std::string settings_before = ReadFileBytes(SettingsPath());
  const uint64_t instance_before = ViewStoreChanges().instance;
  Modify(id, "other", "-z");
  CloseStoreChanges();
  WriteFileBytes(SettingsPath(), settings_before);
  const TempStateDir after_restart;
  OpenStoreChanges();
  EXPECT_NE(ViewStoreChanges().instance, instance_before);
  EXPECT_EQ(Read(id), ReadAfresh(id));
}

// Two processes, each keeping what it read, change tasks and read them in
// turn.
TEST_F(TaskCacheTest, TwoProcessesChangingAndReadingInTurnAgree) {
  const unsigned int first = Insert("first");
  const unsigned int second = Insert("second");
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  constexpr int kRounds = 20;
  auto take_turns = [&](int read_fd, int write_fd, bool child) {
    int mismatches = 0;
    for (int round = 0; round < kRounds; ++round) {
      const bool my_turn = (round % 2 == 0) != child;
      char token = 0;
      if (!my_turn && read(read_fd, &token, 1) != 1) return -1;
      for (const unsigned int id : {first, second}) mismatches += Read(id) != ReadAfresh(id);
      for (const unsigned int id : {first, second}) Read(id);
      if (my_turn) {
        const std::string arguments = "-r" + std::to_string(round);
        Modify(round % 4 < 2 ? first : second, child ? "child" : "parent", arguments.c_str());
        if (write(write_fd, "x", 1) != 1) return -1;
      }
    }
    return mismatches;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(take_turns(to_child[0], to_parent[1], true) == 0 ? 0 : 1);
  EXPECT_EQ(take_turns(to_parent[0], to_child[1], false), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}
#endif

}  // namespace
}  // namespace zrsched
