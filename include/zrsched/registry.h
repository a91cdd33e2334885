#pragma once

// The registry: two hives, HKEY_LOCAL_MACHINE (one for the machine, shared
// by every process and user) and HKEY_CURRENT_USER (one per effective user),
// each a tree of keys holding typed values. Key and value names compare
// without regard to ASCII case and keep the case they were created with.
// A subkey path separates its levels with backslashes.
//
// Every call answers a Windows result code: ERROR_SUCCESS, or for example
// ERROR_FILE_NOT_FOUND (no such key or value), ERROR_ACCESS_DENIED (the
// handle lacks the right, or the caller may not write the hive),
// ERROR_MORE_DATA (the buffer is too small; the size needed is reported),
// ERROR_INVALID_HANDLE, ERROR_KEY_DELETED, ERROR_BADDB (a damaged hive).
//
// A key opened with any right that changes the hive (KEY_SET_VALUE,
// KEY_CREATE_SUB_KEY, KEY_ALL_ACCESS, ...) requires that the caller may
// write the hive's files; KEY_QUERY_VALUE and KEY_READ need only read rights.
// Each write is one transaction: a concurrent writer waits its turn, and an
// interrupted write leaves the previous value. Handles may be used from any
// thread and must be released with RegCloseKey.
//
// Exported because on this platform the library carries the system's
// registry: the scheduler's installation and tools write "AppDir", the
// service record and the event source through these calls, as they would
// through the system's own on Windows. Results are ERROR_SUCCESS (0) or a
// Windows error code.

#include <cstdint>

#include "zrsched/export.h"
#include "zrsched/win_types.h"

// On Windows the system's own calls answer, declared by windows.h.
#ifndef _WIN32

struct SECURITY_ATTRIBUTES;

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Options and dispositions of RegCreateKeyExA. Every key is kept on disk.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens the existing subkey (null or "" opens key itself) with the rights
// asked; *result receives a new handle only on ERROR_SUCCESS.
ZRSCHED_API LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access, PHKEY result);

// Opens the subkey, creating it and its missing parents; *disposition (may
// be null) tells which happened. Always needs write rights to the hive.
ZRSCHED_API LONG RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPCSTR class_name, DWORD options,
                                 REGSAM access, const struct SECURITY_ATTRIBUTES* security, PHKEY result,
                                 DWORD* disposition);

// Reads a value (null name: the key's default value). With data null, only
// *type and the size in *data_size are reported. When *data_size is too
// small, answers ERROR_MORE_DATA with the size needed in *data_size.
// Needs KEY_QUERY_VALUE.
ZRSCHED_API LONG RegQueryValueExA(HKEY key, LPCSTR value_name, DWORD* reserved, DWORD* type, BYTE* data,
                                  DWORD* data_size);

// Writes data_size bytes as the value of that type, replacing any old value.
// Texts are stored as given: a REG_SZ value's size includes its NUL.
// Needs KEY_SET_VALUE.
ZRSCHED_API LONG RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                                DWORD data_size);

// Removes one value. Needs KEY_SET_VALUE.
ZRSCHED_API LONG RegDeleteValueA(HKEY key, LPCSTR value_name);

// Removes a subkey that has no subkeys of its own, with its values; a key
// with subkeys answers ERROR_ACCESS_DENIED, as on Windows NT.
ZRSCHED_API LONG RegDeleteKeyA(HKEY key, LPCSTR sub_key);

// The value at index (0, 1, ... in the order the values were first set):
// its name into value_name (*value_name_size characters with the NUL in,
// the length without it out), its type and data as RegQueryValueExA gives
// them. ERROR_NO_MORE_ITEMS past the last one. Needs KEY_QUERY_VALUE.
ZRSCHED_API LONG RegEnumValueA(HKEY key, DWORD index, LPSTR value_name, DWORD* value_name_size, DWORD* reserved,
                               DWORD* type, BYTE* data, DWORD* data_size);

// Releases a handle. Closing HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER does
// nothing; an unknown handle answers ERROR_INVALID_HANDLE.
ZRSCHED_API LONG RegCloseKey(HKEY key);

#endif  // _WIN32
