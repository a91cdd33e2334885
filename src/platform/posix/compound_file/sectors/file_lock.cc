#include "platform/posix/compound_file/sectors/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/compound_file/sectors/file_io.h"
#include "platform/posix/compound_file/sectors/format.h"
#include "platform/posix/files/file_calls.h"
#include "platform/posix/files/state_dir.h"
#include "platform/posix/files/state_open.h"

namespace zrsched::cfb {
namespace {

constexpr int kAttempts = 4;

bool ParentExists(const std::string& path) { return StateLocation(path).Reached(); }

HRESULT OpenFailure(const std::string& path, int error) {
  switch (error) {
    case ENOENT:
      return ParentExists(path) ? STG_E_FILENOTFOUND : STG_E_PATHNOTFOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
      return STG_E_PATHNOTFOUND;
    case EMFILE:
    case ENFILE:
      return STG_E_TOOMANYOPENFILES;
    case ENOMEM:
      return STG_E_INSUFFICIENTMEMORY;
    case ENOSPC:
    case EDQUOT:
      return STG_E_MEDIUMFULL;
    case EIO:
      return STG_E_READFAULT;
    default:
      return STG_E_ACCESSDENIED;
  }
}

}  // namespace

LockedFile::~LockedFile() { Close(); }

void LockedFile::Close() {
  if (fd_ < 0) return;
  // Let go explicitly: a child forked meanwhile holds a copy of the
  // descriptor, which would keep the lock for as long as the child lives.
  files::Lock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

HRESULT LockedFile::TryOpen(const std::string& path, bool writable, bool create) {
  // A new file is readable by its owner and the scheduler's group only, as
  // it may hold passwords.
  const StateOpen read_write{O_RDWR, create ? Creation::kIfMissing : Creation::kNever, 0660, SchedulerGroup()};
  int fd = OpenStateFile(path, read_write);
  writable_ = fd >= 0;
  if (fd < 0 && !writable && (errno == EACCES || errno == EROFS)) fd = OpenStateFile(path, StateOpen{O_RDONLY});
  if (fd < 0) return OpenFailure(path, errno);
  fd_ = fd;
  if (files::Lock(fd, LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? STG_E_SHAREVIOLATION : STG_E_ACCESSDENIED;
  }
  try {
    status_ = StatusOf(fd);
  } catch (const Failure& failure) {
    return failure.code;
  }
  return status_.regular ? S_OK : STG_E_ACCESSDENIED;
}

// Whether the locked file is still the one that path names.
bool LockedFile::StillNamedBy(const std::string& path) const {
  struct stat named;
  return StateEntryStatus(path, &named) == 0 && DeviceNumber(named.st_dev) == status_.device &&
         static_cast<uint64_t>(named.st_ino) == status_.inode;
}

HRESULT LockedFile::Open(const std::string& path, bool writable, bool create) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Close();
    HRESULT result = TryOpen(path, writable, create);
    if (result != S_OK) {
      Close();
      return result;
    }
    if (StillNamedBy(path)) return S_OK;
  }
  Close();
  return STG_E_SHAREVIOLATION;
}

}  // namespace zrsched::cfb
