#pragma once

// Files that hold the scheduler's secrets (the settings file, the last-run
// file, the dump) are opened to their owner and the scheduler group
// (SchedulerGroup()) only, never to everyone.

#include <string>

namespace zrsched {

// Who may use a file: permission bits for its owner, the scheduler group
// and everyone else, as POSIX writes them. On Windows the owner's and the
// group's bits become the file's access list.
using FilePermissions = unsigned int;

inline constexpr FilePermissions kSchedulerReadWrite = 0660;
inline constexpr FilePermissions kSchedulerReadOnly = 0640;

// Hands the file to the scheduler group and sets its mode. Answers whether
// the mode could be set; a file that the caller may not hand to the group
// is kept to its owner (the group's rights are left out of its mode). The
// file at path is changed only when it is a regular file with no other
// name, never through a link.
bool RestrictToSchedulerGroup(const std::string& path, FilePermissions permissions);
#ifndef _WIN32
// The same for a file the stand-ins hold open.
bool RestrictToSchedulerGroup(int fd, FilePermissions permissions);
#endif

}  // namespace zrsched
