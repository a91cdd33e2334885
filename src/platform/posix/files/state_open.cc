#include "platform/posix/files/state_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel_objects.h"
#include "platform/posix/files/descriptor.h"
#include "platform/posix/files/file_calls.h"

namespace zrsched {
namespace {

// Never through a link, never waiting for a FIFO's other end, never
// handed to a program this process starts.
constexpr int kUntrustedNameFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
// A name taken and gone again between two opens is tried this often.
constexpr int kAttempts = 4;

int Refuse(const std::string& path, const std::string& reason) {
  ReportStateRefusal(path, reason);
  errno = EPERM;
  return -1;
}

// An open refused for what the name leads to rather than for rights: a link
// (ELOOP), a FIFO or socket with nobody at the other end (ENXIO), a folder
// where a file belongs (EISDIR) or a file where a folder belongs (ENOTDIR).
bool RefusedForWhatIsThere(int error) {
  return error == ELOOP || error == ENXIO || error == EISDIR || error == ENOTDIR;
}

int Checked(int fd, const std::string& path, StateEntry kind) {
  if (fd < 0) return RefusedForWhatIsThere(errno) ? Refuse(path, "a link, or not of the kind expected") : -1;
  const DWORD verdict = CheckStateEntry(fd, path, kind);
  if (verdict == ERROR_SUCCESS) return fd;
  files::Close(fd);
  errno = verdict == ERROR_ACCESS_DENIED ? EPERM : EIO;
  return -1;
}

// Opens the entry at `at` with flags, or answers -1 with the errno of the
// walk that did not reach its folder.
int OpenIn(const StateLocation& at, int flags, mode_t mode = 0) {
  return at.Reached() ? files::OpenAt(at.folder(), at.name(), flags, mode) : -1;
}

int OpenExisting(const StateLocation& at, int access) {
  return Checked(OpenIn(at, access | kUntrustedNameFlags), at.path(), StateEntry::kFile);
}

int MakeNew(const StateLocation& at, const StateOpen& how) {
  Descriptor fd(OpenIn(at, how.access | O_CREAT | O_EXCL | kUntrustedNameFlags, 0600));
  if (fd.get() < 0) return -1;
  if (!GiveGroupAndMode(fd.get(), how.mode, how.group)) return -1;
  return fd.Release();
}

// Whether the folder open as fd is one this process has just made: its
// own, private (but for the group bit a parent folder passes on), and
// still empty.
bool IsFolderJustMade(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & (S_ISUID | S_ISVTX | 077)) == 0 && status.st_nlink == 2;
}

}  // namespace

bool GiveGroupAndMode(int fd, mode_t mode, gid_t group) {
  if (group != kKeepGroup && fchown(fd, static_cast<uid_t>(-1), group) != 0) mode &= ~static_cast<mode_t>(0077);
  return fchmod(fd, mode) == 0;
}

int OpenStateFile(const std::string& path, const StateOpen& how) { return OpenStateFile(StateLocation(path), how); }

int OpenStateFile(const StateLocation& at, const StateOpen& how) {
  switch (how.creation) {
    case Creation::kNever:
      return OpenExisting(at, how.access);
    case Creation::kNew:
      return MakeNew(at, how);
    case Creation::kIfMissing:
      break;
  }
  for (int attempt = 1;; ++attempt) {
    const int made = MakeNew(at, how);
    if (made >= 0 || errno != EEXIST) return made;
    const int found = OpenExisting(at, how.access);
    if (found >= 0 || errno != ENOENT || attempt == kAttempts) return found;
  }
}

int OpenStateFolder(const std::string& path) {
  const StateLocation at(path);
  return Checked(OpenIn(at, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), path, StateEntry::kDirectory);
}

int MakeStateFolder(const std::string& path, mode_t mode, gid_t group, GroupChange change) {
  const StateLocation at(path);
  if (!at.Reached() || mkdirat(at.folder(), at.name(), 0700) != 0) return -1;
  const Descriptor fd(OpenIn(at, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Whoever may write the parent could have put something else under the
  // name since: it is left as it is, and nothing is handed over.
  if (fd.get() < 0 || !IsFolderJustMade(fd.get())) return Refuse(path, "not the folder just made");
  const bool grouped = group == kKeepGroup || fchown(fd.get(), static_cast<uid_t>(-1), group) == 0;
  if (!grouped && change == GroupChange::kRequired) {
    const int error = errno;
    unlinkat(at.folder(), at.name(), AT_REMOVEDIR);
    errno = error;
    return -1;
  }
  return fchmod(fd.get(), grouped ? mode : mode & ~static_cast<mode_t>(02070)) == 0 ? 0 : -1;
}

void MakeFoldersAbove(const std::string& path) { (void)StateLocation(path, MissingFolders::kMake); }

int RemoveStateFile(const std::string& path) { return RemoveStateFile(StateLocation(path)); }

int RemoveStateFile(const StateLocation& at) { return at.Reached() ? files::RemoveAt(at.folder(), at.name()) : -1; }

int RenameStateFile(const std::string& from, const std::string& to) {
  const StateLocation from_at(from);
  const StateLocation to_at(to);
  if (!from_at.Reached() || !to_at.Reached()) return -1;
  return files::RenameAt(from_at.folder(), from_at.name(), to_at.folder(), to_at.name());
}

int StateEntryStatus(const std::string& path, struct stat* status) {
  const StateLocation at(path);
  return at.Reached() ? fstatat(at.folder(), at.name(), status, AT_SYMLINK_NOFOLLOW) : -1;
}

}  // namespace zrsched
