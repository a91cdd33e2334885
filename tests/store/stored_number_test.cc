/*
 * Checks that ReadStoredNumber reads like atoi (blanks, a sign, then digits up to the first other
 * character), keeps every 32-bit value with negatives as two's complement, and clamps larger
 * magnitudes to 2147483647 or 0x80000000.
 */
#include "store/stored_number.h"

#include <gtest/gtest.h>

namespace zrsched {
namespace {

struct NumberCase {
  const char* text;
  uint32_t value;
};

TEST(StoredNumberTest, ReadsAsAtoiButKeepsEveryThirtyTwoBitValue) {
  const NumberCase cases[] = {
      {"12", 12},           {" \t7x", 7},          {"+5", 5},
      {"abc", 0},           {"", 0},               {"-1", 0xFFFFFFFFu},
      {"4294967295", 0xFFFFFFFFu}, {"2147483648", 0x80000000u}, {"-2147483648", 0x80000000u},
      {"4294967296", 2147483647u}, {"99999999999", 2147483647u}, {"-99999999999", 0x80000000u},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(ReadStoredNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace zrsched
