// What a member of the scheduler group can plant where the service, running
// as root, keeps its own folders and files: links to a folder or a file
// outside, a folder of the member's, a FIFO, a hard link to a file outside.
// The service's folders are laid out as an older service left them, open to
// the group (02770), and a member plants in them; a hard link to root's file
// needs root where links to others' files are protected, and root plants it.
// Each case is then met by the service's own calls in a child process under
// an alarm, so that a hang shows as the child's signal.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "service_folders.h"
#include "service_status.h"
#include "support/as_other_user.h"
#include "support/run_under_alarm.h"
#include "support/temp_folder.h"
#include "support/temp_state_dir.h"

namespace zrtools {
namespace {

constexpr const char* kGroupName = "daemon";
constexpr unsigned kAlarmSeconds = 10;
constexpr const char* kPrecious = "precious, not to be touched\n";
constexpr const char* kOutput = "task output\n";

// What the service's calls came to in the child.
enum Outcome : int {
  kRanAfterSettingAside = 10,  // one entry set aside, the status and the log written
  kLogRefused = 11,            // nothing set aside, the status written, the log refused
  kFailed = 12,
};

enum class Plant { kLinkToOutsideFolder, kLinkToOutsideFile, kMemberFolder, kFifo, kHardLinkToOutsideFile };

const char* NameOf(Plant plant) {
  static const char* const names[] = {"link to an outside folder", "link to an outside file", "member's folder", "FIFO",
                                      "hard link to an outside file"};
  return names[static_cast<int>(plant)];
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

int RunUnderAlarm(const std::function<int()>& call) { return ::RunUnderAlarm(call, kAlarmSeconds); }

// What a starting service does, then a task's start: its folders, its
// status file, the log of task 1.
int StartServiceAndTask() {
  int set_aside = 0;
  try {
    const ServiceFolders folders([&set_aside](const std::string&) { ++set_aside; });
    StatusFile status(folders);
    if (!status.Write({getpid(), 1700000000, 1, 1700000060})) return kFailed;
    std::string error;
    const OwnedFd log = folders.OpenLog("task-1.log", error);
    if (!log.Valid()) return set_aside == 0 && error.find(", refused") != std::string::npos ? kLogRefused : kFailed;
    const std::string output = kOutput;
    if (write(log.Get(), output.data(), output.size()) != static_cast<ssize_t>(output.size())) return kFailed;
    return set_aside == 1 ? kRanAfterSettingAside : kFailed;
  } catch (const std::runtime_error&) {
    return kFailed;
  }
}

// A state folder that the scheduler group may write, as the library lays
// it out, and beside it a folder of root's holding a file of root's and an
// empty folder.
class ServiceFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanSwitchUser() || getgrnam(kGroupName) == nullptr) GTEST_SKIP() << "needs root, nobody and a group";
    group_ = getgrnam(kGroupName)->gr_gid;
    Lay();
  }

  void TearDown() override { Clear(); }

  void Lay() {
    state_ = std::make_unique<TempStateDir>();
    GroupFolder(state_->path(), 02775);
    outside_ = MakeTempFolder("zrschedd-outside-").string();
    ASSERT_EQ(chmod(outside_.c_str(), 0755), 0);
    std::ofstream(Outside("victim")) << kPrecious;
    ASSERT_EQ(mkdir(Outside("empty").c_str(), 0755), 0);
  }

  void Clear() {
    state_.reset();
    std::error_code ignored;
    if (!outside_.empty()) std::filesystem::remove_all(outside_, ignored);
  }

  std::string State(const std::string& relative) const { return state_->path() + "/" + relative; }
  std::string Outside(const std::string& name) const { return outside_ + "/" + name; }

  void GroupFolder(const std::string& path, mode_t mode) const {
    mkdir(path.c_str(), 0700);
    ASSERT_EQ(chown(path.c_str(), 0, group_), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }

  // Plants at relative as a member of the group, or as root for the hard link.
  void PlantAt(const std::string& relative, Plant plant) const {
    const std::string path = State(relative);
    if (plant == Plant::kHardLinkToOutsideFile) {
      ASSERT_EQ(link(Outside("victim").c_str(), path.c_str()), 0) << path;
      return;
    }
    const std::string folder = Outside("empty"), file = Outside("victim");
    const int planted = RunAsNobodyInGroups({group_}, [&] {
      switch (plant) {
        case Plant::kLinkToOutsideFolder:
          return symlink(folder.c_str(), path.c_str());
        case Plant::kLinkToOutsideFile:
          return symlink(file.c_str(), path.c_str());
        case Plant::kMemberFolder:
          return mkdir(path.c_str(), 0777);
        default:
          return mkfifo(path.c_str(), 0666);
      }
    });
    ASSERT_EQ(planted, 0) << "planting a " << NameOf(plant) << " at " << path;
  }

  // Whether the folder holds an entry named "<name>.taken-...".
  static bool HoldsSetAside(const std::string& folder, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind(name + ".taken-", 0) == 0) return true;
    }
    return false;
  }

  void ExpectServiceOwn(const std::string& relative, mode_t type, mode_t mode) const {
    struct stat status {};
    ASSERT_EQ(lstat(State(relative).c_str(), &status), 0) << relative;
    EXPECT_EQ(status.st_mode & S_IFMT, type) << relative;
    EXPECT_EQ(status.st_mode & 07777, mode) << relative;
    EXPECT_EQ(status.st_uid, geteuid()) << relative;
    EXPECT_EQ(status.st_nlink == 1, type == S_IFREG) << relative;
  }

  gid_t group_ = 0;
  std::unique_ptr<TempStateDir> state_;
  std::string outside_;
};

TEST_F(ServiceFoldersTest, PlantedEntriesAreSetAsideOrRefusedAndNothingOutsideIsWritten) {
  const std::vector<std::string> places = {"zrschedd", "zrschedd/logs", "zrschedd/status", "zrschedd/logs/task-1.log"};
  const std::vector<Plant> plants = {Plant::kLinkToOutsideFolder, Plant::kLinkToOutsideFile, Plant::kMemberFolder,
                                     Plant::kFifo, Plant::kHardLinkToOutsideFile};
  for (const std::string& place : places) {
    for (const Plant plant : plants) {
      SCOPED_TRACE(std::string(NameOf(plant)) + " at " + place);
      Clear();
      Lay();
      // As an older service left its folders: open to the group.
      if (place != "zrschedd") GroupFolder(State("zrschedd"), 02770);
      if (place.rfind("zrschedd/logs/", 0) == 0) GroupFolder(State("zrschedd/logs"), 02770);
      PlantAt(place, plant);

      const bool is_log = place == "zrschedd/logs/task-1.log";
      EXPECT_EQ(RunUnderAlarm(StartServiceAndTask), is_log ? kLogRefused : kRanAfterSettingAside);

      EXPECT_EQ(ReadAll(Outside("victim")), kPrecious);
      EXPECT_TRUE(std::filesystem::is_empty(Outside("empty")));
      ExpectServiceOwn("zrschedd", S_IFDIR, 02750);
      ExpectServiceOwn("zrschedd/logs", S_IFDIR, 02750);
      ExpectServiceOwn("zrschedd/status", S_IFREG, 0640);
      if (!is_log) {
        const std::filesystem::path planted(State(place));
        EXPECT_TRUE(HoldsSetAside(planted.parent_path(), planted.filename()));
        EXPECT_EQ(ReadAll(State("zrschedd/logs/task-1.log")), kOutput);
      }
    }
  }
}

// The folders that an older service left open to the group (and its status
// file open to everyone) are the service's alone once it starts: a member
// of the group reads the running service's status, as `zrsched service
// status` does, but can plant nothing beside it.
TEST_F(ServiceFoldersTest, AnOlderServicesFoldersAreNarrowedAndMembersStillReadTheStatus) {
  GroupFolder(State("zrschedd"), 02770);
  GroupFolder(State("zrschedd/logs"), 02770);
  std::ofstream(State("zrschedd/status")) << "pid 1\n";
  ASSERT_EQ(chmod(State("zrschedd/status").c_str(), 0664), 0);
  const ServiceFolders folders([](const std::string& line) { ADD_FAILURE() << line; });
  StatusFile status(folders);
  ASSERT_TRUE(status.Write({4321, 1700000000, 7, 1700000060}));
  ExpectServiceOwn("zrschedd", S_IFDIR, 02750);
  ExpectServiceOwn("zrschedd/logs", S_IFDIR, 02750);
  ExpectServiceOwn("zrschedd/status", S_IFREG, 0640);
  const std::string service = ServiceFolder(), logs = service + "/logs";
  EXPECT_EQ(RunAsNobodyInGroups({group_},
                                [] {
                                  const std::optional<ServiceStatus> seen = ReadRunningStatus();
                                  return seen && seen->pid == 4321 ? 0 : 1;
                                }),
            0);
  for (const std::string& folder : {service, logs}) {
    const std::string planted = folder + "/planted";
    EXPECT_EQ(RunAsNobodyInGroups({group_}, [&] { return symlink("/etc", planted.c_str()) == 0 ? 0 : errno; }), EACCES)
        << folder;
  }
}

// A FIFO at the status file's name does not hold a program that asks for
// the status.
TEST_F(ServiceFoldersTest, AReaderIsNotHeldByAFifoAtTheStatus) {
  GroupFolder(State("zrschedd"), 02770);
  PlantAt("zrschedd/status", Plant::kFifo);
  EXPECT_EQ(RunUnderAlarm([] { return ReadRunningStatus() ? 1 : 0; }), 0);
}

}  // namespace
}  // namespace zrtools
