/*
 * Cuts a text at each separator, keeping empty pieces, so n separators give n+1 pieces.
 */
#include "text_split.h"

namespace zrcli {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces(1);
  for (char ch : text) {
    if (ch == separator) {
      pieces.emplace_back();
    } else {
      pieces.back() += ch;
    }
  }
  return pieces;
}

}  // namespace zrcli
