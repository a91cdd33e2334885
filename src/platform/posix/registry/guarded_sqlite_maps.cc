#include "platform/posix/registry/guarded_sqlite_maps.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <mutex>

#include "platform/posix/system/mapping_guard.h"
#include "platform/posix/system/unload_hooks.h"

namespace zrsched {
namespace {

// Stands in for mmap() in SQLite's table of system calls.
void* GuardedMap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  void* mapped = mmap(address, length, protection, flags, fd, offset);
  if (mapped != MAP_FAILED && (flags & MAP_SHARED) && fd >= 0) {
    GuardMapping(mapped, length, fd, offset + static_cast<off_t>(length));
  }
  return mapped;
}

// Stands in for munmap().
int GuardedUnmap(void* address, size_t length) {
  UnguardMapping(address);
  return munmap(address, length);
}

void RestoreSqliteMaps() {
  // The library's code goes away with it: SQLite must not call it after.
  if (sqlite3_vfs* vfs = sqlite3_vfs_find("unix")) {
    vfs->xSetSystemCall(vfs, "mmap", nullptr);
    vfs->xSetSystemCall(vfs, "munmap", nullptr);
  }
}

void InstallGuardedMaps() {
  sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
  if (!vfs) return;
  // Both or neither: a mapping must not be guarded without its unmapping
  // ending the guard.
  if (vfs->xSetSystemCall(vfs, "munmap", reinterpret_cast<sqlite3_syscall_ptr>(GuardedUnmap)) != SQLITE_OK) return;
  if (vfs->xSetSystemCall(vfs, "mmap", reinterpret_cast<sqlite3_syscall_ptr>(GuardedMap)) != SQLITE_OK) {
    vfs->xSetSystemCall(vfs, "munmap", nullptr);
    return;
  }
  ReleaseAtUnload(RestoreSqliteMaps);
}

}  // namespace

void GuardSqliteMaps() {
  static std::once_flag installed;
  std::call_once(installed, InstallGuardedMaps);
}

}  // namespace zrsched
