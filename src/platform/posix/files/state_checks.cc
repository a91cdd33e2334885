/*
 * Judges an open state entry by its fstat status. It must be of the right kind, have a trusted
 * owner or group, and be writable by no one outside its owner and group. A refusal is described
 * and sent to the system log. CheckStateDirectory relies on OpenStateFolder, which runs the same
 * check.
 */
#include "platform/posix/files/state_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/files/file_calls.h"
#include "platform/posix/files/state_dir.h"
#include "platform/posix/files/state_open.h"
#include "platform/posix/system/posix_error.h"
#include "platform/posix/system/syslog_sender.h"
#include "platform/win_errors.h"

namespace zrsched {
namespace {

// A syslog priority is the facility times 8 plus the severity.
constexpr int kFacilityUserWarning = 1 * 8 + 4;

bool IsOfKind(const struct stat& status, StateEntry kind) {
  // A regular file with more than one link has a second name that may lie anywhere, so it is
  // refused. Folders are not checked for links.
  return kind == StateEntry::kDirectory ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode) && status.st_nlink == 1;
}

bool HasTrustedOwner(const struct stat& status) {
  // Ownership by this effective user or by root suffices. Otherwise the entry must carry the
  // scheduler group, whoever owns it.
  return status.st_uid == geteuid() || status.st_uid == 0 || status.st_gid == SchedulerGroup();
}

// Group rights are fine for the scheduler group, for the caller's own and
// for root's (where no scheduler group exists, root's folders carry root's
// group, whose members are trusted as root is).
bool OnlyOwnerAndGroupMayChange(const struct stat& status, StateEntry kind) {
  const bool sticky_directory = kind == StateEntry::kDirectory && (status.st_mode & S_ISVTX);
  // Write rights for others refuse the entry unless it is a sticky folder. Example: a folder of
  // mode 01777 passes, a file of mode 0666 fails.
  if ((status.st_mode & S_IWOTH) && !sticky_directory) return false;
  return !(status.st_mode & S_IWGRP) || status.st_gid == SchedulerGroup() || status.st_gid == getegid() ||
         status.st_gid == 0 || sticky_directory;
}

std::string Describe(const struct stat& status) {
  char text[128];
  // The line logs the fields the checks looked at, so that the log shows why the entry was
  // refused.
  std::snprintf(text, sizeof text, "type %o, links %lu, owner %u, group %u, mode %04o",
                static_cast<unsigned>(status.st_mode & S_IFMT), static_cast<unsigned long>(status.st_nlink),
                static_cast<unsigned>(status.st_uid), static_cast<unsigned>(status.st_gid),
                static_cast<unsigned>(status.st_mode & 07777));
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
  // Only a refusal is logged: an fstat failure answers its errno's error without a log line.
  ReportStateRefusal(path, Describe(status));
  return ERROR_ACCESS_DENIED;
}

DWORD CheckStateDirectory(const std::string& path) {
  const int fd = OpenStateFolder(path);
  if (fd < 0) return ErrorFromErrno(errno);
  // The check already ran inside OpenStateFolder, so the descriptor is closed at once.
  files::Close(fd);
  return ERROR_SUCCESS;
}

void ReportStateRefusal(const std::string& path, const std::string& reason) {
  const std::string text = "refused state path " + path + ": " + reason;
  // The refusal itself is the answer; a missing system log changes nothing.
  (void)SendToSyslog(SyslogSocketPath(), SyslogMessage(kFacilityUserWarning, "zrsched", text));
}

}  // namespace zrsched
