/*
 * Reads a stored numeric field's decimal text into its unsigned 32 bits.
 */
#include "store/stored_number.h"

#include <cstdlib>
#include <limits>

#include "model/decimal_text.h"

namespace zrsched {

uint32_t ReadStoredNumber(const CString& text) {
  const long long value = std::strtoll(text, nullptr, 10);
  // "-1" and "4294967295" both fall in this range and give 0xFFFFFFFF; any other value goes to
  // ReadDecimal.
  if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<uint32_t>::max()) {
    return static_cast<uint32_t>(value);
  }
  return static_cast<uint32_t>(ReadDecimal(text));
}

}  // namespace zrsched
