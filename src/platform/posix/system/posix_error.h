#pragma once

// The Windows result code that stands for a POSIX errno value.

#include "zrsched/win_types.h"

namespace zrsched {

DWORD ErrorFromErrno(int error);

}  // namespace zrsched
