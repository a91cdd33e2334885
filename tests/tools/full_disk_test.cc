// The program on a file system that fills up: a change that cannot be
// stored is reported as a failure, what was stored stays readable, nothing
// is set aside, and once there is room again everything works.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_runner.h"
#include "support/small_file_system.h"

namespace zrcli_test {
namespace {

namespace fs = std::filesystem;

int KeptAside(const std::string& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    count += entry.path().filename().string().find(".damaged-") != std::string::npos;
  }
  return count;
}

// Next runs as of a fixed moment, so that the listing does not change when a
// minute passes between two of its calls.
const std::vector<std::string> kListing = {"task", "list", "--now", "01/01/2030 00:00"};

TEST(FullDisk, ChangesFailTruthfullyAndStoredTasksStay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  ProgramRunner runner;
  SmallFileSystem disk(runner.Dir() + "/disk");
  if (!disk.mounted()) GTEST_SKIP() << "this system does not let the test mount a file system";
  const std::string root = runner.Dir() + "/disk/root";
  ASSERT_EQ(runner.Run({"setup", "--root", root}).status, 0);
  for (const char* name : {"Backup", "Report"}) {
    ASSERT_EQ(runner.Run({"task", "add", "--name", name, "--path", "/usr/bin/true", "--every", "1d"}).status, 0);
  }
  ASSERT_EQ(runner.Run({"task", "ran", "1"}).status, 0);
  const std::string listed = runner.Run(kListing).out;

  disk.Fill();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ProgramResult added =
        runner.Run({"task", "add", "--name", std::string(3000, 'n'), "--path", "/usr/bin/true", "--every", "1d"});
    EXPECT_NE(added.status, 0) << added.out;
    EXPECT_FALSE(added.err.empty());
    const ProgramResult list = runner.Run(kListing);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, listed);
  }
  EXPECT_EQ(KeptAside(root + "/Config"), 0);

  disk.Free();
  ASSERT_EQ(runner.Run({"task", "add", "--name", "Third", "--path", "/usr/bin/true", "--every", "1d"}).status, 0);
  const std::string after = runner.Run({"task", "list"}).out;
  for (const char* name : {"Backup", "Report", "Third"}) EXPECT_NE(after.find(name), std::string::npos) << after;
}

}  // namespace
}  // namespace zrcli_test
