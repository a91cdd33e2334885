#pragma once

#include <string>
#include <vector>

namespace zrcli {

// The pieces of text between separators, empty pieces included: "a,,b"
// gives "a", "", "b"; the empty text gives one empty piece.
std::vector<std::string> Split(const std::string& text, char separator);

}  // namespace zrcli
