#include "dispatch.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "command.h"
#include "exit_status.h"
#include "help.h"

namespace zrcli {
namespace {

bool StartsWith(const std::vector<std::string>& args, const std::vector<std::string>& words) {
  return args.size() >= words.size() && std::equal(words.begin(), words.end(), args.begin());
}

// The command whose words begin args, the one with the most words when
// several do; null when none does.
const Command* FindCommand(const std::vector<std::string>& args) {
  const Command* found = nullptr;
  for (const Command& command : AllCommands()) {
    if (StartsWith(args, command.words) && (found == nullptr || command.words.size() > found->words.size())) {
      found = &command;
    }
  }
  return found;
}

bool IsGroup(const std::string& word) {
  const auto& commands = AllCommands();
  return std::any_of(commands.begin(), commands.end(), [&](const Command& c) { return c.words.front() == word; });
}

bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

int RunCommand(const Command& command, const std::vector<std::string>& rest) {
  try {
    std::vector<OptionSpec> options = command.options;
    if (command.prints_data) options.push_back({"json", OptionKind::kFlag, "", ""});
    ParsedArgs args(rest, options, command.min_operands, command.max_operands);
    return command.run(args);
  } catch (const UsageError& e) {
    std::cerr << "zrsched: " << e.what() << "\nTry '" << CommandName(command) << " --help'.\n";
    return kExitUsage;
  } catch (const OperationFailed& e) {
    std::cerr << "zrsched: " << e.what() << "\n";
    return kExitFailed;
  } catch (const std::exception& e) {
    std::cerr << "zrsched: " << CommandName(command) << " failed: " << e.what() << "\n";
    return kExitFailed;
  }
}

int RunWithoutCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    PrintProgramHelp(std::cerr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintProgramHelp(std::cout);
    return kExitOk;
  }
  if (IsGroup(args[0])) {
    bool help = args.size() > 1 && AsksForHelp({args[1]});
    if (!help)
      std::cerr << "zrsched: " << (args.size() > 1 ? "unknown subcommand '" + args[1] + "'" : "missing subcommand")
                << "\n";
    PrintGroupHelp(help ? std::cout : std::cerr, args[0]);
    return help ? kExitOk : kExitUsage;
  }
  std::cerr << "zrsched: unknown command '" << args[0] << "'\nTry 'zrsched --help'.\n";
  return kExitUsage;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
  const Command* command = FindCommand(args);
  if (command == nullptr) return RunWithoutCommand(args);
  std::vector<std::string> rest(args.begin() + static_cast<long>(command->words.size()), args.end());
  if (AsksForHelp(rest)) {
    PrintCommandHelp(std::cout, *command);
    return kExitOk;
  }
  return RunCommand(*command, rest);
}

}  // namespace zrcli
