#include "zrsched/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel_objects.h"
#include "platform/posix/files/state_dir.h"
#include "platform/posix/system/posix_error.h"

namespace {

constexpr mode_t kSchedulerFolderMode = 02770;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL CreateDirectoryA(LPCSTR path, const SECURITY_ATTRIBUTES* /*attributes*/) {
  if (!path || !*path) return Fail(ERROR_PATH_NOT_FOUND);
  // Made closed, then handed to the group, then opened to it: at no moment
  // may an account outside the group reach it.
  if (mkdir(path, 0700) != 0) return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : zrsched::ErrorFromErrno(errno));
  if (chown(path, static_cast<uid_t>(-1), zrsched::SchedulerGroup()) != 0 || chmod(path, kSchedulerFolderMode) != 0) {
    const DWORD error = zrsched::ErrorFromErrno(errno);
    rmdir(path);
    return Fail(error);
  }
  return TRUE;
}
