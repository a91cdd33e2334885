#pragma once

// Reading the decimal text of a numeric field.

#include <cstdint>

#include "zrsched/cstring.h"

namespace zrsched {

// As atoi reads text (leading white space, an optional sign, the digits up
// to the first other character, 0 without digits), except that every value
// from -2147483648 to 4294967295 keeps its 32 bits: the fields are unsigned,
// and a writer that puts them as unsigned text ("4294967295") reads back
// the same as one that puts them as signed text ("-1"). Values beyond that
// range are clamped as atoi clamps them.
uint32_t ReadStoredNumber(const CString& text);

}  // namespace zrsched
