#pragma once

// The stored value encoding of the settings file: every text byte b becomes
// a pair (b + 0x80, "1") for 0x01-0x7F or (b, "0") for 0x80-0xFF, and the
// pairs are followed by one 0x00 byte. An empty text has no stored form.

#include <cstddef>
#include <string>

#include "zrsched/cstring.h"

namespace zrsched {

// The stored form of text (2n + 1 bytes), or an empty string for an empty
// text. REQUIRES: no 0x00 byte in text.
std::string EncodeValue(const CString& text);

// The text held by the stored form in bytes[0, count): the bytes up to the
// first 0x00 (or all of them) taken as pairs; an odd last byte is ignored,
// and a single byte is read with the terminator as its marker.
CString DecodeValue(const char* bytes, size_t count);

}  // namespace zrsched
