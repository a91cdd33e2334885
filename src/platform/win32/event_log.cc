#include "platform/event_log.h"

// The system finds a source's messages through its registration, which
// names the module holding the message table (this library's DLL), so
// there is nothing to tell it here.
void RegisterEventMessageTable(LPCSTR, EVENT_MESSAGE_LOOKUP) {}
