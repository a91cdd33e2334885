#pragma once

// Passwords come from a file (or standard input, "-"), never from the
// command line, where every user of the machine could read them.

#include <string>

namespace zrcli {

// The file's first line without its line break. Throws UsageError when the
// file cannot be read, is empty, or holds more than one line.
std::string ReadSecretFile(const std::string& path);

// What is shown in place of a password: "(set)" or "(none)".
std::string MaskedSecret(const std::string& secret);

}  // namespace zrcli
