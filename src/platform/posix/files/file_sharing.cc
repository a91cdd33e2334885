#include "platform/file_sharing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <mutex>

#include "platform/fork_safe_mutex.h"
#include "platform/posix/files/file_calls.h"
#include "platform/posix/files/state_open.h"
#include "platform/posix/system/unload_hooks.h"

namespace zrsched {
namespace {

// The file last asked about stays open, so that asking again takes a lock
// and lets it go, without a path walked or a file checked anew. The
// descriptor also keeps the file's inode from being given to another file.
struct KeptFile {
  // Held while the file is opened and checked, which takes leaf mutexes
  // (the scheduler group's).
  ForkSafeMutex guard{ForkLockLevel::kTable};
  std::string path;
  uint64_t device = 0, inode = 0;
  int fd = -1;

  void Close() {
    if (fd >= 0) files::Close(fd);
    fd = -1;
  }
};

KeptFile& Kept() {
  // Never destroyed: store calls may come from code that runs at exit.
  static KeptFile& kept = *new KeptFile;
  return kept;
}

void CloseKeptFile() {
  KeptFile& kept = Kept();
  std::lock_guard<ForkSafeMutex> lock(kept.guard);
  kept.Close();
}

bool Keeps(const KeptFile& kept, const std::string& path, const FileState& state) {
  return kept.fd >= 0 && kept.path == path && kept.device == state.device && kept.inode == state.inode;
}

// Opens path, checked as every state file is, when it is the file that
// showed state.
bool Reopen(KeptFile& kept, const std::string& path, const FileState& state) {
  kept.Close();
  kept.fd = OpenStateFile(path, StateOpen{O_RDONLY});
  struct stat opened;
  if (kept.fd < 0 || fstat(kept.fd, &opened) != 0) return false;
  ReleaseAtUnload(CloseKeptFile);
  kept.path = path;
  kept.device = static_cast<uint64_t>(opened.st_dev);
  kept.inode = static_cast<uint64_t>(opened.st_ino);
  return Keeps(kept, path, state);
}

}  // namespace

// Openers of the compound file hold the whole-file lock while they have it.
bool FileFreeToOpenAlone(const std::string& path, const FileState& state) {
  KeptFile& kept = Kept();
  std::lock_guard<ForkSafeMutex> lock(kept.guard);
  if (!Keeps(kept, path, state) && !Reopen(kept, path, state)) return false;
  if (files::Lock(kept.fd, LOCK_EX | LOCK_NB) != 0) return false;
  files::Lock(kept.fd, LOCK_UN);
  return true;
}

}  // namespace zrsched
