#pragma once

// The registry stand-in. Its calls are part of the exported interface
// (zrsched/registry.h); the result codes they answer are in win_errors.h.

#include "platform/win_errors.h"
#include "zrsched/registry.h"
