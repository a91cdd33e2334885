#pragma once

// The process's table of open HANDLEs. A handle value is a small multiple of
// four, as on Windows; a value that names no open handle is refused, never
// followed.

#include <memory>

#include "platform/posix/kernel_objects/kernel_object.h"
#include "zrsched/win_types.h"

namespace zrsched {

// A new handle for `object`; null when the table cannot grow.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object of `handle`, kept alive for the caller even if another thread
// closes the handle meanwhile; null when the handle is not open.
std::shared_ptr<KernelObject> ObjectOfHandle(HANDLE handle);
// Removes `handle` and hands back its object; null when it was not open.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);
// Whether any handle of the process is open.
bool AnyHandleOpen();

}  // namespace zrsched
