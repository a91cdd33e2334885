/*
 * Decides whether a state file or directory may be relied on, using the status of a descriptor
 * that is already open, and sends a warning to the system log for each one refused.
 * OpenStateDirectory opens the path without following a final link and returns the descriptor only
 * when the check passes.
 */
#include "platform/state_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix_error.h"
#include "platform/state_dir.h"
#include "platform/syslog_sender.h"
#include "platform/win_errors.h"

namespace zrsched {
namespace {

// A syslog priority is the facility times eight plus the severity: facility 1 (user) and severity
// 4 (warning) give 12.
constexpr int kFacilityUserWarning = 1 * 8 + 4;

bool IsOfKind(const struct stat& status, StateEntry kind) {
  return kind == StateEntry::kDirectory ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
}

bool HasTrustedOwner(const struct stat& status) {
  // Passes when the entry belongs to the caller or to root, or has the scheduler group whatever
  // its owner.
  return status.st_uid == geteuid() || status.st_uid == 0 || status.st_gid == SchedulerGroup();
}

// Group rights are fine for the scheduler group and for the caller's own.
bool OnlyOwnerAndGroupMayChange(const struct stat& status, StateEntry kind) {
  // A sticky directory may be writable by all, as with mode 1777; a file or plain directory that
  // others may write, such as 0666, is refused.
  const bool sticky_directory = kind == StateEntry::kDirectory && (status.st_mode & S_ISVTX);
  if ((status.st_mode & S_IWOTH) && !sticky_directory) return false;
  return !(status.st_mode & S_IWGRP) || status.st_gid == SchedulerGroup() || status.st_gid == getegid() ||
         sticky_directory;
}

void ReportRefusal(const std::string& path, const struct stat& status) {
  char text[512];
  std::snprintf(text, sizeof text, "refused state path %s: owner %u, group %u, mode %04o", path.c_str(),
                static_cast<unsigned>(status.st_uid), static_cast<unsigned>(status.st_gid),
                static_cast<unsigned>(status.st_mode & 07777));
  // The refusal itself is the answer; a missing system log changes nothing.
  (void)SendToSyslog(SyslogSocketPath(), SyslogMessage(kFacilityUserWarning, "zrsched", text));
}

}  // namespace

bool IsTrustedStateEntry(const struct stat& status, StateEntry kind) {
  return IsOfKind(status, kind) && HasTrustedOwner(status) && OnlyOwnerAndGroupMayChange(status, kind);
}

DWORD CheckStateEntry(int fd, const std::string& path, StateEntry kind) {
  struct stat status;
  // The status comes from the descriptor, so the object checked is the one that was opened, even
  // if the path is changed in the meantime.
  if (fstat(fd, &status) != 0) return ErrorFromErrno(errno);
  if (IsTrustedStateEntry(status, kind)) return ERROR_SUCCESS;
  ReportRefusal(path, status);
  return ERROR_ACCESS_DENIED;
}

int OpenStateDirectory(const std::string& path, DWORD* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A symbolic link in the folder's place is refused like a foreign folder.
    *error = errno == ELOOP || errno == ENOTDIR ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
    return -1;
  }
  *error = CheckStateEntry(fd, path, StateEntry::kDirectory);
  if (*error == ERROR_SUCCESS) return fd;
  close(fd);
  return -1;
}

DWORD CheckStateDirectory(const std::string& path) {
  DWORD error = ERROR_SUCCESS;
  const int fd = OpenStateDirectory(path, &error);
  if (fd >= 0) close(fd);
  return error;
}

}  // namespace zrsched
