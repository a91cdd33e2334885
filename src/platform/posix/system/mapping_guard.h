#pragma once

// Keeps a reader of a mapped file alive when the file shrinks under it.
// Object files and the registry's shared index are written by every member
// of the scheduler group, so any of them may cut one short; touching a
// mapped page past the new end would then raise SIGBUS and end the
// process. A guarded mapping is repaired instead: the file is given back
// the length the mapping needs (the bytes cut away read as zeros), or,
// should that keep failing, the page is replaced by a private zero page. A
// member can thus disturb the files' contents, never crash the processes
// that map them.
//
// The guard is a SIGBUS handler installed at the first guarded mapping; a
// SIGBUS at any other address goes to the handler that was there before
// (or ends the process, as it would have).

#include <cstddef>

#include <sys/types.h>

namespace zrsched {

// Guards the length bytes mapped at address from the file fd, which must
// be at least needed_size bytes long for every page of the mapping to be
// backed. fd stays open while the mapping is guarded.
void GuardMapping(void* address, size_t length, int fd, off_t needed_size);
// Ends the guard of the mapping at address, before it is unmapped.
void UnguardMapping(const void* address);
// Hands SIGBUS back to the handler found at the first guarded mapping when
// no mapping is guarded any more (the library is being unloaded).
void ReleaseMappingGuard();

}  // namespace zrsched
