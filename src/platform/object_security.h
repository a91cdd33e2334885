#pragma once

// Who may open the named kernel objects that the scheduler's processes
// share: the read/write mutex, the shared block and the queue mutexes and
// events. The service runs as the local system account while the
// configuration program and the indicator run as users, and whichever of
// them comes first creates the objects, so each object is made open to all
// of these, and to nobody else, whoever its creator is.

#include "platform/kernel_objects.h"

namespace zrsched {

// The security attributes each of those objects is created with: built once
// per process and kept for its life; handles made with them are never
// inherited by child processes (the tasks the service starts).
//
// On Windows the descriptor's access list, protected from inheritance,
// grants full access to the creating account, the local system account and
// the scheduler group (administrators when there is none), and nothing to
// anyone else; null when it could not be built, so that the system's
// default for the creator applies, which opens the object to no more
// accounts. Elsewhere the kernel-object namespace settles who may open an
// object, and the answer is null.
LPSECURITY_ATTRIBUTES SharedObjectSecurity();

}  // namespace zrsched
