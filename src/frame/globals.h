#pragma once

// Process-wide state set when the library is loaded and read by the store.

#include "zrsched/cstring.h"
#include "zrsched/win_types.h"

// Full path of the settings file: root directory + "\" + "Config\ZrSched.par".
extern CString g_szZEDORIR;
// Full path of the last-run file: root directory + "Config\LastRun.dat".
extern CString g_sLastRunDat;
// The machine-wide read/write mutex that serialises every store operation;
// null when it could not be created.
extern HANDLE g_hReadWriteMutex;
