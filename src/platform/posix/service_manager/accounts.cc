#include "platform/posix/service_manager/accounts.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zrsched {
namespace {

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string HostName() {
  char name[256] = {};
  // Passing one byte less than the buffer keeps the last zero byte, so the name stays terminated
  // even if gethostname truncates it.
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

// "." or this host's name, full or up to its first dot.
bool IsThisMachine(std::string_view domain) {
  if (domain == ".") return true;
  const std::string host = HostName();
  if (host.empty()) return false;
  // For the host "box.example.org", both "BOX.example.org" and "box" match.
  return SameTextIgnoringCase(domain, host) || SameTextIgnoringCase(domain, host.substr(0, host.find('.')));
}

bool UserExists(std::string_view user) {
  if (user.empty()) return false;
  const std::string name(user);
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // A user that does not exist leaves found null with a zero return, so both checks are needed.
  return getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found;
}

}  // namespace

bool IsLocalSystemAccount(std::string_view account) { return SameTextIgnoringCase(account, "LocalSystem"); }

bool IsKnownServiceAccount(std::string_view account) {
  if (IsLocalSystemAccount(account)) return true;
  const size_t separator = account.find('\\');
  if (separator == std::string_view::npos) return UserExists(account);
  return IsThisMachine(account.substr(0, separator)) && UserExists(account.substr(separator + 1));
}

}  // namespace zrsched
