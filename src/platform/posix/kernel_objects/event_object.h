#pragma once

// The signal of the event objects, for the waits. Every call here requires
// the namespace's state lock.

#include "platform/posix/kernel_objects/kernel_object.h"

namespace zrsched {

bool IsSignalled(const KernelObject& event);
// Takes the signal: an auto-reset event becomes unsignalled again.
void ConsumeSignal(const KernelObject& event);

}  // namespace zrsched
