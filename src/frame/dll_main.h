#pragma once

// The library's entry routine. The loader's part is played by a static object
// of dll_main.cc: process attach when libzrsched.so (or a program linked with
// its objects) is loaded, process detach when it is unloaded or the process
// exits. Tests may call it again, e.g. after pointing ZRSCHED_STATE_DIR
// elsewhere: detach first, then attach.

#include "zrsched/win_types.h"

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

// Process attach sets the two file paths from the root directory, creates or
// opens the read/write mutex and sets up the shared block; process detach
// closes them, leaving the shared block and the queue objects to calls still
// running on other threads (the system reclaims them at exit). Always TRUE: loading never fails because of this work.
BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
