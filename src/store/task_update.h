#pragma once

// Changing a task storage in place: an existing task storage is brought to
// hold exactly what writing it afresh would leave in it, touching only what
// differs. A stream keeps its place when its bytes stay the same and is
// written over when the new bytes are at least as long; a stream that must
// get shorter is made again; a child the task does not have (another name,
// another kind, or a name in another case) is destroyed with everything in
// it, and a missing one is made. Throws a storage failure when a call
// fails.

#include <vector>

#include "platform/structured_storage.h"
#include "store/task_elements.h"

namespace zrsched {

// False when a child to destroy has a name that 8-bit text cannot give (a
// character above U+00FF): the storage must then be written afresh, which
// replaces whatever this changed.
bool UpdateTaskElements(IStorage* task_storage, const std::vector<TaskElement>& elements);

}  // namespace zrsched
