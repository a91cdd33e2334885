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

// Stands in for open() in SQLite's table of system calls.
int CheckedOpen(const char* path, int flags, mode_t mode) {
  // Devices SQLite reads (its source of randomness) are the system's own.
  if (!t_active || std::string_view(path).starts_with("/dev/")) return open(path, flags, mode);
  const int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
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

sqlite3_vfs* UnixFiles() { return sqlite3_vfs_find("unix"); }

void RestoreSqliteOpen() {
  // The library's code goes away with it: SQLite must not call it after.
  if (sqlite3_vfs* vfs = UnixFiles()) vfs->xSetSystemCall(vfs, "open", nullptr);
}

void InstallCheckedOpen() {
  sqlite3_vfs* vfs = UnixFiles();
  const auto checked = reinterpret_cast<sqlite3_syscall_ptr>(CheckedOpen);
  if (!vfs || vfs->xGetSystemCall(vfs, "open") == checked) return;
  if (vfs->xSetSystemCall(vfs, "open", checked) == SQLITE_OK) ReleaseAtUnload(RestoreSqliteOpen);
}

}  // namespace

CheckedSqliteOpens::CheckedSqliteOpens() : outer_active_(std::exchange(t_active, true)) {
  if (!outer_active_) t_refused = false;
  InstallCheckedOpen();
}

CheckedSqliteOpens::~CheckedSqliteOpens() { t_active = outer_active_; }

bool CheckedSqliteOpens::Refused() const { return t_refused; }

}  // namespace zrsched
