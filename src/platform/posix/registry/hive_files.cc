/*
 * Works out where each hive's database file lives, and makes and checks its folders and file with
 * the owners and modes that hive_files.h describes. PrepareHiveFile makes any missing folders and
 * an empty file. CheckHiveFolders then checks each folder on the way, and CheckHiveFile checks the
 * file itself. The machine hive, its published copy and the users folder all sit below
 * RegistryDirectory, so setting ZRSCHED_STATE_DIR moves all of them together.
 */
#include "platform/posix/registry/hive_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/environment_setting.h"
#include "platform/posix/files/state_checks.h"
#include "platform/posix/files/state_dir.h"
#include "platform/posix/files/state_open.h"
#include "platform/posix/registry/user_folders.h"
#include "platform/win_errors.h"

namespace zrsched {
namespace {

// The set-group-ID bit (02000) makes entries created inside take the folder's group, and the group
// may write.
constexpr mode_t kMachineDirMode = 02775;
constexpr mode_t kMachineFileMode = 0660;
// Sticky and open to all: anyone may add a folder, but only its owner may remove or rename it.
constexpr mode_t kUsersDirMode = 01777;
constexpr mode_t kUserDirMode = 0700;
constexpr mode_t kUserFileMode = 0600;

// Only whether the variable is set counts here, not its value.
bool StateDirectoryIsSet() { return EnvironmentSetting("ZRSCHED_STATE_DIR") != nullptr; }

// When the lookup fails, finds no entry or needs more than 16384 bytes, HOME is used, then "/";
// with "/" the user hive path becomes "//.local/share/zrsched/registry/user.db".
std::string HomeOfEffectiveUser() {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  const char* home = EnvironmentSetting("HOME");
  return home ? home : "/";
}

// For "/a/b/user.db" this gives "/a/b"; a path without a slash is returned whole, because
// substr(0, npos) takes everything.
std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::string UsersDirectory() { return RegistryDirectory() + "/users"; }

// Creates dir with exactly that mode (whatever the umask) when missing;
// whether it was made now.
bool MakeDirectory(const std::string& dir, mode_t mode, gid_t group) {
  // The parents that the registry does not own get 0755.
  MakeFoldersAbove(dir);
  // Only PrepareHiveFile reads the result, to decide whether to report a user folder.
  return MakeStateFolder(dir, mode, group, GroupChange::kIfPermitted) == 0;
}

// The folder must be a directory owned by the effective user with no group or other bits set: 0700
// passes, 0750 fails.
bool IsPrivateDirectoryOfCaller(const std::string& dir) {
  struct stat info;
  return StateEntryStatus(dir, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

// Creation::kNew treats an existing file (EEXIST) as success; every other failure becomes
// ERROR_ACCESS_DENIED.
LONG CreateFileIfMissing(const std::string& path, mode_t mode, gid_t group) {
  const int fd = OpenStateFile(path, StateOpen{O_WRONLY, Creation::kNew, mode, group});
  if (fd < 0) return errno == EEXIST ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  close(fd);
  return ERROR_SUCCESS;
}

// The machine hive's directory, with the directory in which every user may
// make a private directory for a user hive.
void MakeRegistryDirectories() {
  // Both results are ignored: a folder that could not be made is refused later by
  // CheckHiveFolders.
  MakeDirectory(RegistryDirectory(), kMachineDirMode, SchedulerGroup());
  MakeDirectory(UsersDirectory(), kUsersDirMode, static_cast<gid_t>(-1));
}

// Checks the folders in the order given and stops at the first failure; a missing folder becomes
// ERROR_FILE_NOT_FOUND.
LONG CheckFolders(std::initializer_list<std::string> folders) {
  for (const std::string& folder : folders) {
    const DWORD result = CheckStateDirectory(folder);
    if (result != ERROR_SUCCESS) return result == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// Hives made before the hive was closed to everyone else are closed now, by
// their owner.
void CloseToOthers(int fd) {
  struct stat status;
  // Acts only when an "other" bit is set and the caller owns the file; the 07770 mask drops just
  // the other bits, so 0664 becomes 0660; a failed fchmod is ignored.
  if (fstat(fd, &status) == 0 && (status.st_mode & 07) && status.st_uid == geteuid()) {
    (void)fchmod(fd, status.st_mode & 07770);
  }
}

}  // namespace

std::string RegistryDirectory() { return StateDirectory() + "/registry"; }

std::string HiveFilePath(Hive hive) {
  if (hive == Hive::kLocalMachine) return RegistryDirectory() + "/machine.db";
  if (StateDirectoryIsSet()) return UsersDirectory() + "/" + UserFolderName(UsersDirectory()) + "/user.db";
  return HomeOfEffectiveUser() + "/.local/share/zrsched/registry/user.db";
}

std::string PublishedHivePath() { return RegistryDirectory() + "/machine.public.db"; }

bool HiveEntryExists(const std::string& path) {
  struct stat info;
  return StateEntryStatus(path, &info) == 0;
}

bool CallerMayWriteHive(const std::string& path) {
  // What a link leads to is not asked about: the file's own checks refuse
  // the link.
  const StateLocation at(path);
  // The folder needs write and search rights for the effective ids, because SQLite creates the
  // -wal and -shm files beside the hive; a missing file passes on the folder's rights alone.
  return at.Reached() && faccessat(at.folder(), ".", W_OK | X_OK, AT_EACCESS) == 0 &&
         (!HiveEntryExists(path) ||
          faccessat(at.folder(), at.name(), R_OK | W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0);
}

LONG PrepareHiveFile(Hive hive, const std::string& path) {
  const std::string dir = DirectoryOf(path);
  // A user hive under the home folder needs none of the shared folders.
  if (hive == Hive::kLocalMachine || StateDirectoryIsSet()) MakeRegistryDirectories();
  if (hive == Hive::kLocalMachine) return CreateFileIfMissing(path, kMachineFileMode, SchedulerGroup());
  const std::string own_name = UsersDirectory() + "/" + std::to_string(geteuid());
  // Reports only when this call made the folder and the folder is not users/<euid>.
  if (MakeDirectory(dir, kUserDirMode, kKeepGroup) && StateDirectoryIsSet() && dir != own_name) {
    ReportStateRefusal(own_name, "taken by another account; this account's hive is kept in " + dir);
  }
  // Checked after making, so a folder that already existed but belongs to another account, or is
  // open to others, is refused.
  if (!IsPrivateDirectoryOfCaller(dir)) return ERROR_ACCESS_DENIED;
  return CreateFileIfMissing(path, kUserFileMode, static_cast<gid_t>(-1));
}

LONG CheckHiveFolders(Hive hive, const std::string& path) {
  if (hive == Hive::kLocalMachine) return CheckFolders({StateDirectory(), RegistryDirectory()});
  // A user hive under the home folder has only its own folder checked.
  if (!StateDirectoryIsSet()) return IsPrivateDirectoryOfCaller(DirectoryOf(path)) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  const LONG shared = CheckFolders({StateDirectory(), RegistryDirectory(), UsersDirectory()});
  if (shared != ERROR_SUCCESS) return shared;
  return IsPrivateDirectoryOfCaller(DirectoryOf(path)) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG CheckHiveFile(Hive hive, const std::string& path) {
  const int fd = OpenStateFile(path, StateOpen{O_RDONLY});
  if (fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
  // Only the machine hive's own file is tightened, never the published copy, which stays readable
  // by every account.
  if (hive == Hive::kLocalMachine && path == HiveFilePath(hive)) CloseToOthers(fd);
  close(fd);
  return ERROR_SUCCESS;
}

}  // namespace zrsched
