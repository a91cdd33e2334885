#pragma once

// Which logon accounts a service may be given on this machine.

#include <string_view>

namespace zrsched {

// "LocalSystem", in any case.
bool IsLocalSystemAccount(std::string_view account);

// The built-in account, or a user known to this system written as
// ".\user", "<this host's name>\user" or plain "user".
bool IsKnownServiceAccount(std::string_view account);

}  // namespace zrsched
