#pragma once

// The service-manager stand-in. Its calls are part of the exported
// interface (zrsched/service_manager.h); the result codes they set are in
// win_errors.h.

#include "platform/win_errors.h"
#include "zrsched/service_manager.h"
