#include "platform/fork_safe_mutex.h"

namespace zrsched {

// No fork to prepare for: nothing is registered.
ForkSafeMutex::ForkSafeMutex(ForkLockLevel level) : level_(level) {}

ForkSafeMutex::~ForkSafeMutex() = default;

}  // namespace zrsched
