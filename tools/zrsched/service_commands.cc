// "zrsched service ...": the scheduler service's account and start mode.

#include <iostream>
#include <optional>
#include <string>

#include "access_problem.h"
#include "account_name.h"
#include "command.h"
#include "display_text.h"
#include "exit_status.h"
#include "json_output.h"
#include "result_text.h"
#include "secret_file.h"
#include "zrsched/host_settings.h"
#include "zrsched/last_error.h"

namespace zrcli {
namespace {

constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorServiceDoesNotExist = 1060;

// Why the service manager refused, from the last error the call left: one
// cause, the one the user can act on.
std::string RefusalReason() {
  // GetLastError is read first, before any other call can replace the value. The checks run in
  // this order: an unregistered service, then a problem with the machine's registry (ahead of an
  // access denial), then access denied. Any other error falls back to its number and table text.
  const DWORD error = GetLastError();
  if (error == kErrorServiceDoesNotExist) return "the service \"ZIRivurirez\" is not registered: run 'zrsched setup'";
  if (std::optional<std::string> problem = MachineRegistryProblem()) return *problem;
  if (error == kErrorAccessDenied) return "permission denied: this account may not change the machine's services";
  return WindowsErrorText(static_cast<LONG>(error));
}

// Always throws, so a caller can use it as the failing branch of an if with no return after it.
[[noreturn]] void Refused(const std::string& what) { throw OperationFailed(what + ": " + RefusalReason()); }

int Show(const ParsedArgs& args) {
  int system = 0;
  CString domain, user;
  if (GetServiceAccount(system, domain, user) != 1) Refused("cannot read the service's account");
  // This answer is not checked: anything but 1 is shown as demand.
  bool automatic = Interface_GetLanceService() == 1;
  // For the built-in account the text shows LocalSystem, while the JSON still carries the domain
  // and user as read.
  std::string account = system == 1 ? "LocalSystem" : AccountText(domain.Str(), user.Str());
  if (args.Json()) {
    JsonWriter json(std::cout);
    json.BeginObject().Field("service", "ZIRivurirez").Field("system_account", system == 1);
    json.Field("domain", domain.View()).Field("user", user.View()).Field("account", account);
    json.Field("start_mode", automatic ? "auto" : "demand").EndObject().Finish();
  } else {
    std::cout << "service    ZIRivurirez\naccount    " << ReadableText(account) << "\nstart mode "
              << (automatic ? "auto" : "demand") << "\n";
  }
  return kExitOk;
}

int StartMode(const ParsedArgs& args) {
  const std::string& mode = args.Operands()[0];
  // The mode is checked, with case mattering, before anything is changed.
  if (mode != "auto" && mode != "demand") throw UsageError("the start mode is auto or demand, not '" + mode + "'");
  if (Interface_SetLanceService(mode == "auto" ? 1 : 0) != 1) Refused("the start mode was not changed");
  std::cout << "the service starts " << (mode == "auto" ? "automatically" : "on demand") << "\n";
  return kExitOk;
}

int Account(const ParsedArgs& args) {
  bool system = args.Has("system");
  // This one check refuses both --system given with DOMAIN\USER and neither given.
  if (system == !args.Operands().empty()) throw UsageError("give either --system or DOMAIN\\USER");
  if (system && args.Has("password-file")) throw UsageError("the built-in account takes no password");
  int changed = 0;
  if (system) {
    changed = ChangeServiceAccount(1, "", "", "");
  } else {
    AccountName account = ParseAccount(args.Operands()[0]);
    // Refused when ParseAccount leaves either half empty, such as a user name given without a
    // domain.
    if (account.domain.empty() || account.user.empty()) {
      throw UsageError("give the account as DOMAIN\\USER (\".\" for an account of this machine)");
    }
    // The password is read only for a named account, and --password-file is required there.
    std::string password = ReadSecretFile(args.Required("password-file"));
    changed = ChangeServiceAccount(0, account.domain, account.user, password);
  }
  if (changed != 1) Refused("the account was not changed");
  // Prints the account as the user typed it, not as it was parsed.
  std::cout << "the service runs as " << (system ? std::string("LocalSystem") : args.Operands()[0])
            << " and now starts automatically\n";
  return kExitOk;
}

}  // namespace

std::vector<Command> ServiceCommands() {
  return {
      {{"service", "show"}, "", 0, 0, "show the service's account and start mode", "", {}, true, Show},
      {{"service", "start-mode"},
       "auto|demand",
       1,
       1,
       "make the service start with the system, or on demand",
       "",
       {},
       false,
       StartMode},
      {{"service", "account"},
       "[DOMAIN\\USER]",
       0,
       1,
       "run the service as the built-in account or as a named one",
       "--system: the built-in account LocalSystem. DOMAIN\\USER: a named account of this\n"
       "machine (domain \".\" or the host's name) with its password read from\n"
       "--password-file. Either way the service then starts automatically.",
       {{"system", OptionKind::kFlag, "", "the built-in account"},
        {"password-file", OptionKind::kValue, "FILE", "file holding the account's password (- for stdin)"}},
       false,
       Account},
  };
}

}  // namespace zrcli
