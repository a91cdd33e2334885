#pragma once

// Checks on texts before they go into the settings file, so that what is
// stored reads back whole.

#include <string>

#include "parsed_args.h"
#include "zrsched/cstring.h"
#include "zrsched/schedule_records.h"

namespace zrcli {

// The store reads a value back whole only up to this many characters.
inline constexpr size_t kLongestStoredText = 5000;

// The text as a CString; throws UsageError naming what when it is too long
// or not UTF-8 (see display_text.h).
CString StoredText(const std::string& text, const std::string& what);

// The holiday options: --clear-holidays empties the list, then each
// --remove-holiday takes a date out (UsageError when it is not there) and
// each --holiday adds one (once).
std::vector<OptionSpec> HolidayOptions();
void EditHolidays(const ParsedArgs& args, strListDate& holidays);

}  // namespace zrcli
