#pragma once

// The library's message table: the texts the event viewer shows for the
// entries that LogEvent writes, ids 100 to 116, with %1 and %2 standing for
// the insertion strings.

#include "zrsched/win_types.h"

namespace zrsched {

// The text of an id, or null for an id outside the table.
const char* EventMessageText(DWORD event_id);

}  // namespace zrsched
