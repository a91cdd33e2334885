#pragma once

// The one way the stand-ins open a state or configuration file or folder
// (the settings file and its log, the last-run file with its journal and
// replacement, the dump, the kernel-object files, the registry's files and
// folders). Members of the scheduler group may write the folders these
// live in, so a name may lead anywhere by the time it is opened: a link, a
// FIFO that never answers, a hard link to a file of root's, a folder on the
// way swapped for a link. The folder holding an entry is therefore reached
// by a walk that follows no link others could have planted (state_path.h),
// and the entry is opened in it without following a link and without
// waiting, and then
// judged on the descriptor (state_checks.h): a file must be a regular file
// with a single name, a folder a folder, with a trusted owner and mode.
// What is made is handed to its group and given its mode through the
// descriptor, never by name a second time.
//
// A refused entry answers -1 with errno EPERM, after a "refused state path"
// line in the system log; nothing is read, written or removed through it.
// Other failures keep the errno of the call that failed.

#include <sys/types.h>

#include <string>

#include "platform/posix/files/state_checks.h"
#include "platform/posix/files/state_path.h"

namespace zrsched {

inline constexpr gid_t kKeepGroup = static_cast<gid_t>(-1);

enum class Creation {
  kNever,      // the entry must exist
  kIfMissing,  // opened when it exists, made when it does not
  kNew,        // made; EEXIST when the name is taken
};

struct StateOpen {
  int access = 0;  // O_RDONLY, O_WRONLY or O_RDWR
  Creation creation = Creation::kNever;
  mode_t mode = 0600;        // of a file this makes
  gid_t group = kKeepGroup;  // given to a file this makes
};

// Opens the regular file at path as asked: the descriptor (close-on-exec),
// or -1 with errno set.
int OpenStateFile(const std::string& path, const StateOpen& how);
int OpenStateFile(const StateLocation& at, const StateOpen& how);

// Opens the existing folder at path for reading, checked as a file is.
int OpenStateFolder(const std::string& path);

enum class GroupChange {
  kRequired,     // a folder that cannot be handed to the group is removed again
  kIfPermitted,  // it is kept, closed to every group
};

// Makes the folder at path, then, through a descriptor on the very folder
// made, hands it to group (kKeepGroup: the caller's) and gives it mode,
// whatever the umask. 0, or -1 with errno set: EEXIST when the name is
// taken, EPERM (after a line in the system log) when what is found under
// the name right after making it is not the folder made.
int MakeStateFolder(const std::string& path, mode_t mode, gid_t group, GroupChange change);

// Makes the folders missing on the way to path's last name (mode 0755, less
// the umask), walking as every open does.
void MakeFoldersAbove(const std::string& path);

// Removes the entry at path (a link is removed, never what it leads to):
// 0, or -1 with errno set.
int RemoveStateFile(const std::string& path);
int RemoveStateFile(const StateLocation& at);

// Renames the entry at from to to, each name taken in the folder its own
// walk reached: 0, or -1 with errno set.
int RenameStateFile(const std::string& from, const std::string& to);

// The status of the entry at path itself, as lstat: 0, or -1 with errno
// set.
int StateEntryStatus(const std::string& path, struct stat* status);

// Hands a file this process made to group (kKeepGroup: none) and gives it
// mode. A file whose group cannot be changed is kept to its owner: the
// rights of mode beyond the owner's were meant for that group's accounts. False when the
// mode could not be set.
bool GiveGroupAndMode(int fd, mode_t mode, gid_t group);

}  // namespace zrsched
