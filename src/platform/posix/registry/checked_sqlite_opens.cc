#include "platform/posix/registry/checked_sqlite_opens.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "platform/kernel_objects.h"
#include "platform/posix/files/state_checks.h"
#include "platform/posix/files/state_open.h"
#include "platform/posix/files/state_path.h"
#include "platform/posix/system/unload_hooks.h"

namespace zrsched {
namespace {

thread_local bool t_active = false;
thread_local bool t_refused = false;

int Refuse(int fd) {
  close(fd);
  t_refused = true;
  errno = EACCES;
  return -1;
}

// Whether a call on path is SQLite's own business rather than a state
// file's. Devices SQLite reads (its source of randomness) are the
// system's own.
bool Unchecked(const char* path) { return !t_active || std::string_view(path).starts_with("/dev/"); }

// The folder holding path, reached as every state file's is: a refused
// link on the way refuses the call.
bool Reached(const StateLocation& at) {
  if (at.Reached()) return true;
  if (errno == EPERM) {
    t_refused = true;
    errno = EACCES;
  }
  return false;
}

// Stands in for open() in SQLite's table of system calls.
int CheckedOpen(const char* path, int flags, mode_t mode) {
  if (Unchecked(path)) return open(path, flags, mode);
  const StateLocation at(path);
  if (!Reached(at)) return -1;
  const int fd = openat(at.folder(), at.name(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENXIO || errno == EISDIR) {
      ReportStateRefusal(path, "a link, or not of the kind expected");
      t_refused = true;
      errno = EACCES;
    }
    return -1;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) return Refuse(fd);
  const StateEntry kind = S_ISDIR(status.st_mode) ? StateEntry::kDirectory : StateEntry::kFile;
  return CheckStateEntry(fd, path, kind) == ERROR_SUCCESS ? fd : Refuse(fd);
}

// Stands in for unlink() in SQLite's table of system calls: SQLite removes
// a hive's log and journal by name.
int CheckedUnlink(const char* path) {
  if (Unchecked(path)) return unlink(path);
  const StateLocation at(path);
  return Reached(at) ? unlinkat(at.folder(), at.name(), 0) : -1;
}

sqlite3_vfs* UnixFiles() { return sqlite3_vfs_find("unix"); }

void RestoreSqliteOpen() {
  // The library's code goes away with it: SQLite must not call it after.
  if (sqlite3_vfs* vfs = UnixFiles()) {
    vfs->xSetSystemCall(vfs, "open", nullptr);
    vfs->xSetSystemCall(vfs, "unlink", nullptr);
  }
}

void InstallCheckedOpen() {
  sqlite3_vfs* vfs = UnixFiles();
  const auto checked = reinterpret_cast<sqlite3_syscall_ptr>(CheckedOpen);
  if (!vfs || vfs->xGetSystemCall(vfs, "open") == checked) return;
  if (vfs->xSetSystemCall(vfs, "open", checked) != SQLITE_OK) return;
  vfs->xSetSystemCall(vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(CheckedUnlink));
  ReleaseAtUnload(RestoreSqliteOpen);
}

}  // namespace

CheckedSqliteOpens::CheckedSqliteOpens() : outer_active_(std::exchange(t_active, true)) {
  if (!outer_active_) t_refused = false;
  InstallCheckedOpen();
}

CheckedSqliteOpens::~CheckedSqliteOpens() { t_active = outer_active_; }

bool CheckedSqliteOpens::Refused() const { return t_refused; }

}  // namespace zrsched
