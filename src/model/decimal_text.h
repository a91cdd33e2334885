#pragma once

// Numbers to decimal text and back, as the configuration stores them.

#include <cstdint>

#include "zrsched/cstring.h"

namespace zrsched {

// The 32 bits read as a signed number: no padding, a minus sign only for
// negative readings (0xFFFFFFFF gives "-1").
CString DecimalText(uint32_t value);
CString DecimalText(int32_t value);

// As the C library's atoi reads: leading white space, an optional sign, then
// digits up to the first other character; 0 without digits. Values beyond
// the 32-bit range are clamped to it.
int32_t ReadDecimal(const char* text);

}  // namespace zrsched
