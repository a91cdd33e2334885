// File mappings backed by the paging file: named blocks of shared memory,
// zero-filled when created, and the views that map them. A view holds the
// object as a handle does, so a block stays alive while it is mapped.

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "platform/fork_safe_mutex.h"
#include "platform/kernel_objects.h"
#include "platform/posix/kernel_objects/handle_table.h"
#include "platform/posix/system/mapping_guard.h"
#include "platform/posix/system/posix_error.h"

namespace zrsched {
namespace {

struct View {
  size_t bytes;
  std::unique_ptr<ObjectFile> hold;
};

class ViewTable {
 public:
  void Add(void* address, View view) {
    std::lock_guard<ForkSafeMutex> lock(guard_);
    views_.emplace(address, std::move(view));
  }
  // Hands back the view that starts at `address`; a view with no hold when
  // there is none.
  View Remove(const void* address) {
    std::lock_guard<ForkSafeMutex> lock(guard_);
    auto found = views_.find(address);
    if (found == views_.end()) return View{0, nullptr};
    View view = std::move(found->second);
    views_.erase(found);
    return view;
  }

 private:
  ForkSafeMutex guard_{ForkLockLevel::kTable};
  std::map<const void*, View> views_;
};

// Never destroyed: views may be unmapped by code that runs at process exit.
ViewTable& Views() {
  static ViewTable& table = *new ViewTable;
  return table;
}

bool IsPageAligned(unsigned long long offset) {
  return offset % static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) == 0;
}

int ProtectionFor(DWORD desired_access) {
  return (desired_access & FILE_MAP_WRITE) ? PROT_READ | PROT_WRITE : PROT_READ;
}

LPVOID Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace
}  // namespace zrsched

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD size_high, DWORD size_low,
                          LPCSTR name) {
  const unsigned long long size = (static_cast<unsigned long long>(size_high) << 32) | size_low;
  if (file != INVALID_HANDLE_VALUE || protect != PAGE_READWRITE || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // only paging-file blocks are offered
    return nullptr;
  }
  bool created = false;
  return zrsched::OpenOrCreateObject(zrsched::ObjectKind::kFileMapping, name, size, [](void*) {}, &created);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desired_access, DWORD offset_high, DWORD offset_low, size_t bytes) {
  using namespace zrsched;
  const std::shared_ptr<KernelObject> object = ObjectOfHandle(mapping);
  if (!object || object->kind() != ObjectKind::kFileMapping) return Fail(ERROR_INVALID_HANDLE);
  const unsigned long long offset = (static_cast<unsigned long long>(offset_high) << 32) | offset_low;
  const unsigned long long size = object->file().header()->data_size;
  if (!IsPageAligned(offset)) return Fail(ERROR_INVALID_PARAMETER);
  if (offset > size || bytes > size - offset) return Fail(ERROR_ACCESS_DENIED);
  if (bytes == 0) bytes = static_cast<size_t>(size - offset);
  if (bytes == 0) return Fail(ERROR_ACCESS_DENIED);
  DWORD error = ERROR_SUCCESS;
  std::unique_ptr<ObjectFile> hold = object->file().Reopen(&error);
  if (!hold) return Fail(error);
  void* address = mmap(nullptr, bytes, ProtectionFor(desired_access), MAP_SHARED, hold->fd(),
                       static_cast<off_t>(kObjectPageSize + offset));
  if (address == MAP_FAILED) return Fail(ErrorFromErrno(errno));
  GuardMapping(address, bytes, hold->fd(), static_cast<off_t>(kObjectPageSize + offset + bytes));
  Views().Add(address, View{bytes, std::move(hold)});
  return address;
}

BOOL UnmapViewOfFile(const void* view) {
  zrsched::View removed = zrsched::Views().Remove(view);
  if (!removed.hold) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  zrsched::UnguardMapping(view);
  munmap(const_cast<void*>(view), removed.bytes);
  return TRUE;
}
