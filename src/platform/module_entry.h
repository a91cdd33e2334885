#pragma once

// The library's entry routine, which the system's loader calls: process
// attach when the library is loaded, process detach when it is unloaded or
// the process exits. On Windows the loader is the system's; elsewhere a
// static object of the platform plays its part, for libzrsched.so and for
// programs linked with the library's objects alike.

#include "zrsched/win_types.h"

#ifndef _WIN32
inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;
#define WINAPI
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
