#pragma once

// Reading a text value of the registry into a fixed-size buffer.

#include "platform/registry.h"
#include "zrsched/cstring.h"

namespace zrsched {

// Opens sub_key of root for querying values only and reads value_name into
// out through a buffer of buffer_size bytes; out keeps the text up to its
// first NUL. True when the value was read; a value that does not fit in the
// buffer is not read. The value's type is not looked at.
bool QueryRegistryString(HKEY root, LPCSTR sub_key, LPCSTR value_name, CString& out, DWORD buffer_size);

}  // namespace zrsched
