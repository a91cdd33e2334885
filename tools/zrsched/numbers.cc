/*
 * Turns command-line words into bounded integers. Each parser reads the whole word through
 * ReadWhole into 64 bits with std::from_chars, then checks the range itself and throws UsageError
 * naming the range and the word. The 64-bit read lets a value just past the 32-bit range, such as
 * 4294967296, reach that check.
 */
#include "numbers.h"

#include <charconv>

#include "exit_status.h"

namespace zrcli {
namespace {

// The value of the whole text in the given base, or false.
bool ReadWhole(const std::string& text, int base, int64_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // Base 16 is only chosen when the text is longer than "0x", so a digit follows. "0x" alone is
  // read as decimal and refused.
  if (base == 16) first += 2;
  if (first == last) return false;
  auto [end, error] = std::from_chars(first, last, value, base);
  return error == std::errc() && end == last;
}

}  // namespace

uint32_t ParseUnsigned(const std::string& text, const std::string& what, uint32_t min, uint32_t max) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  int64_t value = 0;
  // from_chars reads a leading minus, so "-5" gives -5 and then fails the range check with the
  // usual message.
  if (!ReadWhole(text, hex ? 16 : 10, value) || value < min || value > max) {
    throw UsageError(what + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not '" + text + "'");
  }
  return static_cast<uint32_t>(value);
}

int32_t ParseSigned(const std::string& text, const std::string& what) {
  int64_t value = 0;
  if (!ReadWhole(text, 10, value) || value < INT32_MIN || value > INT32_MAX) {
    throw UsageError(what + " must be a whole number from -2147483648 to 2147483647, not '" + text + "'");
  }
  return static_cast<int32_t>(value);
}

unsigned ParseTaskId(const std::string& text) {
  int64_t value = 0;
  if (!ReadWhole(text, 10, value) || value < 1 || value > INT32_MAX) {
    throw UsageError("a task number must be a whole decimal number from 1 to 2147483647, not '" + text + "'");
  }
  return static_cast<unsigned>(value);
}

}  // namespace zrcli
