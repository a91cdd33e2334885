/*
 * Converts between byte strings and UTF-16, one unit per byte, each byte read as the code point of
 * the same value.
 */
#include "platform/ansi_text.h"

namespace zrsched {

std::u16string AnsiToWide(const CString& text) {
  std::u16string wide;
  wide.reserve(static_cast<size_t>(text.GetLength()));
  for (char ch : text.View()) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(ch)));
  return wide;
}

CString WideToAnsi(const char16_t* text) {
  CString ansi;
  // A null pointer gives an empty string; units above 0xFF, which no byte holds, become '?'.
  for (; text && *text; ++text) ansi += *text <= 0xFF ? static_cast<char>(*text) : '?';
  return ansi;
}

}  // namespace zrsched
