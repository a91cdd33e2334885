// What a member of the scheduler group can plant where a root process opens
// its state and configuration files: links, FIFOs, folders, hard links and
// files cut short. Each case is planted by a member (the account nobody in
// the scheduler group) and then met by a root caller in a child process
// under an alarm, so that a hang or a crash shows as the child's signal
// instead of stopping the test program.

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/kernel_objects.h"
#include "platform/random_access_file.h"
#include "platform/stdio_file.h"
#include "platform/structured_storage.h"
#include "platform/whole_file.h"
#include "support/as_other_user.h"
#include "support/datagram_listener.h"
#include "support/environment_variable.h"
#include "support/run_under_alarm.h"
#include "support/temp_folder.h"
#include "support/temp_state_dir.h"
#include "zrsched/directories.h"
#include "zrsched/registry.h"

namespace {

constexpr const char* kSchedulerGroupName = "daemon";
constexpr unsigned kAlarmSeconds = 20;
constexpr const char* kPrecious = "precious, not to be touched\n";

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

int RunUnderAlarm(const std::function<int()>& call) { return ::RunUnderAlarm(call, kAlarmSeconds); }

// Makes a forked child nobody, a member of group alone, for good.
void BecomeMember(gid_t group) {
  const struct passwd* nobody = getpwnam("nobody");
  if (setgroups(1, &group) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(1);
}

struct FileFacts {
  std::string bytes;
  struct stat status = {};
  bool operator==(const FileFacts& other) const {
    return bytes == other.bytes && status.st_mode == other.status.st_mode && status.st_uid == other.status.st_uid &&
           status.st_gid == other.status.st_gid && status.st_size == other.status.st_size;
  }
};

FileFacts FactsOf(const std::string& path) {
  FileFacts facts;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  facts.bytes = bytes.str();
  if (lstat(path.c_str(), &facts.status) != 0) facts.status = {};
  return facts;
}

// A state directory laid out as `zrsched setup` and the library leave it,
// its shared folders writable by the scheduler group, and beside it a
// folder of root's that no member may change, holding a file of root's.
class PlantedEntriesTest : public ::testing::Test {
 public:
  std::string Path(const std::string& relative) const { return state_->path() + "/" + relative; }

 protected:
  void SetUp() override {
    if (!CanSwitchUser() || !getgrnam(kSchedulerGroupName)) GTEST_SKIP() << "needs root, nobody and a group";
    group_ = getgrnam(kSchedulerGroupName)->gr_gid;
    SetEnvironmentValue("ZRSCHED_GROUP", kSchedulerGroupName);
    Lay();
  }

  void TearDown() override {
    Clear();
    RemoveEnvironmentValue("ZRSCHED_GROUP");
  }

  // Lays the folders out afresh.
  void Lay() {
    state_ = std::make_unique<TempStateDir>();
    Folder(state_->path(), 02775);
    for (const char* name : {"Config", "kernel"}) Folder(Path(name), 02770);
    Folder(Path("registry"), 02775);
    Folder(Path("registry/users"), 01777);
    outside_ = MakeTempFolder("zrsched-outside-").string();
    ASSERT_EQ(chmod(outside_.c_str(), 0755), 0);
    victim_ = outside_ + "/victim";
    std::ofstream(victim_) << kPrecious;
    ASSERT_EQ(chmod(victim_.c_str(), 0644), 0);
    victim_facts_ = FactsOf(victim_);
    const std::string syslog_path = outside_ + "/log";
    syslog_ = std::make_unique<DatagramListener>(syslog_path);
    SetEnvironmentValue("ZRSCHED_SYSLOG_SOCKET", syslog_path.c_str());
  }

  void Clear() {
    RemoveEnvironmentValue("ZRSCHED_SYSLOG_SOCKET");
    syslog_.reset();
    state_.reset();
    std::error_code ignored;
    if (!outside_.empty()) std::filesystem::remove_all(outside_, ignored);
  }

  void Folder(const std::string& path, mode_t mode) const {
    mkdir(path.c_str(), 0700);
    ASSERT_EQ(chown(path.c_str(), 0, group_), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }

  // Runs work as a member of the scheduler group; true when it answered 0.
  bool AsMember(const std::function<int()>& work) const { return RunAsNobodyInGroups({group_}, work) == 0; }

  // Whether the system log received a refusal (waiting for one up to
  // wait_ms).
  bool RefusalLogged(int wait_ms) {
    bool found = false;
    while (const std::optional<std::string> entry = syslog_->Receive(found ? 0 : wait_ms)) {
      found = found || entry->find("refused state path") != std::string::npos;
    }
    return found;
  }

  gid_t group_ = 0;
  std::unique_ptr<TempStateDir> state_;
  std::string outside_, victim_;
  FileFacts victim_facts_;
  std::unique_ptr<DatagramListener> syslog_;
};

enum class Plant { kLinkToRootFile, kDanglingLink, kFifo, kFolder, kHardLink };

const char* NameOf(Plant plant) {
  static const char* const names[] = {"link to a root file", "dangling link", "FIFO", "folder", "hard link"};
  return names[static_cast<int>(plant)];
}

// What a root caller does on meeting the planted path, and whether the
// answer is the refusal (or harmless outcome) it must be: 0 when it is.
struct Target {
  const char* name;
  std::string relative_path;
  std::function<void(PlantedEntriesTest&)> before;  // run by root before planting
  std::function<int(PlantedEntriesTest&)> call;
  bool refusal_logged;  // whether the call must leave a "refused state path" line
};

int Expect(bool as_required) { return as_required ? 0 : 1; }

HRESULT OpenSettings(const std::string& path) {
  ComPtr<IStorage> root;
  return StgOpenStorage(Wide(path).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                        root.Receive());
}

void MakeSettingsWithLog(PlantedEntriesTest& test) {
  ComPtr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(Wide(test.Path("Config/ZrSched.par")).c_str(),
                             STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.Receive()),
            S_OK);
  ComPtr<IStream> stream;
  ASSERT_EQ(root->CreateStream(u"Value", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.Receive()),
            S_OK);
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

LONG CreateKey(HKEY hive) {
  HKEY key = nullptr;
  const LONG result = RegCreateKeyExA(hive, "Software\\Planted", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (result == ERROR_SUCCESS) RegCloseKey(key);
  return result;
}

// A machine hive in use, as a process that ended while connected leaves
// it: its log and shared index beside it.
void MakeMachineHive(PlantedEntriesTest&) {
  ASSERT_EQ(RunUnderAlarm([] { return Expect(CreateKey(HKEY_LOCAL_MACHINE) == ERROR_SUCCESS); }), 0);
}

int NewMutexRefused(const char* name) {
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  return Expect(mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED);
}

std::vector<Target> Targets() {
  const auto nothing = [](PlantedEntriesTest&) {};
  return {
      {"settings file", "Config/ZrSched.par", nothing,
       [](PlantedEntriesTest& t) { return Expect(OpenSettings(t.Path("Config/ZrSched.par")) == STG_E_ACCESSDENIED); },
       true},
      {"settings log", "Config/ZrSched.par-log", MakeSettingsWithLog,
       [](PlantedEntriesTest& t) { return Expect(OpenSettings(t.Path("Config/ZrSched.par")) == STG_E_ACCESSDENIED); },
       true},
      {"last-run file", "Config/LastRun.dat", nothing,
       [](PlantedEntriesTest& t) {
         zrsched::RandomAccessFile file;
         const bool scan_refused = zrsched::ScanFile(t.Path("Config/LastRun.dat"), 64, [](std::string_view) {
                                     return true;
                                   }) == zrsched::FileOutcome::kNotPermitted;
         return Expect(scan_refused && file.OpenExisting(t.Path("Config/LastRun.dat")) ==
                                           zrsched::FileOutcome::kNotPermitted);
       },
       true},
      {"last-run journal", "Config/LastRun.dat.journal", nothing,
       [](PlantedEntriesTest& t) {
         zrsched::RandomAccessFile file;
         const bool refused =
             file.OpenExisting(t.Path("Config/LastRun.dat.journal")) == zrsched::FileOutcome::kNotPermitted;
         zrsched::RandomAccessFile fresh;
         const bool name_taken =
             fresh.CreateNew(t.Path("Config/LastRun.dat.journal"), 0660) == zrsched::FileOutcome::kNameTaken;
         return Expect(refused && name_taken);
       },
       true},
      {"last-run replacement", "Config/LastRun.dat.new", nothing,
       [](PlantedEntriesTest& t) {
         // The planted name is removed (never what it leads to) and the
         // file replaced; a folder cannot be removed so, and fails it.
         const zrsched::FileOutcome outcome =
             zrsched::ReplaceWholeFile(t.Path("Config/LastRun.dat"), "records", 0660);
         return Expect(outcome == zrsched::FileOutcome::kDone || outcome == zrsched::FileOutcome::kFailed);
       },
       false},
      {"dump file", "Config/DumpTree.txt", nothing,
       [](PlantedEntriesTest& t) {
         // The planted name is removed and a new file made; a folder
         // cannot be removed so, and fails it.
         try {
           CStdioFile dump(t.Path("Config/DumpTree.txt").c_str(), CStdioFile::modeCreate | CStdioFile::modeWrite,
                           0660);
           dump.WriteString("dump");
           dump.Close();
         } catch (const CFileException&) {
         }
         return 0;
       },
       false},
      {"object file", "kernel/Planted", nothing, [](PlantedEntriesTest&) { return NewMutexRefused("Planted"); }, true},
      {"namespace lock", "kernel/.lock", nothing, [](PlantedEntriesTest&) { return NewMutexRefused("Any"); }, true},
      {"namespace control", "kernel/.control", nothing, [](PlantedEntriesTest&) { return NewMutexRefused("Any"); },
       true},
      {"machine hive", "registry/machine.db", nothing,
       [](PlantedEntriesTest&) { return Expect(CreateKey(HKEY_LOCAL_MACHINE) == ERROR_ACCESS_DENIED); }, true},
      {"machine hive log", "registry/machine.db-wal", MakeMachineHive,
       [](PlantedEntriesTest&) { return Expect(CreateKey(HKEY_LOCAL_MACHINE) == ERROR_ACCESS_DENIED); }, true},
      {"machine hive index", "registry/machine.db-shm", MakeMachineHive,
       [](PlantedEntriesTest&) { return Expect(CreateKey(HKEY_LOCAL_MACHINE) == ERROR_ACCESS_DENIED); }, true},
      {"root's user folder", "registry/users/0", nothing,
       [](PlantedEntriesTest&) { return Expect(CreateKey(HKEY_CURRENT_USER) == ERROR_SUCCESS); }, true},
  };
}

TEST_F(PlantedEntriesTest, NoPlantedEntryIsWrittenThroughHangsOrCrashesARootCaller) {
  const Plant plants[] = {Plant::kLinkToRootFile, Plant::kDanglingLink, Plant::kFifo, Plant::kFolder,
                          Plant::kHardLink};
  for (const Target& target : Targets()) {
    for (Plant plant : plants) {
      SCOPED_TRACE(std::string(target.name) + " replaced by a " + NameOf(plant));
      Clear();
      Lay();
      target.before(*this);
      const std::string path = Path(target.relative_path);
      const std::string dangling = outside_ + "/made-through-a-link";
      if (plant == Plant::kHardLink) {
        // Members can link root's files only where fs.protected_hardlinks
        // is off; root plants it here to stand for that.
        unlink(path.c_str());
        ASSERT_EQ(link(victim_.c_str(), path.c_str()), 0);
      } else {
        ASSERT_TRUE(AsMember([&] {
          unlink(path.c_str());
          switch (plant) {
            case Plant::kLinkToRootFile:
              return symlink(victim_.c_str(), path.c_str());
            case Plant::kDanglingLink:
              return symlink(dangling.c_str(), path.c_str());
            case Plant::kFifo:
              return mkfifo(path.c_str(), 0660);
            default:
              return mkdir(path.c_str(), 0770);
          }
        }));
      }
      RefusalLogged(0);  // whatever came before
      EXPECT_EQ(RunUnderAlarm([&] { return target.call(*this); }), 0);
      EXPECT_TRUE(FactsOf(victim_) == victim_facts_) << "the root file changed";
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dangling))) << "made through a link";
      if (target.refusal_logged) {
        EXPECT_TRUE(RefusalLogged(1000));
      }
    }
  }
}

// A folder on the way to the state files swapped by a member for a link to
// a folder of root's outside the state directory, between a root caller's
// first use of it and the next.
struct SwappedFolder {
  const char* name;
  std::string relative_path;
  std::function<bool()> first_use;  // run by root before the swap: true when it worked
  std::function<int(PlantedEntriesTest&)> call;
};

int SettingsFilesRefused(PlantedEntriesTest& t) {
  using zrsched::FileOutcome;
  ComPtr<IStorage> root;
  const bool settings_refused = FAILED(StgCreateDocfile(Wide(t.Path("Config/ZrSched.par")).c_str(),
                                                        STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                                        root.Receive())) &&
                                OpenSettings(t.Path("Config/ZrSched.par")) == STG_E_ACCESSDENIED;
  zrsched::RandomAccessFile journal;
  const bool last_run_refused =
      zrsched::ReplaceWholeFile(t.Path("Config/LastRun.dat"), "records", 0660) != FileOutcome::kDone &&
      journal.CreateNew(t.Path("Config/LastRun.dat.journal"), 0660) == FileOutcome::kNotPermitted &&
      zrsched::RemoveFile(t.Path("Config/LastRun.dat")) == FileOutcome::kNotPermitted &&
      zrsched::RenameWithoutReplacing(t.Path("Config/ZrSched.par"), t.Path("Config/ZrSched.bad")) ==
          FileOutcome::kNotPermitted;
  bool dump_refused = false;
  try {
    CStdioFile dump(t.Path("Config/DumpTree.txt").c_str(), CStdioFile::modeCreate | CStdioFile::modeWrite, 0660);
  } catch (const CFileException&) {
    dump_refused = true;
  }
  const bool folder_refused = !CreateDirectoryA(t.Path("Config/Made").c_str(), nullptr);
  return Expect(settings_refused && last_run_refused && dump_refused && folder_refused);
}

std::vector<SwappedFolder> SwappedFolders() {
  const auto no_first_use = [] { return true; };
  const auto first_object = [] {
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, "First");
    return mutex != nullptr;  // kept open: the namespace stays in use
  };
  return {
      {"Config", "Config", no_first_use, SettingsFilesRefused},
      {"kernel", "kernel", first_object, [](PlantedEntriesTest&) { return NewMutexRefused("Planted"); }},
      {"registry", "registry", [] { return CreateKey(HKEY_LOCAL_MACHINE) == ERROR_SUCCESS; },
       [](PlantedEntriesTest&) { return Expect(CreateKey(HKEY_LOCAL_MACHINE) == ERROR_ACCESS_DENIED); }},
      {"registry/users", "registry/users", [] { return CreateKey(HKEY_CURRENT_USER) == ERROR_SUCCESS; },
       [](PlantedEntriesTest&) { return Expect(CreateKey(HKEY_CURRENT_USER) == ERROR_ACCESS_DENIED); }},
  };
}

TEST_F(PlantedEntriesTest, NoFolderSwappedForALinkLeadsARootCallerOutside) {
  for (const SwappedFolder& swapped : SwappedFolders()) {
    SCOPED_TRACE(std::string(swapped.name) + " replaced by a link to an outside folder");
    Clear();
    Lay();
    const std::string elsewhere = outside_ + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    const std::string folder = Path(swapped.relative_path);
    const auto swap = [&] {
      return AsMember([&] {
        return rename(folder.c_str(), (folder + ".moved").c_str()) == 0 ? symlink(elsewhere.c_str(), folder.c_str())
                                                                         : 1;
      });
    };
    RefusalLogged(0);
    EXPECT_EQ(RunUnderAlarm([&] { return swapped.first_use() && swap() ? swapped.call(*this) : 2; }), 0);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "made in the link's folder";
    EXPECT_TRUE(FactsOf(victim_) == victim_facts_) << "the root file changed";
    EXPECT_TRUE(RefusalLogged(1000));
  }
}

TEST_F(PlantedEntriesTest, ObjectFilesCutShortByAMemberNeverCrashTheirReaders) {
  const int outcome = RunUnderAlarm([&] {
    const HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * 4096, "Block");
    auto* view = static_cast<volatile char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, "Queue");
    const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "Signal");
    if (!view || !mutex || !event) return 2;
    view[3 * 4096 - 1] = 'x';
    const bool cut = AsMember([&] {
      for (const char* name : {"Block", "Queue", "Signal", ".control"}) {
        if (truncate(Path(std::string("kernel/") + name).c_str(), 0) != 0) return 1;
      }
      return 0;
    });
    if (!cut) return 3;
    // Every page is touched again: the bytes cut away read as zeros.
    int sum = 0;
    for (size_t at = 0; at < 3 * 4096; at += 512) sum += view[at];
    view[4096] = 'y';
    if (sum != 0 || view[4096] != 'y') return 4;
    if (WaitForSingleObject(mutex, 1000) == WAIT_FAILED) return 5;
    ReleaseMutex(mutex);
    SetEvent(event);
    WaitForSingleObject(event, 0);
    return 0;
  });
  EXPECT_EQ(outcome, 0);
}

TEST_F(PlantedEntriesTest, ARegistryIndexCutShortByAMemberNeverCrashesItsReaders) {
  const int outcome = RunUnderAlarm([&] {
    // The process's connection keeps the hive's shared index mapped.
    if (CreateKey(HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) return 2;
    if (!AsMember([&] { return truncate(Path("registry/machine.db-shm").c_str(), 0); })) return 3;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Planted", 0, KEY_READ, &key) != ERROR_SUCCESS) return 4;
    RegCloseKey(key);
    return Expect(CreateKey(HKEY_LOCAL_MACHINE) == ERROR_SUCCESS);
  });
  EXPECT_EQ(outcome, 0);
}

TEST_F(PlantedEntriesTest, AMemberHoldingTheNamespaceLockDelaysALoadABoundedTimeOnly) {
  int holder_ready[2];
  ASSERT_EQ(pipe(holder_ready), 0);
  const std::string lock_path = Path("kernel/.lock");
  const pid_t holder = fork();
  if (holder == 0) {
    BecomeMember(group_);
    const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT, 0660);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    (void)!write(holder_ready[1], "x", 1);
    pause();
    _exit(0);
  }
  ASSERT_GT(holder, 0);
  char ready;
  ASSERT_EQ(read(holder_ready[0], &ready, 1), 1);
  const int outcome = RunUnderAlarm([] {
    const auto start = std::chrono::steady_clock::now();
    void* library = dlopen(ZRSCHED_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) return 2;
    // Loaded without its objects; a call that needs one says why it failed.
    const bool refused = CreateMutexA(nullptr, FALSE, "Any") == nullptr && GetLastError() == ERROR_TIMEOUT;
    return std::chrono::steady_clock::now() - start < std::chrono::seconds(kAlarmSeconds / 2) && refused ? 0 : 3;
  });
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(holder_ready[0]);
  close(holder_ready[1]);
  EXPECT_EQ(outcome, 0);
  EXPECT_TRUE(RefusalLogged(1000));
}

TEST_F(PlantedEntriesTest, AFolderSwappedForALinkWhileSetupMakesItIsNeverHandedToTheGroup) {
  // The member swaps the new folder for a link to root's folder as fast as
  // it can; whatever it wins, root's folder keeps its owner, group and mode.
  struct stat before;
  ASSERT_EQ(stat(outside_.c_str(), &before), 0);
  const std::string made = Path("Config/Made");
  const std::string swapped = made + ".swapped";
  const pid_t racer = fork();
  if (racer == 0) {
    BecomeMember(group_);
    for (;;) {
      if (rename(made.c_str(), swapped.c_str()) == 0) (void)symlink(outside_.c_str(), made.c_str());
    }
  }
  ASSERT_GT(racer, 0);
  int refused = 0;
  for (int attempt = 0; attempt < 2000; ++attempt) {
    if (!CreateDirectoryA(made.c_str(), nullptr)) ++refused;
    unlink(made.c_str());
    rmdir(made.c_str());
    rmdir(swapped.c_str());
    struct stat now;
    ASSERT_EQ(stat(outside_.c_str(), &now), 0);
    ASSERT_EQ(now.st_gid, before.st_gid) << "after attempt " << attempt;
    ASSERT_EQ(now.st_mode, before.st_mode) << "after attempt " << attempt;
  }
  kill(racer, SIGKILL);
  waitpid(racer, nullptr, 0);
  RecordProperty("refused", refused);
}

}  // namespace
