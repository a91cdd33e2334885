#pragma once

// Where the library's message boxes go. The library shows a message box
// only at the end of DumpTree. Without a handler its text is written to
// standard error, one line per message, and the box counts as answered
// with OK; a host program with a window installs its own handler.

#include "zrsched/export.h"

#ifdef _WIN32
#include "zrsched/win_types.h"
#else
// Message box styles and answers, as the handler receives and returns them.
inline constexpr unsigned int MB_OK = 0x00000000;
inline constexpr int IDOK = 1;
#endif

// text is 8-bit text in the ANSI code page (ISO 8859-1); type is the box's
// style (MB_OK). Returns the button chosen (IDOK).
typedef int (*ZrMessageBoxHandler)(const char* text, unsigned int type);

// Installs handler for every later message box of the process; null puts
// back the standard-error default. May be called from any thread.
ZRSCHED_API void SetMessageBoxHandler(ZrMessageBoxHandler handler);
