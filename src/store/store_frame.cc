#include "store/store_frame.h"

#include "frame/globals.h"
#include "platform/kernel_objects.h"

namespace zrsched {
namespace {

thread_local bool t_holds_mutex = false;

// Holds the read/write mutex while it lives, when it could be taken. A
// mutex abandoned by a process that ended while holding it is simply owned
// now.
class ReadWriteLock {
 public:
  ReadWriteLock() {
    if (!g_hReadWriteMutex) return;
    const DWORD wait = WaitForSingleObject(g_hReadWriteMutex, INFINITE);
    owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED_0;
    t_holds_mutex = owned_;
  }
  ReadWriteLock(const ReadWriteLock&) = delete;
  ReadWriteLock& operator=(const ReadWriteLock&) = delete;
  ~ReadWriteLock() {
    t_holds_mutex = false;
    if (owned_) ReleaseMutex(g_hReadWriteMutex);
  }

  bool owned() const { return owned_; }

 private:
  bool owned_ = false;
};

}  // namespace

bool HoldsReadWriteMutex() { return t_holds_mutex; }

void ThrowStorageFailure(HRESULT hr) { throw static_cast<int32_t>(hr); }

void ThrowGeneralFailure() { throw int{kGeneralFailure}; }

void CheckStorageCall(HRESULT hr) {
  if (FAILED(hr)) ThrowStorageFailure(hr);
}

void CheckFileCall(FileOutcome outcome) {
  if (outcome != FileOutcome::kDone) ThrowGeneralFailure();
}

unsigned int RunStoreOperation(const std::function<unsigned int()>& work) {
  // The lock outlives the work's own objects: every storage and stream the
  // work opened is released by unwinding before the mutex is let go.
  ReadWriteLock lock;
  if (!lock.owned()) return kReadWriteMutexUnavailable;
  try {
    return work();
  } catch (int32_t failure) {
    return static_cast<unsigned int>(failure);
  } catch (...) {
    return kGeneralFailure;
  }
}

}  // namespace zrsched
