#pragma once

// What a HANDLE stands for inside this process: one hold on a kernel object
// (mutex, event or file mapping) of a namespace, with the object's shared
// state mapped.

#include <pthread.h>

#include <atomic>
#include <memory>

#include "platform/posix/kernel_objects/object_file.h"
#include "platform/posix/kernel_objects/object_namespace.h"
#include "zrsched/win_types.h"

namespace zrsched {

enum class ObjectKind : DWORD { kMutex = 1, kEvent = 2, kFileMapping = 3 };

// A mutex is a robust, recursive, process-shared pthread mutex: the kernel
// marks it when its owning thread ends, so the next taker learns that it was
// abandoned. `abandoned_unclaimed` keeps that news for the next owner when a
// wait for several objects recovered the mutex but had to give it back.
struct MutexState {
  pthread_mutex_t lock;
  std::atomic<uint32_t> abandoned_unclaimed;
};

// Guarded by the namespace's state lock.
struct EventState {
  uint32_t signalled;
  uint32_t manual_reset;
};

class KernelObject {
 public:
  KernelObject(ObjectKind kind, ObjectNamespace* space, std::unique_ptr<ObjectFile> file)
      : kind_(kind), space_(space), file_(std::move(file)) {}
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  ~KernelObject();

  ObjectKind kind() const { return kind_; }
  ObjectNamespace* space() const { return space_; }
  const ObjectFile& file() const { return *file_; }
  uint32_t wake_bit() const { return ObjectNamespace::WakeBitOf(file_->id()); }
  MutexState* mutex() const { return static_cast<MutexState*>(file_->state()); }
  EventState* event() const { return static_cast<EventState*>(file_->state()); }

 private:
  ObjectKind kind_;
  ObjectNamespace* space_;
  std::unique_ptr<ObjectFile> file_;
};

}  // namespace zrsched

namespace zrsched {

// A handle to the object `name` of `kind` in the current namespace: the
// existing one (last error ERROR_ALREADY_EXISTS, *created false) or a new one
// prepared by `initialize` (last error ERROR_SUCCESS). A null or empty name
// makes an object of this process only. Null, with the last error set, on
// failure.
HANDLE OpenOrCreateObject(ObjectKind kind, LPCSTR name, unsigned long long data_size,
                          const ObjectFile::Initializer& initialize, bool* created);

}  // namespace zrsched
