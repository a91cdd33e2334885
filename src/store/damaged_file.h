#pragma once

// A settings file that cannot be read as a compound file is about to be
// replaced by an empty one; its bytes are kept beside it first, so that
// nothing is lost without a trace.

#include <string>

namespace zrsched {

// Renames the file at path to path + ".damaged-YYYYMMDD-HHMMSS" (UTC; a
// counter is added when that name is taken). Answers true when the file
// was moved or was not there; false when it is still in place.
bool KeepDamagedFileAside(const std::string& path);

}  // namespace zrsched
