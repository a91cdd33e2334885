/*
 * Runs setup through ProgramRunner and checks what it leaves behind: the scheduler root in the
 * machine registry kept under the runner's state directory, the root and Config folders with their
 * group and modes, and an event source key. RegistryOf points this process's registry calls at
 * that state directory, so GetSchedulerRootDir and RegOpenKeyExA read what the child program
 * wrote.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/registry.h"
#include "program_runner.h"
#include "support/as_other_user.h"
#include "zrsched/frame.h"

namespace zrcli_test {
namespace {

// Reads the machine registry of the runner's state directory from this
// process, the way a program started after setup reads it.
class RegistryOf {
 public:
  // The variable holds for the whole process, and the destructor removes it rather than restoring
  // an earlier value.
  explicit RegistryOf(const ProgramRunner& runner) { setenv("ZRSCHED_STATE_DIR", runner.StateDir().c_str(), 1); }
  ~RegistryOf() { unsetenv("ZRSCHED_STATE_DIR"); }

  std::string Text(const char* key_path, const char* name) const {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "<no key>";
    char buffer[512] = {};
    // The size leaves out the last byte of the zeroed buffer, so the text is always terminated.
    DWORD size = sizeof buffer - 1;
    LONG result = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // Different markers for a missing key and a missing value show in a failed comparison.
    return result == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
  }
};

constexpr const char* kEventSourceKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\ZIRivurirez";

TEST(Setup, WritesTheRootWithAFinalSeparatorAndIsIdempotent) {
  ProgramRunner runner;
  for (int run = 0; run < 2; ++run) {
    ProgramResult result = runner.Run({"setup", "--root", runner.RootDir()});
    ASSERT_EQ(result.status, 0) << result.err;
  }
  RegistryOf registry(runner);
  // The root is kept with a final "/" added.
  EXPECT_EQ(GetSchedulerRootDir().Str(), runner.RootDir() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(runner.RootDir() + "/Config"));
  EXPECT_NE(registry.Text(kEventSourceKey, "EventMessageFile").find("libzrsched.so"), std::string::npos);
}

TEST(Setup, MakesTheRootAndConfigForTheSchedulerGroupWhateverTheUmask) {
  // Root may hand the folders to any group; others only to their own.
  const gid_t group = CanSwitchUser() ? getgrnam("daemon")->gr_gid : getegid();
  setenv("ZRSCHED_GROUP", getgrgid(group)->gr_name, 1);
  // Both masks must give 02770, so the mode does not come from the umask.
  for (mode_t mask : {mode_t{0}, mode_t{022}}) {
    ProgramRunner runner;
    const std::string root = runner.Dir() + "/fresh/root";
    const mode_t old_mask = umask(mask);
    ProgramResult result = runner.Run({"setup", "--root", root});
    umask(old_mask);
    ASSERT_EQ(result.status, 0) << result.err;
    // The parent folder "fresh", made on the way, must get the same group and mode.
    for (const std::string& folder : {runner.Dir() + "/fresh", root, root + "/Config"}) {
      struct stat status;
      ASSERT_EQ(stat(folder.c_str(), &status), 0) << folder;
      EXPECT_EQ(status.st_mode & 07777, 02770u) << folder << " under umask " << std::oct << mask;
      EXPECT_EQ(status.st_gid, group) << folder;
    }
  }
  unsetenv("ZRSCHED_GROUP");
}

TEST(Setup, MakesARelativeRootAbsolute) {
  ProgramRunner runner;
  std::filesystem::path old_dir = std::filesystem::current_path();
  std::filesystem::current_path(runner.Dir());
  // "root/./sub" is relative to the runner's folder and must be kept absolute, with "." removed.
  ProgramResult result = runner.Run({"setup", "--root", "root/./sub"});
  std::filesystem::current_path(old_dir);
  ASSERT_EQ(result.status, 0) << result.err;
  RegistryOf registry(runner);
  EXPECT_EQ(GetSchedulerRootDir().Str(), runner.Dir() + "/root/sub/");
}

TEST(Setup, RefusesRootsTheLibraryCannotUseAndWritesNothing) {
  ProgramRunner runner;
  const std::string too_long = runner.RootDir() + "/" + std::string(260, 'x');
  const std::vector<std::vector<std::string>> cases = {
      {"setup", "--root", too_long},
      {"setup", "--root", runner.RootDir() + "\\sub"},
      {"setup", "--root", ""},
      {"setup"},
  };
  // Each case is rejected with 2, and afterwards the registry holds no root at all.
  for (const auto& args : cases) {
    ProgramResult result = runner.Run(args);
    EXPECT_EQ(result.status, 2) << args.back();
    EXPECT_FALSE(result.err.empty());
  }
  RegistryOf registry(runner);
  EXPECT_EQ(GetSchedulerRootDir().Str(), "");
}

TEST(Setup, FailsWithStatusOneForAnAccountThatMayNotWriteTheMachineRegistry) {
  if (!CanSwitchUser()) GTEST_SKIP() << "needs root and the account nobody";
  ProgramRunner runner;
  ASSERT_EQ(runner.Run({"setup", "--root", runner.RootDir()}).status, 0);
  // Run as nobody, setup fails with 1, makes no folder and leaves the earlier root in place.
  ProgramResult result = runner.RunAsNobody({"setup", "--root", runner.Dir() + "/elsewhere"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("access denied"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(runner.Dir() + "/elsewhere"));
  RegistryOf registry(runner);
  EXPECT_EQ(GetSchedulerRootDir().Str(), runner.RootDir() + "/");
}

}  // namespace
}  // namespace zrcli_test
