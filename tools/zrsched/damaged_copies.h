#pragma once

// The copies of a damaged settings file that the library keeps beside it
// ("ZrSched.par.damaged-<UTC date>") when it replaces the file by an empty
// one. A copy that appears while the program runs is how the program learns
// that the settings it was asked about are gone from the settings file.

#include <set>
#include <string>

namespace zrcli {

// The paths of every such copy beside the settings file at path.
std::set<std::string> DamagedCopies(const std::string& settings_file);

}  // namespace zrcli
