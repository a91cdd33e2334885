#pragma once

// Six 32-bit values that the scheduler's processes publish to each other in
// the shared block; a value set in one process is seen at once by all. The
// library only stores them. No lock guards them: SST_ID and ConfigID are
// written by atomic exchange, the others by plain 32-bit stores. Pointer and
// window-handle values keep their low 32 bits. When the shared block could
// not be set up, getters answer 0 and setters do nothing.

#include "zrsched/export.h"
#include "zrsched/win_types.h"

ZRSCHED_API void Interface_SetSST_ID(LONG id);
ZRSCHED_API LONG Interface_GetSST_ID();
ZRSCHED_API void Interface_ResetSST_ID();

ZRSCHED_API void Interface_SetConfigID(LONG id);
ZRSCHED_API LONG Interface_GetConfigID();
ZRSCHED_API void Interface_ResetConfigID();

ZRSCHED_API void Interface_SetInd_ID_Process(void* process);
ZRSCHED_API void* Interface_GetInd_ID_Process();

ZRSCHED_API void Interface_SetConfigHWND(HWND window);
ZRSCHED_API HWND Interface_GetConfigHWND();

ZRSCHED_API void Interface_SetIndHWND(HWND window);
ZRSCHED_API HWND Interface_GetIndHWND();

ZRSCHED_API void Interface_SetIndicatorPID(DWORD pid);
ZRSCHED_API DWORD Interface_GetIndicatorPID();
