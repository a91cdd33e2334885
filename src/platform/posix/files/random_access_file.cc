/*
 * RandomAccessFile keeps one descriptor in handle_, where -1 means closed. Both opens go through
 * the checked state-file opens and close any file already held. Reads, writes, size changes and
 * syncs then use the fault-injectable calls at explicit offsets, so no shared file position is
 * involved.
 */
#include "platform/random_access_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/files/file_calls.h"
#include "platform/posix/files/file_support.h"
#include "platform/posix/files/state_dir.h"
#include "platform/posix/files/state_open.h"

namespace zrsched {
namespace {

FileOutcome Outcome(bool done) { return done ? FileOutcome::kDone : FileOutcome::kFailed; }

}  // namespace

RandomAccessFile::~RandomAccessFile() { Close(); }

FileOutcome RandomAccessFile::OpenExisting(const std::string& path, Access access) {
  Close();
  // Nothing is created here: a missing file answers kMissing through OpenFailure.
  handle_ = OpenStateFile(path, StateOpen{access == Access::kReadOnly ? O_RDONLY : O_RDWR});
  return handle_ >= 0 ? FileOutcome::kDone : OpenFailure();
}

FileOutcome RandomAccessFile::CreateNew(const std::string& path, FilePermissions permissions) {
  Close();
  handle_ = OpenStateFile(path, StateOpen{O_RDWR, Creation::kNew, permissions, SchedulerGroup()});
  if (handle_ < 0) return OpenFailure();
  // The new name is durable only once its folder is synced. When that sync fails, the file stays
  // made and open, yet kFailed is answered.
  return Outcome(SyncFolderOf(path));
}

FileOutcome RandomAccessFile::ReadAt(uint64_t offset, size_t size, std::string* bytes) const {
  bytes->resize(size);
  // Reads until size bytes are in or the file ends. Example: asking 100 bytes at offset 950 of a
  // 1000-byte file gets 50, then 0. size becomes 50, the loop stops, and bytes is cut to 50.
  for (size_t done = 0; done < size;) {
    const ssize_t got = files::ReadAt(static_cast<int>(handle_), bytes->data() + done, size - done,
                                      static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileOutcome::kFailed;
    if (got == 0) size = done;
    done += static_cast<size_t>(got);
  }
  bytes->resize(size);
  return FileOutcome::kDone;
}

FileOutcome RandomAccessFile::WriteAt(uint64_t offset, std::string_view bytes) const {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t written = files::WriteAt(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done,
                                           static_cast<off_t>(offset + done));
    if (written < 0 && errno == EINTR) continue;
    // As in WriteAll, a write of 0 bytes would never end the loop, so it fails with ENOSPC.
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return FileOutcome::kFailed;
    done += static_cast<size_t>(written);
  }
  return FileOutcome::kDone;
}

FileOutcome RandomAccessFile::SetSize(uint64_t size) const {
  return Outcome(files::Truncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0);
}

FileOutcome RandomAccessFile::SyncData() const { return Outcome(files::SyncData(static_cast<int>(handle_)) == 0); }

FileOutcome RandomAccessFile::State(FileState* state) const {
  struct statx st;
  // AT_EMPTY_PATH with an empty name asks about the descriptor itself, so no name is looked up
  // again.
  if (statx(static_cast<int>(handle_), "", AT_EMPTY_PATH, kFileStateFields, &st) != 0) return FileOutcome::kFailed;
  *state = StateOfStatx(st);
  return FileOutcome::kDone;
}

FileOutcome RandomAccessFile::Close() {
  if (handle_ < 0) return FileOutcome::kDone;
  const int fd = static_cast<int>(handle_);
  // handle_ is cleared before the close, so a failed close is not attempted again on a descriptor
  // already released.
  handle_ = -1;
  return Outcome(files::Close(fd) == 0);
}

FileOutcome RemoveFile(const std::string& path) {
  return RemoveStateFile(path) == 0 ? FileOutcome::kDone : OpenFailure();
}

}  // namespace zrsched
