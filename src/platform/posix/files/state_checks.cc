#include "platform/posix/files/state_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/files/state_dir.h"
#include "platform/posix/system/posix_error.h"
#include "platform/posix/system/syslog_sender.h"
#include "platform/win_errors.h"

namespace zrsched {
namespace {

constexpr int kFacilityUserWarning = 1 * 8 + 4;

bool IsOfKind(const struct stat& status, StateEntry kind) {
  return kind == StateEntry::kDirectory ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
}

bool HasTrustedOwner(const struct stat& status) {
  return status.st_uid == geteuid() || status.st_uid == 0 || status.st_gid == SchedulerGroup();
}

// Group rights are fine for the scheduler group, for the caller's own and
// for root's (where no scheduler group exists, root's folders carry root's
// group, whose members are trusted as root is).
bool OnlyOwnerAndGroupMayChange(const struct stat& status, StateEntry kind) {
  const bool sticky_directory = kind == StateEntry::kDirectory && (status.st_mode & S_ISVTX);
  if ((status.st_mode & S_IWOTH) && !sticky_directory) return false;
  return !(status.st_mode & S_IWGRP) || status.st_gid == SchedulerGroup() || status.st_gid == getegid() ||
         status.st_gid == 0 || sticky_directory;
}

void ReportRefusal(const std::string& path, const std::string& reason) {
  const std::string text = "refused state path " + path + ": " + reason;
  // The refusal itself is the answer; a missing system log changes nothing.
  (void)SendToSyslog(SyslogSocketPath(), SyslogMessage(kFacilityUserWarning, "zrsched", text));
}

std::string Describe(const struct stat& status) {
  char text[96];
  std::snprintf(text, sizeof text, "owner %u, group %u, mode %04o", static_cast<unsigned>(status.st_uid),
                static_cast<unsigned>(status.st_gid), static_cast<unsigned>(status.st_mode & 07777));
  return text;
}

}  // namespace

bool IsTrustedStateEntry(const struct stat& status, StateEntry kind) {
  return IsOfKind(status, kind) && HasTrustedOwner(status) && OnlyOwnerAndGroupMayChange(status, kind);
}

DWORD CheckStateEntry(int fd, const std::string& path, StateEntry kind) {
  struct stat status;
  if (fstat(fd, &status) != 0) return ErrorFromErrno(errno);
  if (IsTrustedStateEntry(status, kind)) return ERROR_SUCCESS;
  ReportRefusal(path, Describe(status));
  return ERROR_ACCESS_DENIED;
}

int OpenStateEntry(const std::string& path, StateEntry kind, DWORD* error) {
  const int flags = kind == StateEntry::kDirectory ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NONBLOCK;
  const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
    // A symbolic link in the entry's place is refused like a foreign entry.
    ReportRefusal(path, "a link, or not of the kind expected");
    *error = ERROR_ACCESS_DENIED;
    return -1;
  }
  if (fd < 0) {
    *error = ErrorFromErrno(errno);
    return -1;
  }
  *error = CheckStateEntry(fd, path, kind);
  if (*error == ERROR_SUCCESS) return fd;
  close(fd);
  return -1;
}

DWORD CheckStateDirectory(const std::string& path) {
  DWORD error = ERROR_SUCCESS;
  const int fd = OpenStateEntry(path, StateEntry::kDirectory, &error);
  if (fd >= 0) close(fd);
  return error;
}

}  // namespace zrsched
