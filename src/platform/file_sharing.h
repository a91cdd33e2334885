#pragma once

// Files that their openers hold one at a time (the settings file): whether
// one could be opened now, asked without taking it.

#include <string>

#include "platform/whole_file.h"

namespace zrsched {

// True when the file at path, which showed state when last looked at, may
// be opened and no other opener holds it; false otherwise, whatever the
// reason.
bool FileFreeToOpenAlone(const std::string& path, const FileState& state);

}  // namespace zrsched
