#pragma once

// Account names as typed and shown: "DOMAIN\USER", or "USER" alone.

#include <string>

namespace zrcli {

struct AccountName {
  std::string domain;
  std::string user;
};

// Splits at the first backslash; without one, the domain is empty.
AccountName ParseAccount(const std::string& text);
std::string AccountText(const std::string& domain, const std::string& user);

}  // namespace zrcli
