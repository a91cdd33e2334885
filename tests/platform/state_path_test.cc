// Walking a state path: which links on the way are followed, which are
// refused, and that what is done to the path's last name is done in the
// folder the walk reached, whatever is put under the folders' names after.

#include "platform/posix/files/state_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/posix/files/descriptor.h"
#include "platform/posix/files/state_open.h"
#include "support/as_other_user.h"
#include "support/datagram_listener.h"
#include "support/environment_variable.h"
#include "support/temp_folder.h"

namespace {

using zrsched::MissingFolders;
using zrsched::StateLocation;

struct stat Status(mode_t mode, uid_t owner) {
  struct stat status = {};
  status.st_mode = mode;
  status.st_uid = owner;
  return status;
}

TEST(MayFollowLinkIn, OnlyFoldersNoOneButRootAndTheCallerMayChange) {
  const uid_t me = geteuid();
  const uid_t stranger = me + 4242;
  struct Case {
    const char* name;
    struct stat folder;
    uid_t link_owner;
    bool followed;
  } const cases[] = {
      {"root's folder closed to others", Status(S_IFDIR | 0755, 0), stranger, true},
      {"the caller's folder closed to others", Status(S_IFDIR | 0700, me), stranger, true},
      {"another account's folder", Status(S_IFDIR | 0755, stranger), 0, false},
      {"a folder its group may write", Status(S_IFDIR | 02775, 0), 0, false},
      {"a folder anyone may write", Status(S_IFDIR | 0757, 0), 0, false},
      {"root's link in a sticky folder", Status(S_IFDIR | 01777, 0), 0, true},
      {"the caller's link in a sticky folder", Status(S_IFDIR | 01777, 0), me, true},
      {"another account's link in a sticky folder", Status(S_IFDIR | 01777, 0), stranger, false},
      {"another account's link in a sticky group folder", Status(S_IFDIR | 01770, 0), stranger, false},
      {"a link in another account's sticky folder", Status(S_IFDIR | 01777, stranger), stranger, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zrsched::MayFollowLinkIn(c.folder, Status(S_IFLNK | 0777, c.link_owner)), c.followed) << c.name;
  }
}

// A folder of the caller's, closed to everyone else, holding:
//   real/file                 the folder and file every good walk reaches
//   trusted, relative         links to real, absolute and relative
//   shared/link (2775)        a link in a folder its group may write
//   open/link (0757)          a link in a folder anyone may write
//   sticky/own, sticky/foreign (1777)  the caller's link and nobody's
//   loop_a <-> loop_b         links that lead to each other
//   chain_0 -> ... -> chain_40 -> real   41 links, chain_1 40 of them
//   plain                     a regular file
class StateLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = MakeTempFolder("zrsched-walk-").string();
    ASSERT_FALSE(top_.empty());
    syslog_ = std::make_unique<DatagramListener>(top_ + "/log");
    SetEnvironmentValue("ZRSCHED_SYSLOG_SOCKET", (top_ + "/log").c_str());
    Folder("real", 0755);
    std::ofstream(At("real/file")) << "file";
    Link(top_ + "/real", "trusted");
    Link("real", "relative");
    Folder("shared", 02775);
    Link(top_ + "/real", "shared/link");
    Folder("open", 0757);
    Link(top_ + "/real", "open/link");
    Folder("sticky", 01777);
    Link(top_ + "/real", "sticky/own");
    Link(top_ + "/real", "sticky/foreign");
    if (CanSwitchUser()) {
      const struct passwd* nobody = getpwnam("nobody");
      ASSERT_EQ(lchown(At("sticky/foreign").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    Link("loop_b", "loop_a");
    Link("loop_a", "loop_b");
    Link("real", "chain_40");
    for (int n = 39; n >= 0; --n) Link("chain_" + std::to_string(n + 1), "chain_" + std::to_string(n));
    std::ofstream(At("plain")) << "plain";
  }

  void TearDown() override {
    RemoveEnvironmentValue("ZRSCHED_SYSLOG_SOCKET");
    syslog_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(top_, ignored);
  }

  std::string At(const std::string& relative) const { return top_ + "/" + relative; }

  void Folder(const std::string& relative, mode_t mode) const {
    ASSERT_EQ(mkdir(At(relative).c_str(), 0700), 0);
    ASSERT_EQ(chmod(At(relative).c_str(), mode), 0);
  }

  void Link(const std::string& target, const std::string& relative) const {
    ASSERT_EQ(symlink(target.c_str(), At(relative).c_str()), 0) << relative;
  }

  // Whether the walk's folder is the folder at relative.
  bool IsFolder(const StateLocation& at, const std::string& relative) const {
    struct stat reached, expected;
    return fstat(at.folder(), &reached) == 0 && stat(At(relative).c_str(), &expected) == 0 &&
           reached.st_dev == expected.st_dev && reached.st_ino == expected.st_ino;
  }

  // Whether a refusal reached the system log within wait_ms.
  bool RefusalLogged(int wait_ms = 1000) {
    bool found = false;
    while (const std::optional<std::string> entry = syslog_->Receive(found ? 0 : wait_ms)) {
      found = found || entry->find("refused state path") != std::string::npos;
    }
    return found;
  }

  std::string top_;
  std::unique_ptr<DatagramListener> syslog_;
};

TEST_F(StateLocationTest, FollowsOnlyLinksNoOtherAccountCouldHavePlanted) {
  struct Case {
    const char* name;
    std::string relative_path;
    int error;  // 0: the walk reaches real and leaves "file" to the caller
    bool needs_other_account = false;
  } const cases[] = {
      {"no link", "real/file", 0},
      {"an absolute link in a folder only the caller may change", "trusted/file", 0},
      {"a relative link there", "relative/file", 0},
      {"a link in a folder its group may write", "shared/link/file", EPERM},
      {"a link in a folder anyone may write", "open/link/file", EPERM},
      {"the caller's link in a sticky folder", "sticky/own/file", 0},
      {"another account's link in a sticky folder", "sticky/foreign/file", EPERM, true},
      {"links in a loop", "loop_a/file", ELOOP},
      {"40 links in a row", "chain_1/file", 0},
      {"41 links in a row", "chain_0/file", ELOOP},
      {"back up by ..", "real/../trusted/../real/file", 0},
      {"a file on the way", "plain/file", ENOTDIR},
      {"a missing folder on the way", "missing/file", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_other_account && !CanSwitchUser()) continue;
    RefusalLogged(0);  // whatever came before
    const StateLocation at(At(c.relative_path));
    if (c.error == 0) {
      ASSERT_TRUE(at.Reached());
      EXPECT_TRUE(IsFolder(at, "real"));
      EXPECT_STREQ(at.name(), "file");
    } else {
      errno = 0;
      EXPECT_FALSE(at.Reached());
      EXPECT_EQ(errno, c.error);
      EXPECT_EQ(RefusalLogged(c.error == EPERM ? 1000 : 200), c.error == EPERM);
    }
  }
}

TEST_F(StateLocationTest, APathNamingAFolderIsActedOnAsDot) {
  for (const char* relative : {"real/", "real/.", "trusted/../real/."}) {
    const StateLocation at(At(relative));
    ASSERT_TRUE(at.Reached()) << relative;
    EXPECT_TRUE(IsFolder(at, "real")) << relative;
    EXPECT_STREQ(at.name(), ".") << relative;
  }
}

TEST_F(StateLocationTest, ALinkInTheLastPlaceIsNeverFollowed) {
  Link(At("real/file"), "real/link");
  errno = 0;
  EXPECT_EQ(zrsched::OpenStateFile(At("real/link"), zrsched::StateOpen{O_RDONLY}), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_TRUE(RefusalLogged());
  // Removing the name removes the link, not the file it leads to.
  EXPECT_EQ(zrsched::RemoveStateFile(At("real/link")), 0);
  EXPECT_TRUE(std::filesystem::exists(At("real/file")));
}

TEST_F(StateLocationTest, AFolderSwappedAfterTheWalkIsNeverFollowed) {
  Folder("swapped", 0755);
  const StateLocation at(At("swapped/made"));
  ASSERT_TRUE(at.Reached());
  ASSERT_EQ(rename(At("swapped").c_str(), At("moved").c_str()), 0);
  Link(top_ + "/real", "swapped");
  const zrsched::Descriptor made(
      zrsched::OpenStateFile(at, zrsched::StateOpen{O_WRONLY, zrsched::Creation::kNew, 0600}));
  ASSERT_GE(made.get(), 0);
  EXPECT_TRUE(std::filesystem::exists(At("moved/made")));
  EXPECT_FALSE(std::filesystem::exists(At("real/made")));
}

TEST_F(StateLocationTest, MissingFoldersOnTheWayAreMadeWhenAsked) {
  const StateLocation at(At("trusted/new/newer/file"), MissingFolders::kMake);
  ASSERT_TRUE(at.Reached());
  EXPECT_TRUE(IsFolder(at, "real/new/newer"));
  EXPECT_FALSE(std::filesystem::exists(At("real/new/newer/file")));
}

}  // namespace
