#pragma once

// Host settings kept in scrambled form (scrambler.h) in the machine's
// settings key.

#include "zrsched/cstring.h"

namespace zrsched {

// Stores the scrambled text; a text that cannot be scrambled is stored as
// the empty text.
void WriteScrambledValue(const char* name, const CString& text);
// The unscrambled text; empty when the value is missing, empty, or does not
// unscramble.
CString ReadScrambledValue(const char* name);

}  // namespace zrsched
