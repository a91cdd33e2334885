#pragma once

// The library frame: the scheduler's root directory, the Windows version
// queries and the event log.

#include "zrsched/cstring.h"
#include "zrsched/export.h"
#include "zrsched/win_types.h"

// The root directory as stored in the machine registry value "AppDir" of
// "Software\Quillmor\Vardeko\1.0", unchanged; empty when it cannot be read.
ZRSCHED_API CString GetVardekoRootDir();
ZRSCHED_API CString GetSchedulerRootDir();

// 1 when the system is that Windows version, else 0; answers are cached.
ZRSCHED_API unsigned int OnWindowsNT4();
ZRSCHED_API unsigned int OnWindows2000();
ZRSCHED_API unsigned int OnWindowsXP();
ZRSCHED_API unsigned int OnWindowsServer2003();

#ifndef _WIN32
// Event types (the system's own on Windows).
inline constexpr unsigned short EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr unsigned short EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr unsigned short EVENTLOG_INFORMATION_TYPE = 0x0004;
inline constexpr unsigned short EVENTLOG_AUDIT_SUCCESS = 0x0008;
inline constexpr unsigned short EVENTLOG_AUDIT_FAILURE = 0x0010;
#endif

// Writes an entry of the library's message table (ids 100 to 116) to the
// event log under the source "ZIRivurirez", with up to three insertion
// strings (null ones are left out). Information entries are dropped while
// the "LogOnlyErrors" setting is on. Reports nothing.
ZRSCHED_API void LogEvent(unsigned short type, DWORD id, const char* s1, const char* s2, const char* s3);
