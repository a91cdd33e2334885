#pragma once

// Which state folders and files found on disk the stand-ins may use. Every
// folder and file under the state directory (the kernel-object namespace,
// the registry hives) is checked once it is open: it must be of the kind
// expected (a regular file with no second name, which could be a hard
// link to a file of another account), belong to the caller, to root, or to a member of the scheduler
// group (it then carries that group), and no account outside the owner and
// that group may change it (a sticky folder such as registry/users
// excepted, where each account may only touch its own entries). Anything
// else was made or loosened by another account, which could then replace
// what root's programs read: it is refused, and the refusal is written to
// the system log.

#include <sys/stat.h>

#include <string>

#include "zrsched/win_types.h"

namespace zrsched {

enum class StateEntry { kDirectory, kFile };

// Whether an entry with this status may be used.
bool IsTrustedStateEntry(const struct stat& status, StateEntry kind);

// ERROR_SUCCESS when the open entry `fd` (found at `path`) may be used;
// ERROR_ACCESS_DENIED, after a line in the system log, when it may not.
DWORD CheckStateEntry(int fd, const std::string& path, StateEntry kind);

// Checks a folder by its path (opened and closed again, state_open.h):
// ERROR_SUCCESS, ERROR_PATH_NOT_FOUND or ERROR_ACCESS_DENIED.
DWORD CheckStateDirectory(const std::string& path);

// Writes "refused state path <path>: <reason>" to the system log.
void ReportStateRefusal(const std::string& path, const std::string& reason);

}  // namespace zrsched
