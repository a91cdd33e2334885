#pragma once

// Taking and giving back the mutex objects, for the waits.

#include "platform/posix/kernel_objects/kernel_object.h"
#include "platform/posix/kernel_objects/wait_deadline.h"

namespace zrsched {

enum class MutexTake { kTaken, kTakenAbandoned, kBusy, kFailed };

// Takes the mutex if nobody else owns it, without waiting.
MutexTake TryTakeMutex(const KernelObject& mutex);
// Takes the mutex, waiting until `deadline` for its owner to let it go.
MutexTake TakeMutex(const KernelObject& mutex, const WaitDeadline& deadline);
// Lets go of a mutex that a wait for several objects took but could not keep;
// the news that it was abandoned stays for its next owner.
void GiveBackMutex(const KernelObject& mutex, MutexTake how_taken);
// True when a thread of this process owns the mutex.
bool IsOwnedInThisProcess(const KernelObject& mutex);

}  // namespace zrsched
