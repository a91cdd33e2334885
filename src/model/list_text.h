#pragma once

// The list text form shared by every list the configuration stores as one
// value: each entry followed by the separator byte 0xA0, the last included.

#include "zrsched/cstring.h"
#include "zrsched/cstring_collections.h"

namespace zrsched {

inline constexpr char kListSeparator = '\xA0';

void ListToText(const CStringList& list, CString& text);
void ListToText(const CStringArray& list, CString& text);

// An empty text leaves the list as it is. Otherwise the list is emptied, the
// text's last character (the final separator when well formed) is dropped,
// and every piece between separators becomes an entry, empty pieces too.
void ListFromText(const CString& text, CStringList& list);
void ListFromText(const CString& text, CStringArray& list);

}  // namespace zrsched
