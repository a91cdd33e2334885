/*
 * Wraps each file-system call so that a test can make the call-th one after arming fail, or move
 * half its bytes. Every wrapper asks NextCall first. InjectFault sets the fault and resets the
 * count under g_mutex. An atomic flag lets unarmed calls skip that lock entirely.
 */
#include "platform/posix/files/file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace zrsched::files {
namespace {

enum class Effect { kNone, kFail, kShort };

std::mutex g_mutex;
Fault g_fault;
long g_calls = 0;
bool g_fired = false;
// Whether a fault is armed at all: the common case takes no lock.
std::atomic<bool> g_armed{false};

// What the next call must do.
Effect NextCall() {
  if (!g_armed.load(std::memory_order_acquire)) return Effect::kNone;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Calls are counted only while a fault is armed, from 1 after each InjectFault. Example with
  // call 3, not persistent: calls 1 and 2 pass, 3 fails, and 4 onward pass again. With persistent
  // set, 3 and every later call fail.
  const long call = ++g_calls;
  if (g_fault.call == 0 || call < g_fault.call) return Effect::kNone;
  if (call > g_fault.call && !g_fault.persistent) return Effect::kNone;
  g_fired = true;
  // errno is set for a short fault too, so that calls which move no bytes fail with this error.
  errno = g_fault.error;
  return g_fault.short_count ? Effect::kShort : Effect::kFail;
}

// Runs a call that moves bytes; a short fault moves half of them.
template <typename Move>
ssize_t Transfer(size_t size, Move&& move) {
  switch (NextCall()) {
    case Effect::kFail:
      return -1;
    case Effect::kShort:
      // With a size of 1, half is 0 bytes, so the call fails instead. WriteAll and ReadAt would
      // take a 0-byte move as a full disk or as end of file.
      if (size / 2 == 0) return -1;
      return move(size / 2);
    case Effect::kNone:
      break;
  }
  return move(size);
}

// Runs any other call; a short fault fails it.
template <typename Call>
int Plain(Call&& call) {
  return NextCall() == Effect::kNone ? call() : -1;
}

}  // namespace

int OpenAt(int folder, const char* name, int flags, mode_t mode) {
  return Plain([&] { return openat(folder, name, flags, mode); });
}

int Close(int fd) {
  // The descriptor is released whatever the outcome, as close does.
  if (NextCall() != Effect::kNone) {
    const int error = errno;
    // close still runs so that an injected failure never leaks the descriptor; the fault's errno
    // is then put back over whatever close left.
    close(fd);
    errno = error;
    return -1;
  }
  return close(fd);
}

ssize_t ReadAt(int fd, void* data, size_t size, off_t offset) {
  return Transfer(size, [&](size_t count) { return pread(fd, data, count, offset); });
}

ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset) {
  return Transfer(size, [&](size_t count) { return pwrite(fd, data, count, offset); });
}

ssize_t Write(int fd, const void* data, size_t size) {
  return Transfer(size, [&](size_t count) { return write(fd, data, count); });
}

int Truncate(int fd, off_t length) { return Plain([&] { return ftruncate(fd, length); }); }
int Allocate(int fd, int mode, off_t offset, off_t length) {
  return Plain([&] { return fallocate(fd, mode, offset, length); });
}
int Sync(int fd) { return Plain([&] { return fsync(fd); }); }
int SyncData(int fd) { return Plain([&] { return fdatasync(fd); }); }
int Lock(int fd, int operation) { return Plain([&] { return flock(fd, operation); }); }
int RenameAt(int from_folder, const char* from, int to_folder, const char* to) {
  return Plain([&] { return renameat(from_folder, from, to_folder, to); });
}
int RemoveAt(int folder, const char* name) { return Plain([&] { return unlinkat(folder, name, 0); }); }

void InjectFault(const Fault& fault) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fault = fault;
  g_calls = 0;
  g_fired = false;
  // Arming with call 0, as ClearFault does, clears the flag, so later calls take the lock-free
  // path again.
  g_armed.store(fault.call != 0, std::memory_order_release);
}

void ClearFault() { InjectFault(Fault{}); }

bool FaultFired() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_fired;
}

}  // namespace zrsched::files
