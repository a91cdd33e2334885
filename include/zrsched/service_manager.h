#pragma once

// The service-control manager. Each service's record lives where Windows
// keeps it, in the machine registry under
// "SYSTEM\CurrentControlSet\Services\<name>" (values "Type", "Start",
// "ErrorControl", "ImagePath", "Group", "DependOnService", "ObjectName",
// "DisplayName"). Passwords are never kept.
//
// Calls that fail return null or FALSE and set the last error, for example
// ERROR_ACCESS_DENIED (a right the caller or handle lacks: full access to
// the manager needs write rights to the machine registry),
// ERROR_SERVICE_DOES_NOT_EXIST, ERROR_INVALID_SERVICE_ACCOUNT (an account
// that does not exist on this machine), ERROR_INSUFFICIENT_BUFFER,
// ERROR_INVALID_PARAMETER, ERROR_INVALID_HANDLE.
//
// Exported because on this platform the library carries the system's
// service manager: the scheduler's installation registers the service
// through these calls, as it would through the system's own on Windows.

#include "zrsched/export.h"
#include "zrsched/win_types.h"

// On Windows the system's own calls answer, declared by windows.h.
#ifndef _WIN32

typedef struct SC_HANDLE__* SC_HANDLE;

inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
inline constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;

inline constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
inline constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002;
inline constexpr DWORD SERVICE_DELETE = 0x10000;  // the standard DELETE right
inline constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

inline constexpr DWORD SERVICE_NO_CHANGE = 0xFFFFFFFF;
inline constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x00000010;
inline constexpr DWORD SERVICE_WIN32_SHARE_PROCESS = 0x00000020;
inline constexpr DWORD SERVICE_INTERACTIVE_PROCESS = 0x00000100;

inline constexpr DWORD SERVICE_BOOT_START = 0;
inline constexpr DWORD SERVICE_SYSTEM_START = 1;
inline constexpr DWORD SERVICE_AUTO_START = 2;
inline constexpr DWORD SERVICE_DEMAND_START = 3;
inline constexpr DWORD SERVICE_DISABLED = 4;

inline constexpr DWORD SERVICE_ERROR_IGNORE = 0;
inline constexpr DWORD SERVICE_ERROR_NORMAL = 1;
inline constexpr DWORD SERVICE_ERROR_SEVERE = 2;
inline constexpr DWORD SERVICE_ERROR_CRITICAL = 3;

// The strings point into the same buffer, after the structure.
struct QUERY_SERVICE_CONFIGA {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  LPSTR lpBinaryPathName;
  LPSTR lpLoadOrderGroup;
  DWORD dwTagId;
  LPSTR lpDependencies;  // names each ended by a NUL, the list by one more
  LPSTR lpServiceStartName;
  LPSTR lpDisplayName;
};

// The manager of this machine (machine name null or empty; database null or
// "ServicesActive").
ZRSCHED_API SC_HANDLE OpenSCManagerA(LPCSTR machine_name, LPCSTR database_name, DWORD access);
ZRSCHED_API SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR service_name, DWORD access);

// Registers a service of type SERVICE_WIN32_OWN_PROCESS or _SHARE_PROCESS.
// Needs SC_MANAGER_CREATE_SERVICE; ERROR_SERVICE_EXISTS when the name is
// taken. A null account means "LocalSystem".
ZRSCHED_API SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR service_name, LPCSTR display_name, DWORD access,
                                     DWORD service_type, DWORD start_type, DWORD error_control, LPCSTR binary_path,
                                     LPCSTR load_order_group, DWORD* tag_id, LPCSTR dependencies, LPCSTR account,
                                     LPCSTR password);
// Removes the service's record. Needs SERVICE_DELETE.
ZRSCHED_API BOOL DeleteService(SC_HANDLE service);

// Fills config (size bytes) with the service's record. When config is null
// or too small: FALSE, ERROR_INSUFFICIENT_BUFFER and the size in *needed.
// Needs SERVICE_QUERY_CONFIG.
ZRSCHED_API BOOL QueryServiceConfigA(SC_HANDLE service, QUERY_SERVICE_CONFIGA* config, DWORD size, DWORD* needed);

// Changes the fields given (SERVICE_NO_CHANGE or null leaves one as it
// is), all or none. Needs SERVICE_CHANGE_CONFIG. An account must be
// "LocalSystem" or exist on this machine; only "LocalSystem" may interact
// with the desktop. The password is checked by nobody and kept nowhere.
ZRSCHED_API BOOL ChangeServiceConfigA(SC_HANDLE service, DWORD service_type, DWORD start_type, DWORD error_control,
                                      LPCSTR binary_path, LPCSTR load_order_group, DWORD* tag_id, LPCSTR dependencies,
                                      LPCSTR account, LPCSTR password, LPCSTR display_name);

ZRSCHED_API BOOL CloseServiceHandle(SC_HANDLE handle);

#endif  // _WIN32
