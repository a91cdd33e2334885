#pragma once

// Folders of the scheduler. Exported because on this platform the library
// carries the system's folder creation: the scheduler's installation makes
// the root directory and its "Config" folder through this call, as it would
// through the system's own on Windows.

#include "zrsched/export.h"
#include "zrsched/win_types.h"

// On Windows the system's own calls answer, declared by windows.h.
#ifndef _WIN32

struct SECURITY_ATTRIBUTES;

// Makes the folder `path` (its parent must exist) for the owner and the
// scheduler group only: mode 2770 whatever the umask, group ZRSCHED_GROUP
// (else "zrsched", else the caller's own), so that every account of the
// group may create the scheduler's files in it and no other account may
// reach them. As for the kernel objects, the security attributes are not
// looked at. FALSE with the last error set on failure:
// ERROR_ALREADY_EXISTS (the folder is left as it is), ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED.
ZRSCHED_API BOOL CreateDirectoryA(LPCSTR path, const struct SECURITY_ATTRIBUTES* attributes);

#endif  // _WIN32
