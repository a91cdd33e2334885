// Failures reported as what they are, with exit status 1: an account that
// may not use the files, a damaged task, output that cannot be written, an
// event log nobody receives.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "program_runner.h"
#include "support/as_other_user.h"
#include "support/datagram_listener.h"

namespace zrcli_test {
namespace {

class FailureReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(runner_.Run({"setup", "--root", runner_.RootDir()}).status, 0);
    for (const char* name : {"One", "Two"}) {
      ASSERT_EQ(runner_.Run({"task", "add", "--name", name, "--path", "/usr/bin/true", "--every", "1d"}).status, 0);
    }
  }

  void ExpectFailure(const ProgramResult& result, const std::string& message) {
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  }

  // Points the start of the last "Name" stream of the settings file (the
  // newest task's) outside the file: that task can no longer be read.
  void DamageNewestTask() {
    const std::string path = runner_.RootDir() + "/Config/ZrSched.par";
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    const std::string name("N\0a\0m\0e\0\0\0", 10);
    size_t entry = std::string::npos;
    for (size_t at = 0; at + 128 <= bytes.size(); at += 128) {
      if (bytes.compare(at, name.size(), name) == 0 && bytes[at + 66] == 2) entry = at;
    }
    ASSERT_NE(entry, std::string::npos);
    const uint32_t outside = 0x00FFFFF0;
    std::memcpy(&bytes[entry + 116], &outside, sizeof outside);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  std::string SettingsFile() const { return runner_.RootDir() + "/Config/ZrSched.par"; }

  std::string ReadSettingsFile() const {
    std::ifstream in(SettingsFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void WriteSettingsFile(const std::string& bytes) const {
    std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc) << bytes;
  }

  // The settings file with `count` bytes from `offset` overwritten.
  std::string Damaged(size_t offset, size_t count) const {
    std::string bytes = ReadSettingsFile();
    EXPECT_GE(bytes.size(), offset + count);
    for (size_t i = offset; i < offset + count && i < bytes.size(); ++i) bytes[i] = 'A';
    return bytes;
  }

  // The first sector of the allocation table: the header's first entry of
  // its list of table sectors names it (512-byte sectors, the header first).
  size_t FirstAllocationSector() const {
    const std::string bytes = ReadSettingsFile();
    uint32_t sector = 0;
    std::memcpy(&sector, &bytes[0x4C], sizeof sector);
    return (sector + 1) * 512;
  }

  static std::string Words(const std::vector<std::string>& args) {
    std::string words;
    for (const std::string& arg : args) words += " " + arg;
    return words;
  }

  // Every command that reads the settings file, each run against a fresh
  // copy of the damaged bytes.
  std::vector<std::vector<std::string>> ReadingCommands() const {
    return {{"task", "list"},
            {"task", "list", "--json"},
            {"task", "show", "1"},
            {"next", "1"},
            {"task", "edit", "1", "--name", "x"},
            {"task", "enable", "1"},
            {"task", "rm", "1"},
            {"task", "ran", "1"},
            {"task", "add", "--path", "/bin/x", "--every", "1d"},
            {"scheduler", "show"},
            {"scheduler", "set", "--timeout", "5"},
            {"dump"}};
  }

  ProgramRunner runner_;
};

// A damaged settings file is never shown as "no tasks": every command says
// what became of it, on standard error, with exit status 1.
TEST_F(FailureReport, ADamagedHeaderIsSetAsideAndEveryCommandSaysSo) {
  const std::string damaged = Damaged(0, 8);
  for (const std::vector<std::string>& args : ReadingCommands()) {
    SCOPED_TRACE(Words(args));
    WriteSettingsFile(damaged);
    ProgramResult result = runner_.Run(args);
    EXPECT_TRUE(result.out.empty()) << result.out;
    ExpectFailure(result, "the settings file was damaged: the library set it aside as " + SettingsFile() +
                              ".damaged-");
    EXPECT_NE(result.err.find("made a new empty one"), std::string::npos) << result.err;
  }
  // The copies are kept, and the new file is known from then on.
  ProgramResult after = runner_.Run({"task", "list", "--json"});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out, "[]\n");
}

TEST_F(FailureReport, ADamagedAllocationTableIsReportedByEveryCommandThatReadsIt) {
  const std::string damaged = Damaged(FirstAllocationSector(), 64);
  for (const std::vector<std::string>& args : ReadingCommands()) {
    // The damage lies in the tasks' part: the scheduler settings still read.
    if (args[0] == "scheduler") continue;
    SCOPED_TRACE(Words(args));
    WriteSettingsFile(damaged);
    ProgramResult result = runner_.Run(args);
    EXPECT_TRUE(result.out.empty()) << result.out;
    ExpectFailure(result, "damaged");
  }
}

TEST_F(FailureReport, AnAccountThatMayNotUseTheFilesIsToldSo) {
  if (!CanSwitchUser()) GTEST_SKIP() << "needs root and the account nobody";
  // Setup keeps Config to the owner and the scheduler group: the folder is
  // what an outsider is refused.
  const std::string settings = "permission denied: " + runner_.RootDir() + "/Config";
  const std::string kernel = "permission denied: " + runner_.StateDir() + "/kernel";
  // The machine's settings and service records: the library's getters would
  // answer their defaults.
  const std::string registry = "permission denied: " + runner_.StateDir() + "/registry/machine.db";
  ASSERT_EQ(runner_.Run({"settings", "set", "LogOnlyErrors", "1"}).status, 0);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"task", "list"}, settings},
      {{"task", "list", "--json"}, settings},
      {{"task", "show", "1"}, settings},
      {{"task", "rm", "1"}, settings},
      {{"task", "ran", "1"}, settings},
      {{"scheduler", "show"}, settings},
      {{"dump"}, settings},
      {{"queue", "post", "1", "1"}, kernel},
      {{"ids", "set", "ConfigID", "3"}, kernel},
      {{"ids", "show"}, kernel},
      {{"settings", "get", "LogOnlyErrors"}, registry},
      {{"settings", "get", "MailFrom", "--json"}, registry},
      {{"settings", "list"}, registry},
      {{"settings", "set", "MailTo", "x@example.org"}, registry},
      {{"service", "show"}, registry},
      {{"service", "start-mode", "auto"}, registry},
  };
  for (const auto& c : cases) {
    ProgramResult result = runner_.RunAsNobody(c.args);
    EXPECT_TRUE(result.out.empty()) << c.args[0] << " printed before failing: " << result.out;
    ExpectFailure(result, c.message);
  }
}

TEST_F(FailureReport, ListingsReportADamagedTaskAndGoOn) {
  DamageNewestTask();
  ProgramResult text = runner_.Run({"task", "list"});
  ExpectFailure(text, "reading task 2 failed");
  EXPECT_NE(text.out.find("One"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("unreadable"), std::string::npos) << text.out;
  ProgramResult listed = runner_.Run({"task", "list", "--json"});
  ExpectFailure(listed, "reading task 2 failed");
  nlohmann::json tasks = nlohmann::json::parse(listed.out, nullptr, false);
  ASSERT_TRUE(tasks.is_array()) << listed.out;
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0]["name"], "One");
  EXPECT_EQ(tasks[1]["id"], 2);
  EXPECT_TRUE(tasks[1].contains("error"));

  // The damaged task can be removed, and the listing is whole again.
  ProgramResult removed = runner_.Run({"task", "rm", "2"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  ProgramResult after = runner_.Run({"task", "list", "--json"});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(nlohmann::json::parse(after.out, nullptr, false).size(), 1u) << after.out;
}

TEST_F(FailureReport, OutputThatCannotBeWrittenFails) {
  ExpectFailure(runner_.RunWritingTo({"task", "list"}, "/dev/full"), "No space left on device");
  ExpectFailure(runner_.RunWritingTo({"--help"}, "/dev/full"), "No space left on device");
  ExpectFailure(runner_.Run({"dump", "--out", "/dev/full"}), "cannot write /dev/full: No space left on device");
  ExpectFailure(runner_.Run({"dump", "--out", runner_.Dir()}), "Is a directory");
}

// The dump shows the settings: it is written for its owner and group only,
// whatever the umask.
TEST_F(FailureReport, ADumpFileIsForItsOwnerAndGroupOnly) {
  const std::string fresh = runner_.Dir() + "/fresh.txt";
  const std::string open_to_all = runner_.Dir() + "/open.txt";
  std::ofstream(open_to_all) << "old";
  chmod(open_to_all.c_str(), 0666);
  const mode_t previous = umask(0);
  ProgramResult first = runner_.Run({"dump", "--out", fresh});
  ProgramResult second = runner_.Run({"dump", "--out", open_to_all});
  umask(previous);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.status, 0) << second.err;
  for (const std::string& path : {fresh, open_to_all}) {
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << path;
  }
}

TEST_F(FailureReport, TheEventLogSaysWhatBecameOfAnEntry) {
  ExpectFailure(runner_.Run({"log", "error", "101", "One"}), "the event log cannot be reached");
  DatagramListener log(runner_.Dir() + "/no-syslog");
  ASSERT_TRUE(log.bound());
  ProgramResult written = runner_.Run({"log", "error", "101", "One"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_NE(written.out.find("written"), std::string::npos) << written.out;
  EXPECT_TRUE(log.Receive(2000).has_value());
  ASSERT_EQ(runner_.Run({"settings", "set", "LogOnlyErrors", "1"}).status, 0);
  ProgramResult dropped = runner_.Run({"log", "information", "101", "One"});
  EXPECT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_NE(dropped.out.find("not written: LogOnlyErrors is set"), std::string::npos) << dropped.out;
  EXPECT_FALSE(log.Receive(200).has_value());
}

}  // namespace
}  // namespace zrcli_test
