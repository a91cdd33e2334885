/*
 * Gives the event objects their Windows calls: an event is two flags in the object's shared state,
 * changed under the namespace's state lock, and the waits read and take its signal through
 * IsSignalled and ConsumeSignal.
 */
#include "platform/posix/kernel_objects/event_object.h"

#include <memory>
#include <new>

#include "platform/kernel_objects.h"
#include "platform/posix/kernel_objects/handle_table.h"

namespace zrsched {
namespace {

// Refuses with ERROR_INVALID_HANDLE both a handle that is not open and one of another kind, such
// as a mutex.
std::shared_ptr<KernelObject> EventOfHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> event = ObjectOfHandle(handle);
  if (event && event->kind() == ObjectKind::kEvent) return event;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

bool IsSignalled(const KernelObject& event) { return event.event()->signalled != 0; }

void ConsumeSignal(const KernelObject& event) {
  // A manual-reset event stays signalled for every waiter until ResetEvent.
  if (!event.event()->manual_reset) event.event()->signalled = 0;
}

}  // namespace zrsched

using zrsched::ObjectNamespace;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
  const auto initialize = [manual_reset, initial_state](void* state) {
    new (state) zrsched::EventState{initial_state ? 1u : 0u, manual_reset ? 1u : 0u};
  };
  bool created = false;
  return zrsched::OpenOrCreateObject(zrsched::ObjectKind::kEvent, name, 0, initialize, &created);
}

BOOL SetEvent(HANDLE handle) {
  const auto event = zrsched::EventOfHandle(handle);
  if (!event) return FALSE;
  {
    ObjectNamespace::StateLock lock(event->space());
    event->event()->signalled = 1;
  }
  // Waiters are woken only once the flag is set and the lock let go.
  event->space()->Wake(event->wake_bit());
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  const auto event = zrsched::EventOfHandle(handle);
  if (!event) return FALSE;
  ObjectNamespace::StateLock lock(event->space());
  event->event()->signalled = 0;
  return TRUE;
}
