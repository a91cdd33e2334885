#pragma once

// Numbers typed on the command line: whole words only ("12x" and "" are
// refused), in the range the interface takes.

#include <cstdint>
#include <string>

namespace zrcli {

// A decimal number, or hexadecimal after "0x", from min to max. Throws
// UsageError naming what for anything else.
uint32_t ParseUnsigned(const std::string& text, const std::string& what, uint32_t min = 0, uint32_t max = UINT32_MAX);
// A signed 32-bit decimal number.
int32_t ParseSigned(const std::string& text, const std::string& what);
// A task number: 1 to 2147483647, in decimal only, as the program prints
// task numbers.
unsigned ParseTaskId(const std::string& text);

}  // namespace zrcli
