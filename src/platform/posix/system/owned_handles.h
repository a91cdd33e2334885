#pragma once

// A table of the objects behind one kind of handle (registry keys, service
// handles, event sources). A handle is the object's address, but it is only
// followed while the table holds it, so a closed or made-up handle is
// refused instead of dereferenced; a call in progress keeps its object
// alive even if another thread closes the handle meanwhile.

#include <map>
#include <memory>
#include <mutex>

#include "platform/fork_safe_mutex.h"

namespace zrsched {

template <typename Handle, typename Object>
class OwnedHandles {
 public:
  Handle Adopt(std::shared_ptr<Object> object) {
    Handle handle = reinterpret_cast<Handle>(object.get());
    std::lock_guard<ForkSafeMutex> guard(lock_);
    objects_.emplace(handle, std::move(object));
    return handle;
  }

  // Null for a handle the table does not hold.
  std::shared_ptr<Object> Find(Handle handle) {
    std::lock_guard<ForkSafeMutex> guard(lock_);
    auto found = objects_.find(handle);
    return found == objects_.end() ? nullptr : found->second;
  }

  // False for a handle the table does not hold.
  bool Release(Handle handle) {
    std::shared_ptr<Object> released;  // destroyed after the lock is let go
    std::lock_guard<ForkSafeMutex> guard(lock_);
    auto found = objects_.find(handle);
    if (found == objects_.end()) return false;
    released = std::move(found->second);
    objects_.erase(found);
    return true;
  }

 private:
  ForkSafeMutex lock_{ForkLockLevel::kTable};
  std::map<Handle, std::shared_ptr<Object>> objects_;
};

}  // namespace zrsched
