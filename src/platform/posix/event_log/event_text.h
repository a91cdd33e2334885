#pragma once

// The text of an event-log entry as the event viewer shows it.

#include <string>
#include <string_view>
#include <vector>

namespace zrsched {

// The message with %1, %2, ... replaced by the insertion strings in order;
// a number past the strings given stays as written.
std::string InsertStrings(std::string_view message, const std::vector<std::string_view>& strings);

// What is shown for an id without a message: the id and the strings.
std::string TextWithoutMessage(unsigned long event_id, const std::vector<std::string_view>& strings);

// Control characters (line breaks included) become spaces.
std::string OnOneLine(std::string text);

}  // namespace zrsched
