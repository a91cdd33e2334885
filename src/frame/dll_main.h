#pragma once

// What the library does when it is loaded and unloaded (the entry routine
// is declared in platform/module_entry.h). Tests may call it again, e.g.
// after pointing ZRSCHED_STATE_DIR elsewhere: detach first, then attach.
//
// Process attach sets the two file paths from the root directory, creates or
// opens the read/write mutex and sets up the shared block; process detach
// closes them, leaving the shared block and the queue objects to calls still
// running on other threads (the system reclaims them at exit). Always TRUE:
// loading never fails because of this work.

#include "platform/module_entry.h"
