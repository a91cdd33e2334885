/*
 * Converts between 8-bit and wide text one character per code unit, bytes taken as values 0 to
 * 255; wide characters above 0xFF become '?'.
 */
#include "platform/ansi_text.h"

namespace zrsched {

WideText AnsiToWide(const CString& text) {
  WideText wide;
  wide.reserve(static_cast<size_t>(text.GetLength()));
  for (char ch : text.View()) wide.push_back(static_cast<WCHAR>(static_cast<unsigned char>(ch)));
  return wide;
}

CString WideToAnsi(const WCHAR* text) {
  CString ansi;
  for (; text && *text; ++text) ansi += *text <= 0xFF ? static_cast<char>(*text) : '?';
  return ansi;
}

}  // namespace zrsched
