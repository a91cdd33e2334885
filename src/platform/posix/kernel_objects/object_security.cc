#include "platform/object_security.h"

namespace zrsched {

// The namespace directory is open to the owner and the scheduler group
// only, and no descriptor is looked at.
LPSECURITY_ATTRIBUTES SharedObjectSecurity() { return nullptr; }

}  // namespace zrsched
