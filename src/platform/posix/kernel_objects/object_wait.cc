// WaitForSingleObject and WaitForMultipleObjects over mutexes and events.
//
// A wait tests its objects under the namespace's state lock and, when it
// cannot be satisfied yet, sleeps on the wake bits of the objects that stood in
// its way until one of them changes (a reader waiting for a queue's mutex and
// event is not woken when a poster lets the mutex go, only by the signal). A wait for all objects takes nothing unless it can take
// everything at once: it takes the free mutexes only when every event is
// signalled, gives them back if another mutex is busy, and consumes the
// signals only when it keeps all the mutexes.

#include <array>
#include <memory>

#include "platform/kernel_objects.h"
#include "platform/posix/kernel_objects/event_object.h"
#include "platform/posix/kernel_objects/handle_table.h"
#include "platform/posix/kernel_objects/mutex_object.h"
#include "platform/posix/kernel_objects/wait_deadline.h"

namespace zrsched {
namespace {

// A mutex whose owner dies does not announce it on the wake word, so a wait
// that found a mutex busy looks again at least this often.
constexpr long kOwnerCheckMilliseconds = 20;
constexpr DWORD kNotYet = 0xFFFFFFFE;

using ObjectList = std::array<std::shared_ptr<KernelObject>, MAXIMUM_WAIT_OBJECTS>;

struct Attempt {
  DWORD result = kNotYet;
  bool mutex_busy = false;
  uint32_t awaited_bits = 0;  // the wake bits of the objects that stood in the way
};

DWORD Failed(DWORD error) {
  SetLastError(error);
  return WAIT_FAILED;
}

bool IsWaitable(const KernelObject& object) {
  return object.kind() == ObjectKind::kMutex || object.kind() == ObjectKind::kEvent;
}

bool AppearsTwice(const ObjectList& objects, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    for (DWORD j = i + 1; j < count; ++j) {
      if (objects[i]->file().id() == objects[j]->file().id()) return true;
    }
  }
  return false;
}

// Looks up every handle; ERROR_SUCCESS when the wait may go ahead.
DWORD Collect(DWORD count, const HANDLE* handles, BOOL wait_all, ObjectList* objects) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return ERROR_INVALID_PARAMETER;
  for (DWORD i = 0; i < count; ++i) {
    (*objects)[i] = ObjectOfHandle(handles[i]);
    if (!(*objects)[i] || !IsWaitable(*(*objects)[i])) return ERROR_INVALID_HANDLE;
    if ((*objects)[i]->space() != (*objects)[0]->space()) return ERROR_INVALID_PARAMETER;
  }
  if (wait_all && AppearsTwice(*objects, count)) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

DWORD ResultOf(MutexTake take, DWORD index) {
  switch (take) {
    case MutexTake::kTaken:
      return WAIT_OBJECT_0 + index;
    case MutexTake::kTakenAbandoned:
      return WAIT_ABANDONED_0 + index;
    case MutexTake::kBusy:
      return WAIT_TIMEOUT;
    case MutexTake::kFailed:
      break;
  }
  return Failed(ERROR_INVALID_HANDLE);
}

// The first object that is free or signalled, in the caller's order.
Attempt TryAny(const ObjectList& objects, DWORD count) {
  Attempt attempt;
  ObjectNamespace::StateLock lock(objects[0]->space());
  for (DWORD i = 0; i < count; ++i) {
    const KernelObject& object = *objects[i];
    attempt.awaited_bits |= object.wake_bit();
    if (object.kind() == ObjectKind::kEvent) {
      if (!IsSignalled(object)) continue;
      ConsumeSignal(object);
      attempt.result = WAIT_OBJECT_0 + i;
      return attempt;
    }
    const MutexTake take = TryTakeMutex(object);
    if (take == MutexTake::kBusy) {
      attempt.mutex_busy = true;
      continue;
    }
    attempt.result = ResultOf(take, i);
    return attempt;
  }
  return attempt;
}

// Every object at once, or nothing.
Attempt TryAll(const ObjectList& objects, DWORD count) {
  Attempt attempt;
  ObjectNamespace::StateLock lock(objects[0]->space());
  for (DWORD i = 0; i < count; ++i) {
    if (objects[i]->kind() == ObjectKind::kEvent && !IsSignalled(*objects[i])) {
      attempt.awaited_bits |= objects[i]->wake_bit();
    }
  }
  if (attempt.awaited_bits) return attempt;  // only a signal can move this wait on
  std::array<MutexTake, MAXIMUM_WAIT_OBJECTS> taken;
  taken.fill(MutexTake::kBusy);
  DWORD result = WAIT_OBJECT_0;
  for (DWORD i = 0; i < count; ++i) {
    if (objects[i]->kind() != ObjectKind::kMutex) continue;
    taken[i] = TryTakeMutex(*objects[i]);
    if (taken[i] == MutexTake::kTakenAbandoned && result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + i;
    if (taken[i] == MutexTake::kBusy || taken[i] == MutexTake::kFailed) {
      for (DWORD back = i; back-- > 0;) {
        if (objects[back]->kind() == ObjectKind::kMutex) GiveBackMutex(*objects[back], taken[back]);
      }
      attempt.mutex_busy = taken[i] == MutexTake::kBusy;
      attempt.awaited_bits = objects[i]->wake_bit();
      if (taken[i] == MutexTake::kFailed) attempt.result = Failed(ERROR_INVALID_HANDLE);
      return attempt;
    }
  }
  for (DWORD i = 0; i < count; ++i) {
    if (objects[i]->kind() == ObjectKind::kEvent) ConsumeSignal(*objects[i]);
  }
  attempt.result = result;
  return attempt;
}

DWORD WaitUntil(const ObjectList& objects, DWORD count, bool wait_all, const WaitDeadline& deadline) {
  ObjectNamespace* space = objects[0]->space();
  for (;;) {
    // Read before testing: a change after the test moves the sequence on, and
    // the sleep then returns at once.
    const uint32_t sequence = space->WakeSequence();
    const Attempt attempt = wait_all ? TryAll(objects, count) : TryAny(objects, count);
    if (attempt.result != kNotYet) return attempt.result;
    if (deadline.Passed()) return WAIT_TIMEOUT;
    if (attempt.mutex_busy) {
      const timespec soon = deadline.AtMost(kOwnerCheckMilliseconds);
      space->Sleep(sequence, attempt.awaited_bits, &soon);
    } else {
      space->Sleep(sequence, attempt.awaited_bits, deadline.At());
    }
  }
}

}  // namespace
}  // namespace zrsched

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, TRUE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds) {
  using namespace zrsched;
  ObjectList objects;
  if (const DWORD error = Collect(count, handles, wait_all, &objects); error != ERROR_SUCCESS) return Failed(error);
  const WaitDeadline deadline(milliseconds);
  // A lone mutex is waited for in the kernel, which also reports its owner's end.
  if (count == 1 && objects[0]->kind() == ObjectKind::kMutex) return ResultOf(TakeMutex(*objects[0], deadline), 0);
  return WaitUntil(objects, count, wait_all != FALSE, deadline);
}
