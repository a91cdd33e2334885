/*
 * Backs the mutex objects with a robust pthread mutex in shared state: every take goes through
 * Classify, which turns the pthread result into a MutexTake and passes on news of an abandoned
 * owner, and every letting go wakes the waiters of the object's bit.
 */
#include "platform/posix/kernel_objects/mutex_object.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/kernel_objects.h"
#include "platform/posix/kernel_objects/handle_table.h"

namespace zrsched {
namespace {

MutexTake Classify(MutexState* state, int result) {
  switch (result) {
    case 0:
      // The exchange clears the news as it reads it, so only the first owner after a give-back is
      // told of the abandonment.
      return state->abandoned_unclaimed.exchange(0) ? MutexTake::kTakenAbandoned : MutexTake::kTaken;
    case EOWNERDEAD:
      // The owner ended without letting go: the mutex is ours and usable again.
      return pthread_mutex_consistent(&state->lock) == 0 ? MutexTake::kTakenAbandoned : MutexTake::kFailed;
    case EBUSY:
    case ETIMEDOUT:
      // EBUSY comes from a try and ETIMEDOUT from a passed deadline; both mean someone else holds
      // the mutex.
      return MutexTake::kBusy;
    default:
      return MutexTake::kFailed;
  }
}

int Lock(pthread_mutex_t* lock, const WaitDeadline& deadline) {
  if (deadline.immediate()) return pthread_mutex_trylock(lock);
  if (deadline.unlimited()) return pthread_mutex_lock(lock);
  int result;
  do {
    // A wait interrupted by a signal is retried against the same absolute deadline, so the total
    // wait never grows.
    result = pthread_mutex_clocklock(lock, CLOCK_MONOTONIC, deadline.At());
  } while (result == EINTR);
  return result;
}

void InitializeMutex(void* state) {
  auto* mutex = new (state) MutexState();
  InitializeSharedMutex(&mutex->lock, true);
}

}  // namespace

MutexTake TryTakeMutex(const KernelObject& mutex) {
  return Classify(mutex.mutex(), pthread_mutex_trylock(&mutex.mutex()->lock));
}

MutexTake TakeMutex(const KernelObject& mutex, const WaitDeadline& deadline) {
  return Classify(mutex.mutex(), Lock(&mutex.mutex()->lock, deadline));
}

void GiveBackMutex(const KernelObject& mutex, MutexTake how_taken) {
  // Stored before the unlock, so whoever takes the mutex next reads it in Classify.
  if (how_taken == MutexTake::kTakenAbandoned) mutex.mutex()->abandoned_unclaimed.store(1);
  pthread_mutex_unlock(&mutex.mutex()->lock);
  mutex.space()->Wake(mutex.wake_bit());
}

bool IsOwnedInThisProcess(const KernelObject& mutex) {
  const int owner = mutex.mutex()->lock.__data.__owner & 0x3FFFFFFF;  // the owner's thread id
  // Signal 0 only checks that the thread exists, and tgkill with this process's id fails for a
  // thread of another process or one that has ended.
  return owner != 0 && syscall(SYS_tgkill, getpid(), owner, 0) == 0;
}

}  // namespace zrsched

using zrsched::KernelObject;
using zrsched::ObjectKind;

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name) {
  // A new mutex is taken while it is being prepared, before any other process
  // can open it; an existing one is opened as it is.
  const auto initialize = [initial_owner](void* state) {
    zrsched::InitializeMutex(state);
    if (initial_owner) pthread_mutex_lock(&static_cast<zrsched::MutexState*>(state)->lock);
  };
  bool created = false;
  return zrsched::OpenOrCreateObject(ObjectKind::kMutex, name, 0, initialize, &created);
}

BOOL ReleaseMutex(HANDLE handle) {
  const std::shared_ptr<KernelObject> mutex = zrsched::ObjectOfHandle(handle);
  if (!mutex || mutex->kind() != ObjectKind::kMutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (pthread_mutex_unlock(&mutex->mutex()->lock) != 0) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  mutex->space()->Wake(mutex->wake_bit());
  return TRUE;
}
