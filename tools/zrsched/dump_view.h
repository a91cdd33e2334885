#pragma once

// A readable view of the settings file's dump: two spaces of indentation per
// level instead of tabs, no carriage returns, control characters escaped,
// the list separator byte 0xA0 shown as \xa0, and the binary records of a
// task (Freq, Week, Hours), which the dump shows as raw bytes, decoded.

#include <string>

namespace zrcli {

std::string ReadableDump(const std::string& dump);

}  // namespace zrcli
