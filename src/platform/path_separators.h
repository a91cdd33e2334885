#pragma once

// The library composes file paths the Windows way, with "\" separators;
// this system names the same path with "/".

#include <string>

#include "zrsched/cstring.h"

namespace zrsched {

std::string ToHostPath(const CString& windows_path);

}  // namespace zrsched
