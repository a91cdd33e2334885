#pragma once

// The library keeps texts as 8-bit bytes. The program stores what it is
// given, which on this system is UTF-8, and shows every stored text as
// UTF-8: valid UTF-8 sequences as they are, and any other byte (a text
// written by a program that used Latin-1) as the Latin-1 character of that
// byte. Text output and JSON therefore always show the same characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace zrcli {

// The stored bytes as UTF-8, as described above.
std::string Utf8Text(std::string_view stored);

// The same for a terminal: control characters (a line break, an escape
// sequence...) are written as escapes such as \n and \x1b, so that a
// stored text can neither break a table nor act on the terminal. The
// backslash, common in account and Windows-style paths, stays as it is.
std::string ReadableText(std::string_view stored);

// The terminal columns a UTF-8 text takes: two for an East Asian wide
// character, none for a combining mark, one for any other character.
size_t DisplayWidth(std::string_view utf8);

// Whether the text is valid UTF-8, as the program stores texts.
bool IsUtf8(std::string_view text);

}  // namespace zrcli
