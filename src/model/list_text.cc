/*
 * Converts between lists and a single text: writers append every entry followed by the separator,
 * and readers drop the last character and split the rest on separators.
 */
#include "model/list_text.h"

#include <string_view>

namespace zrsched {
namespace {

template <typename AddEntry>
void SplitEntries(std::string_view text, AddEntry add_entry) {
  // Callers guarantee the text is non-empty. For example, "a", separator, separator, "b",
  // separator gives "a", "", "b".
  text.remove_suffix(1);
  for (;;) {
    const size_t end = text.find(kListSeparator);
    add_entry(CString(text.substr(0, end)));
    // The piece after the last separator is always added, so a text of only one separator gives
    // one empty entry.
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

void AppendEntry(CString& text, const CString& entry) {
  text += entry;
  text += kListSeparator;
}

}  // namespace

void ListToText(const CStringList& list, CString& text) {
  text.Empty();
  for (POSITION pos = list.GetHeadPosition(); pos;) AppendEntry(text, list.GetNext(pos));
}

void ListToText(const CStringArray& list, CString& text) {
  text.Empty();
  for (int i = 0; i < list.GetSize(); ++i) AppendEntry(text, list[i]);
}

void ListFromText(const CString& text, CStringList& list) {
  // Returns before RemoveAll, so an empty text cannot clear the list.
  if (text.IsEmpty()) return;
  list.RemoveAll();
  SplitEntries(text.View(), [&list](const CString& entry) { list.AddTail(entry); });
}

void ListFromText(const CString& text, CStringArray& list) {
  if (text.IsEmpty()) return;
  list.RemoveAll();
  SplitEntries(text.View(), [&list](const CString& entry) { list.Add(entry); });
}

}  // namespace zrsched
