#include "platform/ansi_text.h"

#include <windows.h>

namespace zrsched {

// The system's ANSI code page is the one the file calls ending in "A" read
// their paths in, so a path converted here names the same file as it does
// there.
WideText AnsiToWide(const CString& text) {
  const std::string_view bytes = text.View();
  const int size = static_cast<int>(bytes.size());
  const int length = size == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return {};
  WideText wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

// A character without a form of its own in the code page becomes '?' rather
// than a look-alike, so that two names never become one.
CString WideToAnsi(const WCHAR* text) {
  if (!text) return CString();
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return CString();
  std::string ansi(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, ansi.data(), length, nullptr, nullptr);
  ansi.pop_back();  // the terminator, which the length counts
  return CString(ansi);
}

}  // namespace zrsched
