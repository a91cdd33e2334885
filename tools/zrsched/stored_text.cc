/*
 * Checks texts and holiday lists before they are stored, so that the store reads them back whole.
 * StoredText refuses text that is not UTF-8 or longer than kLongestStoredText. EditHolidays
 * applies the holiday options in a fixed order (clear, remove, add) and then measures the whole
 * list against the same limit.
 */
#include "stored_text.h"

#include "display_text.h"
#include "exit_status.h"
#include "time_parsing.h"

namespace zrcli {
namespace {

// Each entry counts its length plus one, as if followed by a separator; two entries of 10
// characters count 22.
size_t ListTextLength(const strListDate& list) {
  size_t length = 0;
  for (POSITION at = list.GetHeadPosition(); at != nullptr;) length += list.GetNext(at).GetLength() + 1;
  return length;
}

}  // namespace

CString StoredText(const std::string& text, const std::string& what) {
  if (!IsUtf8(text)) throw UsageError(what + " is not valid UTF-8 text");
  if (text.size() > kLongestStoredText) {
    throw UsageError(what + " is longer than " + std::to_string(kLongestStoredText) + " characters");
  }
  return CString(text);
}

std::vector<OptionSpec> HolidayOptions() {
  return {{"holiday", OptionKind::kRepeated, "DATE", "add a day off, dd/mm/yyyy, to the holidays (repeatable)"},
          {"remove-holiday", OptionKind::kRepeated, "DATE", "take a day out of the holidays (repeatable)"},
          {"clear-holidays", OptionKind::kFlag, "", "empty the holidays first"}};
}

void EditHolidays(const ParsedArgs& args, strListDate& holidays) {
  if (args.Has("clear-holidays")) holidays.RemoveAll();
  for (const std::string& date : args.Values("remove-holiday")) {
    // Dates go through ParseDate and DateText, so two spellings of the same day compare equal.
    // Every copy of a date is removed, and a date that is absent is a usage error.
    CString text = DateText(ParseDate(date, "the holiday"));
    if (holidays.Find(text) == nullptr) throw UsageError("the holiday " + text.Str() + " is not in the list");
    while (POSITION at = holidays.Find(text)) holidays.RemoveAt(at);
  }
  for (const std::string& date : args.Values("holiday")) {
    CString text = DateText(ParseDate(date, "the holiday"));
    // A date already in the list is not added again.
    if (holidays.Find(text) == nullptr) holidays.AddTail(text);
  }
  // The length is checked after every edit, so removals in the same command make room for
  // additions.
  if (ListTextLength(holidays) > kLongestStoredText) throw UsageError("there are too many holidays to store");
}

}  // namespace zrcli
