/*
 * Turns 32-bit numbers into decimal text and reads decimal text back with atoi-style rules,
 * clamping to the 32-bit range.
 */
#include "model/decimal_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace zrsched {

CString DecimalText(int32_t value) {
  char digits[16];
  // 16 bytes fit "-2147483648" (11 characters); to_chars writes no NUL, so the length is passed
  // explicitly.
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return CString(digits, static_cast<int>(end - digits));
}

// For example, 4294967295 reads as -1.
CString DecimalText(uint32_t value) { return DecimalText(static_cast<int32_t>(value)); }

int32_t ReadDecimal(const char* text) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    // Capped at 2^31 so long digit runs cannot overflow; 2^31 itself is kept so that "-2147483648"
    // comes out exact.
    magnitude = std::min(magnitude * 10 + (*text - '0'), kLimit);
  }
  const int64_t value = negative ? -magnitude : magnitude;
  // "2147483648" clamps to 2147483647.
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace zrsched
