#include "zrsched/directories.h"

#include <cerrno>

#include "platform/kernel_objects.h"
#include "platform/posix/files/state_dir.h"
#include "platform/posix/files/state_open.h"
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
  // Made closed, then handed to the group, then opened to it, all through
  // the folder made: at no moment may an account outside the group reach
  // it, and nothing put in its place is handed over.
  if (zrsched::MakeStateFolder(path, kSchedulerFolderMode, zrsched::SchedulerGroup(),
                               zrsched::GroupChange::kRequired) != 0) {
    return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : zrsched::ErrorFromErrno(errno));
  }
  return TRUE;
}
