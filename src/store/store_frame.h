#pragma once

// The frame that every exported store operation runs in: it holds the
// machine-wide read/write mutex for the whole operation and turns the two
// failure signals of the store's routines into store result codes.
//
// Inside the store a routine that fails does not return: it throws either
// a storage failure (the HRESULT of the structured-storage call that failed,
// a 32-bit signed int) or the general failure (the int 1).

#include <functional>

#include "platform/structured_storage.h"
#include "platform/whole_file.h"
#include "zrsched/win_types.h"

namespace zrsched {

inline constexpr unsigned int kStoreSuccess = 0;
inline constexpr int kGeneralFailure = 1;
// The answer of every operation while the read/write mutex cannot be taken
// (this process could not create or open it at load, or the wait failed):
// the store never touches its files unguarded.
inline constexpr unsigned int kReadWriteMutexUnavailable = static_cast<unsigned int>(STG_E_LOCKVIOLATION);

[[noreturn]] void ThrowStorageFailure(HRESULT hr);
[[noreturn]] void ThrowGeneralFailure();
// Throws a storage failure when hr is a failure code.
void CheckStorageCall(HRESULT hr);
// Throws the general failure when a file call did not answer kDone.
void CheckFileCall(FileOutcome outcome);

// Waits for the read/write mutex without time limit, runs work and releases
// the mutex. Returns what work returns, the HRESULT of a storage failure, or
// 1 for the general failure and anything else that work throws; without
// the mutex, kReadWriteMutexUnavailable, and work does not run.
unsigned int RunStoreOperation(const std::function<unsigned int()>& work);

// Whether this thread holds the read/write mutex, inside RunStoreOperation.
bool HoldsReadWriteMutex();

}  // namespace zrsched
