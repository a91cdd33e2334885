#pragma once

#include <string>
#include <vector>

namespace zrcli {

// Finds the command named by the first words of args, parses the rest and
// runs it. Returns the exit status: 0 success, 1 the operation failed, 2 a
// usage error; every message goes to standard error.
int RunCommandLine(const std::vector<std::string>& args);

}  // namespace zrcli
