#pragma once

// The last error of the calling thread: the Windows error code left by the
// most recent call that sets it (service control and the service manager,
// kernel objects), read by callers after a call answered failure, for
// example ChangeServiceAccount answering 0 for an account this machine does
// not know (ERROR_INVALID_SERVICE_ACCOUNT). Each thread has its own.

#include "zrsched/export.h"
#include "zrsched/win_types.h"

// On Windows the system's own calls answer, declared by windows.h.
#ifndef _WIN32

ZRSCHED_API DWORD GetLastError();
ZRSCHED_API void SetLastError(DWORD error);

#endif  // _WIN32
