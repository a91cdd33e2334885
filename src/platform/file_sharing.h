#pragma once

// Files that their openers hold one at a time (the settings file): whether
// one could be opened now, asked without keeping it open.

#include <string>

namespace zrsched {

// True when the file at path exists, may be opened, and no other opener
// holds it; false otherwise, whatever the reason.
bool FileFreeToOpenAlone(const std::string& path);

}  // namespace zrsched
