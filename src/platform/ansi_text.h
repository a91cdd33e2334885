#pragma once

// Conversion between 8-bit texts in the ANSI code page and UTF-16, for the
// names of structured-storage elements and for file paths. The code page is
// ISO 8859-1: byte b is the character U+00b, so every 8-bit name survives the
// round trip; a UTF-16 character above U+00FF becomes '?'.

#include <string>

#include "zrsched/cstring.h"

namespace zrsched {

std::u16string AnsiToWide(const CString& text);
CString WideToAnsi(const char16_t* text);

}  // namespace zrsched
