#pragma once

// The event log. Each entry goes to the system log as one syslog datagram
// (facility user) on a Unix datagram socket: /dev/log, or the socket named
// by ZRSCHED_SYSLOG_SOCKET, looked up at each entry. The entry reads as the
// event viewer shows it:
//   <PRI>Mmm dd hh:mm:ss SOURCE[pid]: [id=101 type=information] Task 7 is starting.
// where the text is the source's message for the id with its insertion
// strings put in for %1, %2, ... and the severity follows the event type
// (error: err, warning and audit failure: warning, audit success: notice,
// information: info). Control characters in the text become spaces, so
// that one entry stays one line; entries are cut at 8 KiB.
// A missing or full socket loses the entry without waiting.

#include "zrsched/win_types.h"

// On Windows the system's own event log answers, and a source's messages
// are the message table of the module its registration names.

// The messages of an event source: the text of an id (with %1, %2, ... for
// its insertion strings), or null for an id it does not know.
typedef const char* (*EVENT_MESSAGE_LOOKUP)(DWORD event_id);

// Tells the event log where a source's messages are, as a source's
// registration names its message file on Windows. Without it, entries show
// the id and the insertion strings only.
void RegisterEventMessageTable(LPCSTR source, EVENT_MESSAGE_LOOKUP lookup);

#ifndef _WIN32

// A handle for writing entries of source on this machine (server null or
// empty); null with ERROR_INVALID_PARAMETER for a missing source name.
HANDLE RegisterEventSourceA(LPCSTR server, LPCSTR source);
BOOL DeregisterEventSource(HANDLE event_log);

// Writes one entry with string_count insertion strings. Category, user and
// raw data are not shown. FALSE, with the last error set, when the handle
// is unknown or the entry could not be sent.
BOOL ReportEventA(HANDLE event_log, WORD type, WORD category, DWORD event_id, void* user_sid, WORD string_count,
                  DWORD data_size, LPCSTR* strings, void* raw_data);

#endif  // _WIN32
