/*
 * Converts between account text and its parts: ParseAccount splits at the first backslash, and
 * AccountText leaves the backslash out when the domain is empty.
 */
#include "account_name.h"

namespace zrcli {

AccountName ParseAccount(const std::string& text) {
  size_t backslash = text.find('\\');
  if (backslash == std::string::npos) return {"", text};
  return {text.substr(0, backslash), text.substr(backslash + 1)};
}

std::string AccountText(const std::string& domain, const std::string& user) {
  return domain.empty() ? user : domain + "\\" + user;
}

}  // namespace zrcli
