/*
 * Routes message-box text to a handler the host program installs, or else prints it to standard
 * error. The handler pointer is atomic, so one thread may set it while others show messages.
 */
#include "platform/message_box.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<ZrMessageBoxHandler> g_messageBoxHandler{nullptr};

// Terminals here speak UTF-8; the text is ISO 8859-1.
std::string Latin1ToUtf8(const char* text) {
  std::string utf8;
  // Bytes 0x80 to 0xFF become two-byte sequences: 0xE9 gives 0xC3 0xA9.
  for (; *text; ++text) {
    const auto byte = static_cast<unsigned char>(*text);
    if (byte < 0x80) {
      utf8.push_back(static_cast<char>(byte));
    } else {
      utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return utf8;
}

int WriteToStandardError(const char* text, unsigned int) {
  std::fprintf(stderr, "%s\n", Latin1ToUtf8(text).c_str());
  return IDOK;
}

}  // namespace

void SetMessageBoxHandler(ZrMessageBoxHandler handler) { g_messageBoxHandler.store(handler); }

int AfxMessageBox(const char* text, UINT type) {
  const ZrMessageBoxHandler handler = g_messageBoxHandler.load();
  // A null text is shown as empty, and the fallback answers IDOK as if the user had confirmed.
  return (handler ? handler : WriteToStandardError)(text ? text : "", type);
}
