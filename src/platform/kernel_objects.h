#pragma once

// Named kernel objects shared between processes: file mappings, mutexes and
// events, reached through HANDLEs and waited for with WaitForSingleObject and
// WaitForMultipleObjects. A name opens the object of that name if one exists
// (GetLastError then answers ERROR_ALREADY_EXISTS) and creates it otherwise.
// An object lives while any process holds a handle to it (or maps a view of
// it); once every holder has gone, a crashed one included, the next creator
// gets a fresh object: a zero-filled block, an unowned mutex, an unsignalled
// event. "Global\" and "Local\" names lead to the same object as the plain
// name. Objects live in the directory "kernel" of the state directory, which
// is reachable by the owner and the scheduler group only: the security
// attributes are not looked at, and handles are never inherited.

#include <cstddef>

#include "zrsched/last_error.h"
#include "zrsched/win_types.h"

// On Windows the system's own objects answer.
#ifdef _WIN32
#include <windows.h>
#else

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0xF001F;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_NOT_OWNER = 288;
inline constexpr DWORD ERROR_TIMEOUT = 1460;

// Creating a mutex with initial_owner takes it for the calling thread; an
// existing mutex is opened as it is.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name);
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state, LPCSTR name);
// Only blocks backed by the paging file (file INVALID_HANDLE_VALUE,
// PAGE_READWRITE, a size above 0) are offered; an existing block keeps its
// size.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCSTR name);
// A view of `bytes` (0: up to the end) from a page-aligned offset; writable
// when the access includes FILE_MAP_WRITE. Null with the last error set on
// failure.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desired_access, DWORD offset_high, DWORD offset_low, size_t bytes);
BOOL UnmapViewOfFile(const void* view);

// WAIT_OBJECT_0 (+ index), WAIT_ABANDONED_0 (+ index) when a mutex's owner
// ended without releasing it (the caller now owns it), WAIT_TIMEOUT, or
// WAIT_FAILED. Mutexes are owned by a thread and may be taken recursively.
// A wait for all objects owns every mutex and consumes every auto-reset
// event's signal together, or touches nothing. All objects of one wait must
// come from the same state directory.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds);
BOOL ReleaseMutex(HANDLE mutex);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL CloseHandle(HANDLE handle);

#endif  // _WIN32
