#pragma once

// The frame that every exported store operation runs in: it holds the
// machine-wide read/write mutex for the whole operation and turns the two
// failure signals of the store's routines into store result codes.
//
// Inside the store a routine that fails does not return: it throws either
// a storage failure (the HRESULT of the structured-storage call that failed,
// a 32-bit signed int) or the general failure (the int 1).

#include <functional>

#include "platform/whole_file.h"
#include "zrsched/win_types.h"

namespace zrsched {

inline constexpr unsigned int kStoreSuccess = 0;
inline constexpr int kGeneralFailure = 1;

[[noreturn]] void ThrowStorageFailure(HRESULT hr);
[[noreturn]] void ThrowGeneralFailure();
// Throws a storage failure when hr is a failure code.
void CheckStorageCall(HRESULT hr);
// Throws the general failure when a file call did not answer kDone.
void CheckFileCall(FileOutcome outcome);

// Waits for the read/write mutex, runs work and releases the mutex. Returns
// what work returns, the HRESULT of a storage failure, or 1 for the general
// failure and anything else that work throws. The mutex is waited for
// without time limit and the outcome of the wait is not acted on: a mutex
// abandoned by a dead process is simply owned now, and a missing mutex
// leaves the operation unguarded (each open of the settings file is still
// exclusive).
unsigned int RunStoreOperation(const std::function<unsigned int()>& work);

// Whether this thread holds the read/write mutex, inside RunStoreOperation.
bool HoldsReadWriteMutex();

}  // namespace zrsched
