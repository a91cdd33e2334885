#pragma once

// The system's version, as GetVersionExA reports it. This platform is none
// of the Windows versions the library asks about: it reports Windows NT
// platform, version 10.0. Tests may make it report another version.

#include "zrsched/win_types.h"

// On Windows the system answers; the test hooks exist only for the stand-in.
#ifdef _WIN32
#include <windows.h>
#else

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;  // must be sizeof(OSVERSIONINFOA), 148
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Fills info; FALSE when its size field is wrong.
BOOL GetVersionExA(OSVERSIONINFOA* info);

namespace zrsched {

// From now on GetVersionExA reports this platform and version (tests only).
void ReportVersionForTesting(DWORD platform_id, DWORD major, DWORD minor);
// Back to the version this platform really reports.
void ReportRealVersion();

}  // namespace zrsched

#endif  // _WIN32
