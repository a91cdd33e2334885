/*
 * Tests DumpTree, which writes the settings storage tree as text to DumpTree.txt in the current
 * directory and reports through the message box handler. Each storage or stream name takes one
 * line, indented by one tab per level; every line after the first starts with a space, and lines
 * end in CRLF. A stream's value follows on the next line, one level deeper, shortened or masked by
 * its kind. Each test redirects messages into g_messages and runs from its own root directory.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "store/store_test_support.h"
#include "store/value_encoding.h"
#include "support/file_access.h"
#include "zrsched/config_store.h"
#include "zrsched/message_box.h"

namespace zrsched {
namespace {

using testing::ReadFileBytes;

// Messages the dump shows. SetUp clears them, so each test sees only its own.
std::vector<std::string> g_messages;

// Every message must be a plain OK box. The handler answers IDOK, as pressing OK would.
int RecordMessage(const char* text, unsigned int type) {
  EXPECT_EQ(type, MB_OK);
  g_messages.push_back(text);
  return IDOK;
}

// Runs each dump in the test's own directory, where ".\DumpTree.txt" lands.
class DumpTreeTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    previous_dir_ = std::filesystem::current_path();
    // The dump lands in the current directory. TearDown puts the old one back so later tests do
    // not run from this one's root.
    std::filesystem::current_path(root_);
    g_messages.clear();
    SetMessageBoxHandler(RecordMessage);
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    std::filesystem::current_path(previous_dir_);
  }
  std::string Dump() { return ReadFileBytes(root_ / "DumpTree.txt"); }
  // The bytes a text value has once it is stored in a stream.
  static std::string Stored(const std::string& text) { return EncodeValue(CString(text)); }

  std::filesystem::path previous_dir_;
};

// The literal is split because "\xE9e" would read as a single hex escape that swallows the e.
const char kFinished[] = "Lecture termin\xE9" "e";

TEST_F(DumpTreeTest, StorageStreamAndValueLines) {
  PutStream({"Scheduler", "Icone"}, Stored("abc"));
  EXPECT_EQ(DumpTree(), 0u);
  EXPECT_EQ(Dump(), "\tScheduler\r\n \t\tIcone\r\n \t\t\tabc\r\n");
  EXPECT_EQ(g_messages, std::vector<std::string>{kFinished});
}

TEST_F(DumpTreeTest, DeeperLevelsKeepOneSpaceAndAddTabs) {
  PutStream({"A", "B", "C", "S"}, "");
  EXPECT_EQ(DumpTree(), 0u);
  // An empty stream still gets a value line, one tab deeper than its name.
  EXPECT_EQ(Dump(), "\tA\r\n \t\tB\r\n \t\t\tC\r\n \t\t\t\tS\r\n \t\t\t\t\t\r\n");
}

struct ValueCase {
  const char* what;
  const char* name;
  std::string bytes;
  std::string shown;
};

TEST_F(DumpTreeTest, ValueLinesShowRecordsRawTextsDecodedAndPasswordsMasked) {
  // A raw record shows only up to its first zero byte: the Week bytes show "\x01". Raw streams are
  // cut to 1000 characters and decoded texts to 500. Passwords show eight stars whatever their
  // content, unless they are empty.
  const ValueCase cases[] = {
      {"empty stream", "Name", "", ""},
      {"Monday-only week", "Week", std::string("\x01\0\0\0\0\0\0\0", 8) + std::string(20, '\0'), "\x01"},
      {"long raw stream", "Freq", std::string(1500, 'a'), std::string(1000, 'a')},
      {"long text stream", "Path", Stored(std::string(800, 'p')), std::string(500, 'p')},
      {"default password", "DefPass", Stored("secret"), "********"},
      {"mail password", "MailPass", Stored("secret"), "********"},
      {"account password", "SpecUserPass", Stored("secret"), "********"},
      {"empty password", "SpecUserPass", "", ""},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Two cases share the name SpecUserPass. Each dump must hold only its own stream, so the root
    // is made again for every case.
    CreateRoot();
    PutStream({"S", c.name}, c.bytes);
    ASSERT_EQ(DumpTree(), 0u);
    EXPECT_EQ(Dump(), "\tS\r\n \t\t" + std::string(c.name) + "\r\n \t\t\t" + c.shown + "\r\n");
  }
}

TEST_F(DumpTreeTest, WithoutSettingsFileWritesNothingAndAnswersZero) {
  EXPECT_EQ(DumpTree(), 0u);
  EXPECT_FALSE(std::filesystem::exists(root_ / "DumpTree.txt"));
  EXPECT_EQ(g_messages, std::vector<std::string>{kFinished});
}

TEST_F(DumpTreeTest, UnwritableDumpFileReportsTheFileError) {
  PutStream({"S", "V"}, Stored("x"));
  // A directory at the dump path makes opening it for writing fail.
  std::filesystem::create_directory(root_ / "DumpTree.txt");
  EXPECT_EQ(DumpTree(), 1u);
  EXPECT_EQ(g_messages, std::vector<std::string>{"Fichier stockage inexistant ou illisible !"});
  // The failed dump leaves the stored value as it was.
  EXPECT_EQ(StreamBytes({"S", "V"}), Stored("x"));
}

// Symbolic links and mode bits belong to the POSIX stand-in: the standard
// library makes no links on Windows, and access there is the file's access list.
#ifndef _WIN32
// The link is replaced by the dump, never written through.
TEST_F(DumpTreeTest, LinkAtTheDumpFileIsNeverFollowed) {
  PutStream({"S", "V"}, Stored("x"));
  const std::filesystem::path victim = root_ / "victim";
  testing::WriteFileBytes(victim, "keep");
  chmod(victim.c_str(), 0666);
  // The dump replaces the link rather than writing through it: the target keeps its bytes and its
  // mode.
  std::filesystem::create_symlink(victim, root_ / "DumpTree.txt");
  EXPECT_EQ(DumpTree(), 0u);
  EXPECT_EQ(testing::ReadFileBytes(victim), "keep");
  EXPECT_EQ(FileAccess(victim), "0666");
  EXPECT_FALSE(std::filesystem::is_symlink(root_ / "DumpTree.txt"));
  EXPECT_NE(testing::ReadFileBytes(root_ / "DumpTree.txt").find("V"), std::string::npos);
}
#endif

TEST_F(DumpTreeTest, DumpFileIsForTheSchedulerAccountsOnly) {
  SKIP_UNLESS_ACCESS_IS_KEPT(root_);
  PutStream({"S", "V"}, Stored("x"));
  // Longer old content and open mode bits check that the dump truncates the file and narrows its
  // access to the scheduler accounts.
  testing::WriteFileBytes(root_ / "DumpTree.txt", "older and longer content");
  std::filesystem::permissions(root_ / "DumpTree.txt", std::filesystem::perms(0666));
  ASSERT_EQ(DumpTree(), 0u);
  EXPECT_EQ(FileAccess(root_ / "DumpTree.txt"), SchedulerOnlyAccess(0640));
  EXPECT_EQ(Dump(), "\tS\r\n \t\tV\r\n \t\t\tx\r\n");
}

}  // namespace
}  // namespace zrsched
