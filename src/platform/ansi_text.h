#pragma once

// Conversion between 8-bit texts in the ANSI code page and UTF-16, for the
// names of structured-storage elements and for file paths. On Windows the
// code page is the system's own, the one its "A" calls use; a UTF-16
// character without a form in it becomes '?'. Elsewhere it is ISO 8859-1:
// byte b is the character U+00b, so every 8-bit name survives the round
// trip, and a UTF-16 character above U+00FF becomes '?'.

#include <string>

#include "zrsched/cstring.h"
#include "zrsched/win_types.h"

namespace zrsched {

// A text of the system's wide characters (UTF-16 code units).
using WideText = std::basic_string<WCHAR>;

WideText AnsiToWide(const CString& text);
CString WideToAnsi(const WCHAR* text);

}  // namespace zrsched
