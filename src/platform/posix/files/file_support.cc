/*
 * Turns a failed call's errno into a FileOutcome and a statx result into a FileState, and loops
 * writes to completion for the whole-file and random-access files. Nanoseconds has one overload
 * per timestamp type; the statx one is private to this file.
 */
#include "platform/posix/files/file_support.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "platform/posix/files/descriptor.h"
#include "platform/posix/files/file_calls.h"
#include "platform/posix/files/state_path.h"

namespace zrsched {

int64_t Nanoseconds(const struct timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec; }

FileOutcome OpenFailure() {
  switch (errno) {
    case ENOENT:
      return FileOutcome::kMissing;
    case EACCES:
    case EPERM:
    case ELOOP:  // a link, which is never followed
      return FileOutcome::kNotPermitted;
    case EEXIST:
      return FileOutcome::kNameTaken;
    default:
      return FileOutcome::kFailed;
  }
}

namespace {

int64_t Nanoseconds(const struct statx_timestamp& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

FileState StateOfStatx(const struct statx& st) {
  // A birth time before 1970 is no birth time a file of ours can have.
  const bool born_known = (st.stx_mask & STATX_BTIME) != 0 && st.stx_btime.tv_sec > 0;
  return FileState{static_cast<uint64_t>(makedev(st.stx_dev_major, st.stx_dev_minor)), st.stx_ino, st.stx_size,
                   Nanoseconds(st.stx_mtime), Nanoseconds(st.stx_ctime),
                   born_known ? Nanoseconds(st.stx_btime) : 0};
}

bool WriteAll(int fd, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t written = files::Write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried from the same point. A write of 0 bytes makes no progress,
    // so it fails with ENOSPC instead of looping forever.
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

bool SyncFolderOf(const std::string& path) {
  const StateLocation at(path);
  // When the walk does not reach the folder, false is answered with the walk's errno, and nothing
  // is opened.
  if (!at.Reached()) return false;
  // The walk's folder is open for lookups only; syncing needs it open.
  const Descriptor fd(files::OpenAt(at.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && files::Sync(fd.get()) == 0;
}

}  // namespace zrsched
