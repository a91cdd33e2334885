/*
 * Checks the display helpers against fixed tables of inputs and expected outputs. It covers
 * converting stored bytes to UTF-8 and to an escaped readable form, counting terminal columns,
 * writing durations, and writing times and dates in ISO 8601. The time texts depend on the zone
 * that ScopedTz sets.
 */
#include "display_text.h"

#include <gtest/gtest.h>

#include "support/scoped_tz.h"
#include "time_text.h"

namespace zrcli {
namespace {

// One stored byte string, what Utf8Text and ReadableText should make of it, and whether IsUtf8
// accepts it; what names the case in the trace.
struct TextCase {
  const char* what;
  std::string stored;
  std::string utf8;      // Utf8Text
  std::string readable;  // ReadableText
  bool is_utf8;
};

// Bytes that are not valid UTF-8, such as a cut sequence, an overlong form or a surrogate, are
// read one by one as Latin-1, so \xe9 becomes \xc3\xa9. ReadableText also escapes control
// characters as \n, \t or \xNN, even when they are valid UTF-8, like the C1 control \xc2\x9b.
TEST(DisplayText, ShowsUtf8AsItIsAndOtherBytesAsLatin1) {
  const TextCase cases[] = {
      {"ASCII", "Backup", "Backup", "Backup", true},
      {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
      {"Latin-1", "caf\xe9", "caf\xc3\xa9", "caf\xc3\xa9", false},
      {"list separator", "25/12/2006\xa0", "25/12/2006\xc2\xa0", "25/12/2006\xc2\xa0", false},
      {"cut sequence", "a\xe2\x82", "a\xc3\xa2\xc2\x82", "a\xc3\xa2\\x82", false},
      {"overlong slash", "\xc0\xaf", "\xc3\x80\xc2\xaf", "\xc3\x80\xc2\xaf", false},
      {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80", "\xc3\xad\xc2\xa0\\x80", false},
      {"controls", "a\nb\tc\x1b[0m\x7f", "a\nb\tc\x1b[0m\x7f", "a\\nb\\tc\\x1b[0m\\x7f", true},
      {"C1 control as UTF-8", "\xc2\x9b", "\xc2\x9b", "\\x9b", true},
      {"backslash", "CORP\\backup", "CORP\\backup", "CORP\\backup", true},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8Text(c.stored), c.utf8);
    EXPECT_EQ(ReadableText(c.stored), c.readable);
    EXPECT_EQ(IsUtf8(c.stored), c.is_utf8);
  }
}

// CJK, Hangul, full-width letters and the emoji take two columns each, and a combining accent adds
// none.
TEST(DisplayText, WidthCountsTerminalColumns) {
  const std::pair<std::string, size_t> cases[] = {
      {"Backup", 6},
      {"caf\xc3\xa9 \xe2\x82\xac", 6},                           // one column each
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 6},               // Japanese: two each
      {"\xe3\x83\x90\xe3\x83\x83\xe3\x82\xaf", 6},               // katakana
      {"\xef\xbc\xa1", 2},                                       // full-width A
      {"e\xcc\x81", 1},                                           // e and a combining accent
      {"\xea\xb0\x80", 2},                                       // Hangul
      {"\xf0\x9f\x98\x80", 2},                                   // an emoji
      {"", 0},
  };
  for (const auto& [text, columns] : cases) EXPECT_EQ(DisplayWidth(text), columns) << text;
}

// Only the two largest units are shown, and smaller ones are dropped rather than rounded: 86401 s
// gives 1 d, and 2242800 s is 25 days (2160000) plus 82800 s, which is 23 h.
TEST(TimeText, DurationsUseTheTwoLargestUnits) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 s"},     {45, "45 s"},           {60, "1 min"},  {150, "2 min 30 s"},
      {3600, "1 h"},  {84687, "23 h 31 min"}, {86400, "1 d"}, {273600, "3 d 4 h"},
      {86401, "1 d"}, {2242800, "25 d 23 h"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText(seconds), text) << seconds;
}

// Paris is +01:00 in March and +02:00 in July under daylight saving time.
TEST(TimeText, MomentsAreIso8601WithTheirOffset) {
  ScopedTz paris("Europe/Paris");
  EXPECT_EQ(IsoTimeText(CTime(2006, 3, 1, 14, 0, 0)), "2006-03-01T14:00:00+01:00");
  EXPECT_EQ(IsoTimeText(CTime(2006, 7, 1, 14, 0, 0)), "2006-07-01T14:00:00+02:00");
  // The expected -05:00 shows that the zone set later is in effect.
  ScopedTz new_york("America/New_York");
  EXPECT_EQ(IsoTimeText(CTime(2006, 3, 1, 14, 0, 0)), "2006-03-01T14:00:00-05:00");
  EXPECT_EQ(IsoDateText("25/12/2006"), "2006-12-25");
  // A year of only three digits is returned unchanged.
  EXPECT_EQ(IsoDateText("25/12/200"), "25/12/200");
}

}  // namespace
}  // namespace zrcli
