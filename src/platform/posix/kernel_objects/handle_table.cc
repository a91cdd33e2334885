/*
 * Maps the HANDLE values given to callers onto shared holds on kernel objects, in one process-wide
 * table behind a fork-safe lock; closing a handle empties its slot, and the object lives on while
 * any other hold on it remains.
 */
#include "platform/posix/kernel_objects/handle_table.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/fork_safe_mutex.h"
#include "platform/kernel_objects.h"

namespace zrsched {
namespace {

constexpr uintptr_t kHandleStep = 4;

class HandleTable {
 public:
  HANDLE Add(std::shared_ptr<KernelObject> object) {
    std::lock_guard<ForkSafeMutex> lock(guard_);
    // The lowest empty slot is reused, so handles stay small: with slots 0 and 2 filled and 1
    // closed, the next object gets slot 1.
    size_t slot = 0;
    while (slot < slots_.size() && slots_[slot]) ++slot;
    if (slot == slots_.size()) slots_.emplace_back();
    slots_[slot] = std::move(object);
    // Slot n becomes handle (n + 1) * 4, so slot 0 is 4 and no handle is ever null.
    return reinterpret_cast<HANDLE>((slot + 1) * kHandleStep);
  }

  std::shared_ptr<KernelObject> Find(HANDLE handle) {
    std::lock_guard<ForkSafeMutex> lock(guard_);
    const size_t slot = SlotOf(handle);
    return slot < slots_.size() ? slots_[slot] : nullptr;
  }

  bool Empty() {
    std::lock_guard<ForkSafeMutex> lock(guard_);
    return std::none_of(slots_.begin(), slots_.end(), [](const auto& slot) { return slot != nullptr; });
  }

  std::shared_ptr<KernelObject> Remove(HANDLE handle) {
    std::lock_guard<ForkSafeMutex> lock(guard_);
    const size_t slot = SlotOf(handle);
    // Moving out leaves the slot null, free again for Add and seen as not open by Find.
    return slot < slots_.size() ? std::move(slots_[slot]) : nullptr;
  }

 private:
  // Past the end of the table for every value that is not a handle.
  size_t SlotOf(HANDLE handle) const {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    // For example 12 is slot 2, while 0 or 6 give SIZE_MAX and are refused.
    if (value == 0 || value % kHandleStep != 0) return SIZE_MAX;
    return value / kHandleStep - 1;
  }

  ForkSafeMutex guard_{ForkLockLevel::kTable};
  std::vector<std::shared_ptr<KernelObject>> slots_;
};

// Never destroyed: handles may be closed by code that runs at process exit.
HandleTable& Table() {
  static HandleTable& table = *new HandleTable;
  return table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) { return Table().Add(std::move(object)); }

std::shared_ptr<KernelObject> ObjectOfHandle(HANDLE handle) { return Table().Find(handle); }

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) { return Table().Remove(handle); }

bool AnyHandleOpen() { return !Table().Empty(); }

}  // namespace zrsched

BOOL CloseHandle(HANDLE handle) {
  if (!zrsched::RemoveHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
