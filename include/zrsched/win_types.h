#pragma once

// The plain Windows scalar types that the interface speaks in. Sizes follow
// the 32-bit Windows data model: DWORD, LONG and UINT are 32 bits wide.

#include <cstdint>

#ifdef _WIN32
// On Windows the system's own types; its headers also give TRUE, FALSE,
// INFINITE, SUCCEEDED and FAILED.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// winbase.h keeps an old macro that would rename CTime::GetCurrentTime.
#undef GetCurrentTime
#else
typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef int32_t HRESULT;
typedef char CHAR;
typedef char16_t WCHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const WCHAR* LPCWSTR;
typedef void* LPVOID;
typedef void* HANDLE;
typedef void* HWND;
typedef void* HINSTANCE;

// A wait without time limit.
inline constexpr DWORD INFINITE = 0xFFFFFFFF;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#endif
