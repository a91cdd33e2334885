/*
 * Wraps the system calls through which the compound file component reads and changes files. Each
 * call is retried on EINTR, and errno is turned into a Failure code. WriteAt and Truncate first
 * ask CrashNow, which counts down the number of changes taken from the environment. At the last
 * one it tears the change and ends the process. The syncs return at once when the environment
 * disables them.
 */
#include "platform/posix/compound_file/sectors/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/posix/compound_file/sectors/format.h"
#include "platform/posix/files/file_calls.h"
#include "platform/posix/files/state_path.h"

namespace zrsched::cfb {
namespace {

bool SyncDisabled() {
  static const bool disabled = [] {
    const char* value = secure_getenv("ZRSCHED_NO_FSYNC");
    // Any value that is set and does not start with '0' disables the syncs; it is read once, at
    // the first call.
    return value && *value && *value != '0';
  }();
  return disabled;
}

// Counts the changes left before the simulated crash; 0 means never.
std::atomic<long> g_changes_before_crash{[] {
  const char* value = secure_getenv("ZRSCHED_CFB_CRASH_AFTER");
  // A value that is not a number gives 0, and so does an unset one; both mean no crash, as does a
  // negative count.
  return value ? std::atol(value) : 0L;
}()};

// True when this change is the one at which the process must die.
bool CrashNow() {
  if (g_changes_before_crash.load(std::memory_order_relaxed) <= 0) return false;
  // fetch_sub gives the value before the decrement: with N = 3, the third change sees 1 and
  // crashes, and later calls stop at the load because the count is then 0.
  return g_changes_before_crash.fetch_sub(1) == 1;
}

// _exit runs no destructors or exit handlers, so nothing further reaches the file.
[[noreturn]] void Die() { _exit(77); }

// Reads errno as the failed call left it, so nothing may change errno between that call and this
// one; Fail throws, so no case falls through.
[[noreturn]] void FailWrite() {
  switch (errno) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      Fail(STG_E_MEDIUMFULL);
    case EACCES:
    case EPERM:
    case EROFS:
      Fail(STG_E_ACCESSDENIED);
    default:
      Fail(STG_E_WRITEFAULT);
  }
}

}  // namespace

size_t ReadAt(int fd, void* data, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    // A short read is continued at offset + done for the bytes still missing.
    ssize_t n = files::ReadAt(fd, static_cast<char*>(data) + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(STG_E_READFAULT);
    // End of file: the count returned is below size.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void WriteAt(int fd, const void* data, size_t size, uint64_t offset) {
  bool crash = CrashNow();
  // A torn write: of 4096 bytes only 2048 are written before the process ends.
  if (crash) size /= 2;
  size_t done = 0;
  while (done < size) {
    ssize_t n = files::WriteAt(fd, static_cast<const char*>(data) + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Without this, a write that takes nothing would loop forever.
    if (n == 0) errno = ENOSPC;  // the system took nothing: there is no room
    if (n <= 0) FailWrite();
    done += static_cast<size_t>(n);
  }
  if (crash) Die();
}

void Truncate(int fd, uint64_t length) {
  // The crash comes before the truncation, so that change never happens.
  if (CrashNow()) Die();
  while (files::Truncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) FailWrite();
  }
}

void ReserveSpace(int fd, uint64_t length, uint64_t new_length) {
  if (new_length <= length) return;
  const off_t offset = static_cast<off_t>(length), size = static_cast<off_t>(new_length - length);
  while (files::Allocate(fd, FALLOC_FL_KEEP_SIZE, offset, size) != 0) {
    // Where the file system cannot reserve space, growth is left unreserved instead of failing.
    if (errno == EOPNOTSUPP || errno == ENOSYS) return;
    if (errno != EINTR) FailWrite();
  }
}

void SyncFile(int fd) {
  if (SyncDisabled()) return;
  // EINVAL, given for descriptors that cannot be synced, is not treated as a failure.
  if (files::SyncData(fd) != 0 && errno != EINVAL) FailWrite();
}

void SyncDirectoryOf(const std::string& path) {
  if (SyncDisabled()) return;
  const StateLocation at(path);
  const int fd = at.Reached() ? files::OpenAt(at.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (fd < 0) FailWrite();
  const bool synced = files::Sync(fd) == 0;
  // close may change errno, so errno is restored and FailWrite reports the sync's own error.
  const int error = errno;
  close(fd);
  errno = error;
  if (!synced) FailWrite();
}

uint64_t FileLength(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) Fail(STG_E_READFAULT);
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace zrsched::cfb
