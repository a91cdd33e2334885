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

int OpenExisting(const std::string& path, int access) {
  return Checked(files::Open(path.c_str(), access | kUntrustedNameFlags), path, StateEntry::kFile);
}

int MakeNew(const std::string& path, const StateOpen& how) {
  Descriptor fd(files::Open(path.c_str(), how.access | O_CREAT | O_EXCL | kUntrustedNameFlags, 0600));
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

int OpenStateFile(const std::string& path, const StateOpen& how) {
  switch (how.creation) {
    case Creation::kNever:
      return OpenExisting(path, how.access);
    case Creation::kNew:
      return MakeNew(path, how);
    case Creation::kIfMissing:
      break;
  }
  for (int attempt = 1;; ++attempt) {
    const int made = MakeNew(path, how);
    if (made >= 0 || errno != EEXIST) return made;
    const int found = OpenExisting(path, how.access);
    if (found >= 0 || errno != ENOENT || attempt == kAttempts) return found;
  }
}

int OpenStateFolder(const std::string& path) {
  return Checked(files::Open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), path,
                 StateEntry::kDirectory);
}

int MakeStateFolder(const std::string& path, mode_t mode, gid_t group, GroupChange change) {
  if (mkdir(path.c_str(), 0700) != 0) return -1;
  const Descriptor fd(files::Open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Whoever may write the parent could have put something else under the
  // name since: it is left as it is, and nothing is handed over.
  if (fd.get() < 0 || !IsFolderJustMade(fd.get())) return Refuse(path, "not the folder just made");
  const bool grouped = group == kKeepGroup || fchown(fd.get(), static_cast<uid_t>(-1), group) == 0;
  if (!grouped && change == GroupChange::kRequired) {
    const int error = errno;
    rmdir(path.c_str());
    errno = error;
    return -1;
  }
  return fchmod(fd.get(), grouped ? mode : mode & ~static_cast<mode_t>(02070)) == 0 ? 0 : -1;
}

}  // namespace zrsched
