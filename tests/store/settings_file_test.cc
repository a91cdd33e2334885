/*
 * Tests how the store treats the settings file itself. A file that is not a compound file is
 * renamed beside it with a "damaged-" suffix and replaced by an empty one, while the read answers
 * success and keeps the caller's values. A new file gets scheduler-only access, a missing Config
 * folder makes each operation answer 1 and the list null, and OpenRoot succeeding after an
 * operation shows the store did not keep the file open.
 */
#include "store/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "store/store_test_support.h"
#include "support/file_access.h"
#include "zrsched/config_store.h"

namespace zrsched {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

class SettingsFileTest : public testing::StoreTest {
 protected:
  // The files that a damaged settings file was kept under.
  std::vector<std::filesystem::path> KeptFiles() const {
    std::vector<std::filesystem::path> kept;
    // Only Config is scanned, since damaged files are set aside next to ZrSched.par.
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "Config")) {
      if (entry.path().filename().string().starts_with("ZrSched.par.damaged-")) kept.push_back(entry.path());
    }
    return kept;
  }
};

// Icone stays 5 because the replacement file holds no scheduler settings to read.
TEST_F(SettingsFileTest, TextFileIsKeptAsideAndReplacedByAnEmptyCompoundFile) {
  WriteFileBytes(SettingsPath(), "not a compound file\n");
  CSchedConfig config(5);
  EXPECT_EQ(ConfigReadScheduler(config), 0u);
  EXPECT_EQ(config.GetIcone(), 5u);
  ASSERT_EQ(KeptFiles().size(), 1u);
  EXPECT_EQ(ReadFileBytes(KeptFiles()[0]), "not a compound file\n");
  EXPECT_TRUE(OpenRoot());
}

// A second damaged file must not overwrite the first; the set compares contents regardless of the
// order of the names.
TEST_F(SettingsFileTest, EachDamagedFileIsKeptUnderItsOwnName) {
  WriteFileBytes(SettingsPath(), "first");
  CSchedConfig config;
  EXPECT_EQ(ConfigReadScheduler(config), 0u);
  WriteFileBytes(SettingsPath(), "second");
  EXPECT_EQ(ConfigReadScheduler(config), 0u);
  ASSERT_EQ(KeptFiles().size(), 2u);
  std::set<std::string> contents;
  for (const auto& kept : KeptFiles()) contents.insert(ReadFileBytes(kept));
  EXPECT_EQ(contents, (std::set<std::string>{"first", "second"}));
}

// Skipped where the file system under root_ does not keep access rules.
TEST_F(SettingsFileTest, NewSettingsFileIsForTheSchedulerAccountsOnly) {
  SKIP_UNLESS_ACCESS_IS_KEPT(root_);
  ASSERT_EQ(ConfigWriteScheduler(CSchedConfig()), 0u);
  EXPECT_EQ(FileAccess(SettingsPath()), SchedulerOnlyAccess(0660));
}

TEST_F(SettingsFileTest, MissingFolderMakesEveryOperationFail) {
  std::filesystem::remove_all(root_ / "Config");
  CSchedConfig config;
  CTaskConfig task;
  EXPECT_EQ(ConfigWriteScheduler(config), 1u);
  EXPECT_EQ(ConfigReadScheduler(config), 1u);
  EXPECT_EQ(ConfigInsertTask(task), 1u);
  EXPECT_EQ(ConfigGetAllTaskIDs(), nullptr);
}

// The insert succeeds with the answer 1, and the read of an absent task 2 fails; after either, the
// file can be opened again.
TEST_F(SettingsFileTest, FileIsClosedAgainAfterEveryOperation) {
  CTaskConfig task;
  ASSERT_EQ(ConfigInsertTask(task), 1u);
  EXPECT_TRUE(OpenRoot());
  EXPECT_EQ(ConfigReadTask(2, task), 1u);  // a failing operation releases everything too
  EXPECT_TRUE(OpenRoot());
}

}  // namespace
}  // namespace zrsched
