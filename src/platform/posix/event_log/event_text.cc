/*
 * Builds the text of an event entry: inserting strings at "%n" marks, falling back to a plain
 * listing when there is no message, and putting the result on one line.
 */
#include "platform/posix/event_log/event_text.h"

#include <cctype>

namespace zrsched {
namespace {

constexpr size_t kMaxInsertionDigits = 2;

// The number of a "%n" insertion at position i (n of one or two digits)
// and the length of the mark; 0 when there is none.
size_t InsertionNumberAt(std::string_view message, size_t i, size_t* length) {
  if (message[i] != '%') return 0;
  size_t end = i + 1;
  size_t number = 0;
  while (end < message.size() && end - i <= kMaxInsertionDigits && std::isdigit(static_cast<unsigned char>(message[end]))) {
    number = number * 10 + static_cast<size_t>(message[end++] - '0');
  }
  *length = end - i;
  return number;
}

}  // namespace

std::string InsertStrings(std::string_view message, const std::vector<std::string_view>& strings) {
  std::string text;
  for (size_t i = 0; i < message.size();) {
    size_t length = 0;
    const size_t number = InsertionNumberAt(message, i, &length);
    // A mark numbered 0, or beyond the strings given, is copied as it stands. With two strings,
    // "%3" stays "%3".
    if (number >= 1 && number <= strings.size()) {
      text += strings[number - 1];
      i += length;
    } else {
      text += message[i++];
    }
  }
  return text;
}

// For example, event 5 with strings "a" and "b" gives "no message for event 5: a, b".
std::string TextWithoutMessage(unsigned long event_id, const std::vector<std::string_view>& strings) {
  std::string text = "no message for event " + std::to_string(event_id);
  const char* separator = ": ";
  for (std::string_view s : strings) {
    text.append(separator).append(s);
    separator = ", ";
  }
  return text;
}

// Newlines, tabs and every other control character become spaces, so an entry stays on one syslog
// line.
std::string OnOneLine(std::string text) {
  for (char& ch : text) {
    if (std::iscntrl(static_cast<unsigned char>(ch))) ch = ' ';
  }
  return text;
}

}  // namespace zrsched
