#pragma once

// The accounts that the scheduler's files and kernel objects are opened to:
// the calling account, the local system account (the service's) and the
// scheduler group, and the access-list entries that grant them.

#include <windows.h>
#include <aclapi.h>

#include <vector>

namespace zrsched {

// A security identifier's bytes; empty when it could not be had.
using Sid = std::vector<BYTE>;

Sid WellKnownSid(WELL_KNOWN_SID_TYPE type);

// The account the calling process runs as.
Sid CallerSid();

// The group named by ZRSCHED_GROUP (else "zrsched"); the machine's
// administrators when no such group exists. Looked up once per process.
const Sid& SchedulerGroupSid();

// An entry that sets sid's access to access, inherited by nothing.
EXPLICIT_ACCESS_A Grant(const Sid& sid, DWORD access);

// Frees an access list made by SetEntriesInAcl.
struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};

}  // namespace zrsched
